#include "ContentTesting.h"

#include <algorithm>
#include <charconv>
#include <cstring>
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

// The text with every Real of it to six significant digits. A rotation is
// kept as a matrix and written as the quaternion the matrix gives, which may
// move its last bit: read from either form, a tree is the same to the six
// digits the text form wrote before it wrote each Real whole.
std::string WithRealsOfSixDigits(const std::string& text) {
    std::string six;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i;
        while (end < text.size() && std::strchr("+-.0123456789eE", text[end]) && text[end]) {
            ++end;
        }
        const std::string token = text.substr(i, end - i);
        float value = 0.0f;
        const bool real = i > 0 && (text[i - 1] == '>' || text[i - 1] == ',') && end < text.size() &&
                          (text[end] == ',' || text[end] == '<') && token.find_first_of(".eE") != std::string::npos &&
                          std::from_chars(token.data(), token.data() + token.size(), value).ptr ==
                              token.data() + token.size();
        if (real) {
            char shown[32];
            six += std::string(shown, std::to_chars(shown, shown + sizeof(shown), value,
                                                    std::chars_format::general, 6).ptr);
        } else {
            six += end > i ? token : text.substr(i, 1);
        }
        i = end > i ? end : i + 1;
    }
    return six;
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
        EXPECT_EQ(WithRealsOfSixDigits(ReadAsText(binary)), WithRealsOfSixDigits(text)) << name;
    }
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

}  // namespace
