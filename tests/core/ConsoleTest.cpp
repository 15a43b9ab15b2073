/*
 * Checks the log console: the text it keeps in a ring in memory, the copy it writes to a file, and
 * the lines it counts, drops or passes to a capture. The tests share one console through Log(), so
 * they note the ring's write position first and compare only what was added after it. They end
 * their lines, because prefixes are recognised only at a line start, and they put changed settings
 * back. The last test replaces the console itself and therefore runs in a child process.
 */
#include "core/Console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include "LogCapture.h"
#include "core/Matrix.h"
#include "ScratchFolder.h"

namespace {

// The ring's bytes from a write position to the current one.
std::string RingSince(int32_t from) {
    const TextRing& ring = Log().Ring();
    std::string text;
    // Steps modulo the size, so text that runs over the ring's end is read in one piece. It holds
    // only for less than one full ring of text: after exactly ring.size bytes the two positions
    // are equal and the result is empty.
    for (int32_t p = from; p != ring.writePosition; p = (p + 1) % ring.size) {
        text += ring.buffer[p];
    }
    return text;
}

TEST(Console, LineFeedsBecomeCarriageReturnsAndLinesEndWithNulCr) {
    const int32_t from = Log().Ring().writePosition;
    Log() << "a\nb" << EndLine;
    // The length 5 is given because the text contains a NUL, where the plain constructor would
    // stop.
    EXPECT_EQ(RingSince(from), std::string("a\rb\0\r", 5));
}

// Reals get three decimals that are cut, not rounded: 1.23456 gives 1.234, not 1.235. Yet 0.7f,
// stored slightly below 0.7, must still give 0.700, so cutting the exact value would fail. 1e30
// switches to an exponent.
TEST(Console, NumberForms) {
    struct Case {
        const char* name;
        void (*append)();
        const char* ring;
    } cases[] = {
        {"int -42", [] { Log().AppendInt(-42); }, "-42"},
        {"int 0", [] { Log().AppendInt(0); }, "0"},
        {"int min", [] { Log().AppendInt(std::numeric_limits<int32_t>::min()); }, "-2147483648"},
        {"real 1.23456", [] { Log().AppendReal(1.23456f); }, "1.234"},
        {"real -0.5", [] { Log().AppendReal(-0.5f); }, "-0.500"},
        {"real 2.675", [] { Log().AppendReal(2.675f); }, "2.674"},
        {"real 0.7", [] { Log().AppendReal(0.7f); }, "0.700"},
        {"real nan", [] { Log().AppendReal(std::numeric_limits<float>::quiet_NaN()); }, "nan"},
        {"real -inf", [] { Log().AppendReal(-std::numeric_limits<float>::infinity()); }, "-inf"},
        {"real 1e30", [] { Log().AppendReal(1e30f); }, "1.000e+30"},
        {"pointer", [] { Log().AppendPointer(reinterpret_cast<void*>(0x1F0)); }, "@1F0"},
        {"null pointer", [] { Log().AppendPointer(nullptr); }, "@0"},
        {"null text", [] { Log().AppendText(nullptr); }, ""},
    };
    for (const Case& c : cases) {
        const int32_t from = Log().Ring().writePosition;
        c.append();
        EXPECT_EQ(RingSince(from), c.ring) << c.name;
        // Ends the line only after the comparison, so the NUL and carriage return stay out of the
        // expected text and the next case starts on a new line.
        Log() << EndLine;
    }
}

TEST(Console, StringsAppendExactlyTheirCharacters) {
    const int32_t from = Log().Ring().writePosition;
    // There is no terminating NUL, and the X lies just past the three wrapped characters, so
    // reading beyond the given length would show up.
    static const char data[] = {'a', '\n', 'b', 'X'};
    Log() << String::WrapData(data, 3) << String() << String::Wrap("c");
    EXPECT_EQ(RingSince(from), "a\rbc");
    Log() << EndLine;
}

// Bytes that form valid UTF-8 pass unchanged. In the fourth case C3 is followed by a bracket
// instead of a continuation byte, and E2 98 lacks its third byte, so these are escaped one by one
// while the bracket stays.
TEST(Console, StringsFromFilesShowUnprintableBytesAsEscapesAndAreCut) {
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"control bytes and DEL", std::string("a\0b\x01\x1b[2J\x7f", 9), "a\\x00b\\x01\\x1B[2J\\x7F"},
        {"tab kept", "a\tb", "a\tb"},
        {"UTF-8 kept", "caf\xc3\xa9 \xe2\x98\x85", "caf\xc3\xa9 \xe2\x98\x85"},
        {"bytes of no character", "\xff\xc3(\xe2\x98", "\\xFF\\xC3(\\xE2\\x98"},
        {"a long line cut", std::string(5000, 'y'),
         std::string(Console::kMaxStringText, 'y') + "... (5000 bytes)"},
    };
    for (const Case& c : cases) {
        const int32_t from = Log().Ring().writePosition;
        // Passes the length, since the first case has a NUL as its second byte.
        Log() << String::Copy(c.text.data(), static_cast<int32_t>(c.text.size()));
        EXPECT_EQ(RingSince(from), c.shown) << c.what;
        Log() << EndLine;
    }
    // What a script prints is shown whole, escaped alike.
    const int32_t from = Log().Ring().writePosition;
    Log().AppendWholeString(String::Copy(std::string(600, 'z').c_str()));
    Log().AppendWholeString(String::Wrap("a\x01"));
    EXPECT_EQ(RingSince(from), std::string(600, 'z') + "a\\x01");
    Log() << EndLine;
}

