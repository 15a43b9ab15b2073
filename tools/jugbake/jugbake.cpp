// Writes object files in the binary form (".jug"). Each file given is read as
// the game reads it: on the headless System, with the game's classes and
// the stand-ins for the platform's drawing classes, over the root module of
// a runtime folder ("app/native/Resources/" below it, which serves the fonts,
// textures and library items the files name). Its root object goes to the
// output folder under the file's own name with ".jug" for its extension,
// copies of library items written as copies, as the game saves a hole. The
// same files give the same bytes. Any error logged fails the run, naming it.
//
// Usage: jugbake <runtime folder> <output folder> <object file>...
#include <cstdio>
#include <string>

#include "HeadlessClasses.h"
#include "LogCapture.h"
#include "backend/platform/files/FileResources.h"
#include "core/Array.h"
#include "core/Console.h"
#include "core/CosineTable.h"
#include "core/Ref.h"
#include "core/String.h"
#include "game/GameKinds.h"
#include "object/ObjectStream.h"
#include "persist/Module.h"
#include "persist/ObjectGraph.h"
#include "persist/ResourceKind.h"
#include "persist/ResourceManager.h"
#include "persist/ResourceServices.h"
#include "persist/StreamTranslator.h"
#include "runtime/HeadlessSystem.h"
#include "script/ScriptLibrary.h"

namespace {

std::string AsFolder(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

// The file's name after its last '/', its extension made ".jug".
std::string BinaryName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return name + ".jug";
}

// Reads the file's root object and writes it to the target; every object
// the read made is let go, reference cycles and all.
bool Convert(const std::string& source, const std::string& target) {
    const Ref<StreamTranslator> in = StreamTranslator::CreateNamed(String::Copy(source.c_str()), ObjectStream::kRead, true);
    if (!in) {
        Log() << "**ERR** " << "jugbake: Unable to read " << source.c_str() << EndLine;
        return false;
    }
    bool written = false;
    {
        const Ref<StreamTranslator> out = StreamTranslator::CreateNamed(
            String::Copy(target.c_str()), ObjectStream::kWrite | ObjectStream::kLibraryCopies, true);
        written = out && out->CopyFrom(in);
    }
    Array<Ref<Object>> made;
    in->GetObjects(made);
    DropObjects(made);
    if (!written) {
        Log() << "**ERR** " << "jugbake: Unable to write " << target.c_str() << " from " << source.c_str() << EndLine;
    }
    return written;
}

// The engine's kinds and the game's, and the root module loaded with its
// "init" script run, as the game starts.
void LoadRootModule() {
    InitCosineTable();
    RegisterScriptLibrary();
    for (ResourceKind* kind : {&ResourceKind::Objects, &ResourceKind::Maps, &ResourceKind::Games,
                               &ResourceKind::Textures, &ResourceKind::Fonts, &ResourceKind::Screenshots,
                               &ResourceKind::Scripts, &ResourceKind::Sounds, &ResourceKind::Shaders}) {
        ResourceKind::Register(kind);
    }
    GameKinds::RegisterAll();
    Module::Load(new Module(), 0);
}

void UnloadModules() {
    while (!Module::Loaded().IsEmpty()) {
        Module::Unload(Module::Loaded()[0]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: jugbake <runtime folder> <output folder> <object file>...\n");
        return 2;
    }
    const std::string runtime = AsFolder(argv[1]);
    const std::string output = AsFolder(argv[2]);
    const LogCapture log;
    bool converted = true;
    {
        FileResources files(String::Copy(runtime.c_str()));
        // The log goes to the runtime folder's "logs/" when it has one.
        Ref<HeadlessSystem> system =
            new HeadlessSystem(String::Copy(runtime.c_str()), String::Copy((runtime + "logs/").c_str()), &files);
        LoadRootModule();
        for (int i = 3; i < argc; ++i) {
            converted = Convert(argv[i], output + BinaryName(argv[i])) && converted;
        }
        UnloadModules();
        ResourceManager::Clear();
        system = nullptr;
        CurrentSystem() = nullptr;
        ResourceServices::SetCurrent(nullptr);
    }
    int errors = 0;
    for (const std::string& line : log.Lines()) {
        if (line.find("**ERR** ") != std::string::npos) {
            std::fprintf(stderr, "%s\n", line.c_str());
            ++errors;
        }
    }
    return converted && errors == 0 ? 0 : 1;
}
