#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "JugTesting.h"
#include "LogCapture.h"
#include "ScratchFolder.h"
#include "XMLTesting.h"

namespace {

using Lines = std::vector<std::string>;

// The line names the length as written, where it stands and the file.
const std::string kBitSetRefused = "**ERR** XMLObjectStream::Read bit set length \"-5\" is out of range, at offset 31";

// An item whose bit set is refused; its count is read all the same.
const char* const kOneRefusal =
    "<Item id=\"0\">\n\t<Tokens length=\"-5\">1</Tokens>\n\t<Count>3</Count>\n</Item>\n";

std::string FileOf(const std::string& name, const std::string& bytes) {
    const std::string path = ScratchPath(name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

// What reading the file's root object gave and logged, the stream gone.
struct ReadResult {
    Ref<Object> object;
    Lines lines;
    std::string rootName;
};
ReadResult ReadFile(const std::string& path) {
    const LogCapture log;
    ReadResult read;
    {
        const Ref<StreamTranslator> stream =
            StreamTranslator::CreateNamed(String::Copy(path.c_str()), ObjectStream::kRead, true);
        EXPECT_NE(stream, nullptr);
        if (stream) {
            read.rootName = Text(stream->RootName());
            read.object = stream->ReadObject(Property::Empty());
        }
    }
    read.lines = log.Reported();
    return read;
}

// An item holding a kid whose class the bytes name "Q", which no class is.
std::string JugWithAnUnknownKid() {
    Ref<Item> item = new Item();
    item->count = 3;
    item->kids.Append(Ref<Object>(new NamedC()));
    std::string bytes = JugBytes({item.Get()});
    const size_t at = bytes.rfind(std::string("\0C\0", 3));
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) {
        bytes[at + 1] = 'Q';
    }
    return bytes;
}

}  // namespace

TEST(FileRefusals, AFileReadWithRefusalsIsNamedOnceAfterThemWithHowMany) {
    const std::string root = "<Item id=\"0\">\n\t<Count>3</Count>\n</Item>\n";
    const std::string passingEmpty = "**ERR** XMLObjectStream::ReadObject passing the empty element Item before the "
                                     "root element, at offset 0 of ";
    const struct {
        const char* what;
        const char* name;
        std::string bytes;
        Lines refusals;
        const char* closing;  // what follows the path; empty: no line
    } cases[] = {
        {"whole", "Whole.cog", "<Item id=\"0\">\n\t<Count>3</Count>\n</Item>\n", {}, ""},
        {"one refusal", "One.cog", kOneRefusal, {kBitSetRefused + " of "}, " only in part (1 error line while reading it)"},
        {"two refusals", "Two.cog",
         "<Item id=\"0\">\n\t<Tokens length=\"-5\">1</Tokens>\n\t<Count>3</Count>\n\t<Kids length=\"1\">\n"
         "\t\t<Nothing id=\"1\">\n\t\t</Nothing>\n\t</Kids>\n</Item>\n",
         {kBitSetRefused + " of ", "**ERR** Unable to create an Object of type Nothing"},
         " only in part (2 error lines while reading it)"},
        {"binary, one refusal", "One.jug", JugWithAnUnknownKid(), {"**ERR** Unable to create an Object of type Q"},
         " only in part (1 error line while reading it)"},
        // Its own line names the file already, where the text stands in it.
        {"stray text", "Stray.cog", "<Item id=\"0\">\n\tx\n\t<Count>3</Count>\n</Item>\n",
         {"**ERR** XMLObjectStream::NextElement passing the text \"x\" where an element belongs, at offset 15 of "},
         " only in part (1 error line while reading it)"},
        // Before the root too: the file was refused whole for it.
        {"text before the root", "Before.cog", "x <\n<Item id=\"0\">\n\t<Count>3</Count>\n</Item>\n",
         {"**ERR** XMLObjectStream::NextElement passing the text \"x <\" where an element belongs, at offset 0 of "},
         " only in part (1 error line while reading it)"},
        {"a lone \"<\"", "Lone.cog", "<Item id=\"0\">\n\t< x\n\t<Count>3</Count>\n</Item>\n",
         {"**ERR** XMLObjectStream::NextElement passing the text \"< x\" where an element belongs, at offset 15 of "},
         " only in part (1 error line while reading it)"},
        // No element name begins with a digit: taken for an element "1",
        // it cost every element after it.
        {"a \"<\" before a digit", "Digit.cog", "<Item id=\"0\">\n\t<1\n\t<Count>3</Count>\n</Item>\n",
         {"**ERR** XMLObjectStream::NextElement passing the text \"<1\" where an element belongs, at offset 15 of "},
         " only in part (1 error line while reading it)"},
        {"a comment before the root", "Comment.cog", "<!-- by hand -->\n" + root,
         {"**ERR** XMLObjectStream::NextElement passing the text \"<!-- by hand -->\" where an element belongs, at "
          "offset 0 of "},
         " only in part (1 error line while reading it)"},
        // What a comment or CDATA section holds is text, a tag too: counted
        // as a tag, it had the file refused, or taken for another root.
        {"a comment holding another root's tag before the root", "CommentedRoot.cog",
         "<!-- <Old id=\"0\"> -->\n" + root,
         {"**ERR** XMLObjectStream::NextElement passing the text \"<!-- <Old id=\"0\"> -->\" where an element "
          "belongs, at offset 0 of "},
         " only in part (1 error line while reading it)"},
        {"a comment holding an element", "CommentedCount.cog",
         "<Item id=\"0\">\n\t<!-- <Count>9</Count> -->\n\t<Count>3</Count>\n</Item>\n",
         {"**ERR** XMLObjectStream::NextElement passing the text \"<!-- <Count>9</Count> -->\" where an element "
          "belongs, at offset 15 of "},
         " only in part (1 error line while reading it)"},
        {"a CDATA section holding an end tag among the elements", "Section.cog",
         "<Item id=\"0\">\n\t<![CDATA[</Item>]]>\n\t<Count>3</Count>\n</Item>\n",
         {"**ERR** XMLObjectStream::NextElement passing the text \"<![CDATA[</Item>]]>\" where an element belongs, "
          "at offset 15 of "},
         " only in part (1 error line while reading it)"},
        // One that never ends is none, as before: its "<" opens no tag.
        {"a comment that never ends", "Unended.cog", "<Item id=\"0\">\n\t<!-- x\n\t<Count>3</Count>\n</Item>\n",
         {"**ERR** XMLObjectStream::NextElement passing the text \"<!-- x\" where an element belongs, at offset 15 "
          "of "},
         " only in part (1 error line while reading it)"},
        // After the root too: the file was refused whole for it.
        {"text after the root", "After.cog", root + "x\n",
         {"**ERR** XMLObjectStream::NextElement passing the text \"x\" where an element belongs, at offset " +
          std::to_string(root.size()) + " of "},
         " only in part (1 error line while reading it)"},
        // An empty root above the file's own was read as the whole file,
        // without a word; another root after it was never read, silently.
        {"an empty root above", "EmptyAbove.cog", "<Item id=\"0\">\n</Item>\n" + root, {passingEmpty},
         " only in part (1 error line while reading it)"},
        {"an empty root on one line above", "OneLineAbove.cog", "<Item id=\"0\"></Item>" + root, {passingEmpty},
         " only in part (1 error line while reading it)"},
        {"two empty roots above, text between", "TwoAbove.cog",
         "<Item id=\"0\"/>\n<Item id=\"0\" name=\"a/b>\"/> x\n" + root,
         {passingEmpty,
          "**ERR** XMLObjectStream::ReadObject passing the empty element Item before the root element, at offset 15 "
          "of ",
          "**ERR** XMLObjectStream::NextElement passing the text \"x\" where an element belongs, at offset 42 of "},
         " only in part (3 error lines while reading it)"},
        // So was one that holds only text.
        {"a root of a word above", "WordAbove.cog", "<Item id=\"0\">x</Item>\n" + root,
         {"**ERR** XMLObjectStream::ReadObject passing the element Item holding only text before the root element, "
          "at offset 0 of "},
         " only in part (1 error line while reading it)"},
        {"a root of a stray < above", "LessThanAbove.cog", "<Item id=\"0\">\n\t<1\n</Item>\n" + root,
         {"**ERR** XMLObjectStream::ReadObject passing the element Item holding only text before the root element, "
          "at offset 0 of "},
         " only in part (1 error line while reading it)"},
        {"a second root", "Second.cog", root + "<Item id=\"1\">\n</Item>\n",
         {"**ERR** XMLObjectStream::ReadObject passing what follows the root element, at offset " +
          std::to_string(root.size()) + " of "},
         " only in part (1 error line while reading it)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = FileOf(c.name, c.bytes);
        const ReadResult read = ReadFile(path);
        ASSERT_NE(read.object, nullptr);
        // The root the read takes; the binary form names none before it.
        EXPECT_EQ(read.rootName, path.find(".jug") == std::string::npos ? "Item" : "");
        // What the refusals left is read.
        EXPECT_EQ(static_cast<Item*>(read.object.Get())->count, 3);
        Lines expected = c.refusals;
        for (std::string& line : expected) {
            if (line.back() == ' ') {
                line += path;
            }
        }
        if (*c.closing) {
            expected.push_back("**ERR** ObjectStream::ReadObject read " + path + c.closing);
        }
        EXPECT_EQ(read.lines, expected);
    }
}

TEST(FileRefusals, AFileThatGivesNoObjectIsNamedAsReadForNothing) {
    const std::string path = FileOf("Nothing.cog", "<Nothing id=\"0\">\n\t<Count>3</Count>\n</Nothing>\n");
    const ReadResult read = ReadFile(path);
    EXPECT_EQ(read.object, nullptr);
    EXPECT_EQ(read.lines, (Lines{"**ERR** Unable to create an Object of type Nothing",
                                 "**ERR** ObjectStream::ReadObject read nothing from " + path +
                                     " (1 error line while reading it)"}));
}

TEST(FileRefusals, AReadFromMemoryOrIntoAnObjectLeavesTheClosingLineToItsCaller) {
    {
        const LogCapture log;
        EXPECT_NE(ReadingStream(kOneRefusal)->ReadObject(Property::Empty()), nullptr);
        EXPECT_EQ(log.Reported(), (Lines{kBitSetRefused}));
    }
    // The saved game is read into the game, whose loader names the file
    // itself: the read gives it the count.
    const std::string path = FileOf("Into.cog", kOneRefusal);
    const Ref<StreamTranslator> stream =
        StreamTranslator::CreateNamed(String::Copy(path.c_str()), ObjectStream::kRead, true);
    ASSERT_NE(stream, nullptr);
    Ref<Item> item = new Item();
    const LogCapture log;
    EXPECT_EQ(stream->ReadInto(item), 1);
    EXPECT_EQ(item->count, 3);
    EXPECT_EQ(log.Reported(), (Lines{kBitSetRefused + " of " + path}));
}