TEST(Console, RingWrapsAndOverwritesTheOldestText) {
    TextRing& ring = Log().Ring();
    const int32_t from = ring.writePosition;
    std::string block(1000, 'x');
    for (int i = 0; i < 16; ++i) {
        Log() << block.c_str();
    }
    Log() << EndLine;
    // 16000 characters bring the write position back where it started.
    EXPECT_EQ(ring.writePosition, (from + 2) % ring.size);
    EXPECT_EQ(ring.buffer[from], 0);  // the line end overwrote the first x
    EXPECT_EQ(ring.buffer[(from + 2) % ring.size], 'x');
}

// The text grows by two characters a level up to 24, while the level itself counts on to 13. The
// first Unindent therefore leaves the text at 24, and only the second, down to level 11, shortens
// it to 22.
TEST(Console, IndentStopsGrowingAfterTwelveLevels) {
    Console& log = Log();
    for (int i = 0; i < 13; ++i) {
        log.Indent();
    }
    EXPECT_EQ(log.IndentLevel(), 13);
    EXPECT_EQ(std::strlen(log.IndentText()), 24u);
    log.Unindent();
    EXPECT_EQ(std::strlen(log.IndentText()), 24u);
    log.Unindent();
    EXPECT_EQ(std::strlen(log.IndentText()), 22u);
    // More calls than there are levels left, 11: the level must stop at 0 and not go negative.
    for (int i = 0; i < 20; ++i) {
        log.Unindent();
    }
    EXPECT_EQ(log.IndentLevel(), 0);
    EXPECT_STREQ(log.IndentText(), "");
}

TEST(Console, LogFileGetsTheStreamFormsAndIgnoresASecondOpen) {
    Console& log = Log();
    // An open log file makes OpenLogFile do nothing, so one left open by earlier code has to be
    // closed first.
    log.CloseLogFile();
    // No folder: the log stays in memory.
    log.OpenLogFile("no-such-folder/");
    EXPECT_FALSE(log.IsLogFileOpen());
    log << "still in the ring" << EndLine;

    const std::string logs = ScratchPath("logs/");
    const std::string other = ScratchPath("other/");
    mkdir(logs.c_str(), 0755);
    mkdir(other.c_str(), 0755);
    log.OpenLogFile(logs.c_str());
    ASSERT_TRUE(log.IsLogFileOpen());
    log.OpenLogFile(other.c_str());
    // The file keeps line feeds and ends a line with one, where the ring uses carriage returns and
    // a NUL. It also rounds 2.675f to 2.675, which the ring cuts to 2.674.
    log << "**ERR** " << "a\nb " << -42 << ' ' << 2.675f << EndLine;
    // Closes the file before it is read back, so that buffered text has reached it.
    log.CloseLogFile();

    std::ifstream in(logs + "Console.txt");
    std::stringstream contents;
    contents << in.rdbuf();
    EXPECT_EQ(contents.str(), "**ERR** a\nb -42 2.675\n");
    EXPECT_FALSE(std::ifstream(other + "Console.txt").good());
}

TEST(Console, CaptureSeesFinishedLines) {
    LogCapture capture;
    Log() << "**ERR** " << "one" << EndLine << "two" << EndLine;
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"**ERR** one", "two"}));
    EXPECT_EQ(capture.Count("**ERR** "), 1);
}

