#include "ContentTesting.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "persist/ObjectGraph.h"
#include "persist/StreamTranslator.h"
#include "persist/XMLObjectStream.h"
#include "tools/ToolRun.h"

namespace {

using JugBake = ContentTest;

// The module's object files, sorted.
std::vector<std::string> ObjectFiles(const std::string& module) {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(module)) {
        if (entry.path().extension() == ".cog") {
            paths.push_back(entry.path().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The root object of a file, as text written the way the tool writes (copies
// of library items as copies); every object the read made is let go.
std::string ReadAsText(const std::string& path) {
    const Ref<StreamTranslator> in = StreamTranslator::CreateNamed(String::Copy(path.c_str()), ObjectStream::kRead, true);
    if (!in) {
        return "<unreadable>";
    }
    ++LoadingDepth;
    const Ref<Object> root = in->ReadObject(Property::Empty());
    --LoadingDepth;
    std::ostringstream text;
    if (root) {
        const Ref<XMLObjectStream> out = new XMLObjectStream();
        out->SetOutput(&text, ObjectStream::kWrite | ObjectStream::kLibraryCopies);
        out->WriteObject(root);
        out->Close();
        out->SetOutput(nullptr, 0);
    }
    Array<Ref<Object>> made;
    in->GetObjects(made);
    DropObjects(made);
    return root ? text.str() : "<empty>";
}

TEST_F(JugBake, EveryObjectFileOfTheModuleReadsBackFromItsBinaryFormIntoTheSameTree) {
    const std::vector<std::string> files = ObjectFiles(folder + "app/native/Resources");
    ASSERT_GE(files.size(), 20u);
    std::string inputs;
    for (const std::string& file : files) {
        inputs += " " + file;
    }
    // Two runs: the same files give the same bytes.
    const std::string first = ToolFolder("first");
    const std::string second = ToolFolder("second");
    ASSERT_TRUE(RunTool(TQ_JUGBAKE " " + folder + " " + first + inputs));
    ASSERT_TRUE(RunTool(TQ_JUGBAKE " " + folder + " " + second + inputs));
    ExpectSameFolders(first, second);

    for (const std::string& file : files) {
        const std::string name = std::filesystem::path(file).stem().string();
        const std::string binary = first + name + ".jug";
        ASSERT_TRUE(std::filesystem::exists(binary)) << name;
        const std::string text = ReadAsText(file);
        EXPECT_GT(text.size(), 100u) << name;
        EXPECT_EQ(ReadAsText(binary), text) << name;
    }
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

}  // namespace
