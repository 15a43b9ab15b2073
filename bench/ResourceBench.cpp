#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "backend/platform/files/FileResources.h"
#include "persist/Module.h"
#include "persist/Resource.h"
#include "persist/ResourceKind.h"

namespace {

// A root module whose "Objects" folder holds n files, served from a folder of
// the benchmark's own; removed again when it goes.
class ObjectsFolder {
public:
    explicit ObjectsFolder(int32_t n)
        : base((std::filesystem::temp_directory_path() / ("tq_bench_" + std::to_string(getpid()))).string() + "/"),
          files(String::Copy(base.c_str())) {
        const std::string objects = base + "app/native/Resources/Objects/";
        std::filesystem::create_directories(objects);
        for (int32_t i = 0; i < n; ++i) {
            std::ofstream(objects + "Hole" + std::to_string(i) + ".cog") << "object";
        }
        ResourceKind::Register(&ResourceKind::Objects);
        ResourceServices::SetCurrent(&files);
        root = new Module();
        Module::Load(root, 0);
    }
    ObjectsFolder(const ObjectsFolder&) = delete;
    ObjectsFolder& operator=(const ObjectsFolder&) = delete;
    ~ObjectsFolder() {
        Module::Unload(root);
        ResourceServices::SetCurrent(nullptr);
        std::filesystem::remove_all(base);
    }

    std::string base;
    FileResources files;
    Ref<Module> root;
};

// Resolving a name that lies at the end of a folder of n files.
void BM_ResolveResource(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    ObjectsFolder tree(n);
    const String name = String::Copy(("Hole" + std::to_string(n - 1)).c_str());
    for (auto _ : state) {
        Resource record(&ResourceKind::Objects, Resource::kRead, name);
        record.Resolve();
        benchmark::DoNotOptimize(record.size);
    }
}
BENCHMARK(BM_ResolveResource)->Arg(16)->Arg(256);

// Listing every file of a folder of n files, each name listed once.
void BM_ListResources(benchmark::State& state) {
    const int32_t n = static_cast<int32_t>(state.range(0));
    ObjectsFolder tree(n);
    for (auto _ : state) {
        Resource request(&ResourceKind::Objects, Resource::kRead, String());
        Array<Resource> list;
        tree.files.ListResources(request, list, true);
        benchmark::DoNotOptimize(list.Count());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ListResources)->Arg(16)->Arg(256);

}  // namespace