TEST(Console, ErrorLinesCountTheLinesThatOpenWithTheErrorPrefix) {
    Console& log = Log();
    // The count runs for the whole life of the console, so only the difference is checked.
    const int64_t before = log.ErrorLines();
    log << "**ERR** " << "one" << EndLine;
    log << "**ERR** two, in one text" << EndLine;
    // The prefix counts only where a line starts.
    log << "three, " << "**ERR** " << EndLine;
    log << "++LOG++ " << "four" << EndLine;
    log.SetDebugLines(false);
    // Nothing of the dropped prefix is written, yet the error prefix after it must not pass for
    // the start of a line.
    log << "--DBG-- " << "**ERR** " << EndLine;
    // Other tests share this console and expect debug lines to be on.
    log.SetDebugLines(true);
    EXPECT_EQ(log.ErrorLines() - before, 2);
}

TEST(Console, WithDebugLinesOffATraceIsDroppedWholeAndOtherLinesStay) {
    Console& log = Log();
    const std::string logs = ScratchPath("logs/");
    mkdir(logs.c_str(), 0755);
    log.CloseLogFile();
    log.OpenLogFile(logs.c_str());
    const int32_t from = log.Ring().writePosition;
    log.SetDebugLines(false);
    // Sends text, an integer, a character, a real and a pointer, since each form has to respect
    // the drop on its own.
    log << "--DBG-- " << "a trace " << 7 << ' ' << 1.5f << static_cast<const void*>(&log) << EndLine;
    // A multi-line form ends its lines itself: the trace ends with it.
    log << "--DBG-- " << "matrix ";
    log.AppendMatrix(Matrix());
    log << "**ERR** " << "kept" << EndLine;
    // The prefix counts only where a line starts.
    log << "kept too, " << "--DBG-- " << EndLine;
    log << "++LOG++ " << "kept" << EndLine;
    log.SetDebugLines(true);
    log << "--DBG-- " << "back" << EndLine;
    log.CloseLogFile();

    // Four lines remain, each with a two-byte end: 14 + 20 + 14 + 14 = 62 bytes. The length
    // carries the string past its NULs.
    EXPECT_EQ(RingSince(from), std::string("**ERR** kept\0\rkept too, --DBG-- \0\r++LOG++ kept\0\r--DBG-- back\0\r",
                                           62));
    std::ifstream in(logs + "Console.txt");
    std::stringstream contents;
    contents << in.rdbuf();
    // The whole file is compared, so nothing of an earlier log in the same folder may remain in
    // it.
    EXPECT_EQ(contents.str(), "**ERR** kept\nkept too, --DBG-- \n++LOG++ kept\n--DBG-- back\n");
}

// A console of a maker installed after the plain log was made.
class LaterConsole : public Console {
public:
    // Needs no behaviour: the test only has to tell this type from the plain console.
    void Toggle() override {}
};

// Lines logged before the on-screen console installs its maker (as static
// set-up in other files does) must reach it, and so must the rest of the
// log file. Run in a child process: the one console changes for good.
TEST(ConsoleDeathTest, AMakerInstalledLaterTakesOverThePlainLog) {
    const std::string logs = ScratchPath("logs/");
    mkdir(logs.c_str(), 0755);
    // The child exits with 0 only if the new console was made and the log carried over. RingSince
    // reads the new console's ring from a position taken in the old one, so it matches only if
    // text and write position both moved. The two words with their line ends make 6 + 2 + 5 + 2 =
    // 15 bytes. The indent level and the open file must move too.
    EXPECT_EXIT(
        {
            Console* plain = Console::Get();
            plain->CloseLogFile();
            plain->OpenLogFile(logs.c_str());
            const int32_t from = plain->Ring().writePosition;
            plain->Indent();
            const int32_t level = plain->IndentLevel();
            Log() << "before" << EndLine;
            Console::SetMaker([]() -> Console* { return new LaterConsole(); });
            Console* later = Console::Get();
            Log() << "after" << EndLine;
            later->CloseLogFile();
            std::ifstream in(logs + "Console.txt");
            std::stringstream file;
            file << in.rdbuf();
            const bool made = later != plain && dynamic_cast<LaterConsole*>(later) && Console::Get() == later;
            const bool kept = RingSince(from) == std::string("before\0\rafter\0\r", 15) &&
                              later->IndentLevel() == level && file.str() == "before\nafter\n";
            std::fprintf(stderr, "console made %d, log kept %d\n", made, kept);
            // Without the static clean-up: the scratch folder is the parent's.
            std::_Exit(made && kept ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
