/*
 * Keeps one shared text log that goes to an in-memory ring and, while it is open, to a file. Get
 * creates the console on first use and may later replace it with the maker's. Appends mark the
 * line as open, and EndLine closes it; AppendText alone looks at how a line starts, to drop a
 * debug line or count an error, while the other appends just obey the dropping flag. PreviousLine
 * then walks the ring backwards over the NUL and CR that EndLine writes.
 */
#include "core/Console.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>


namespace {

Console* theConsole = nullptr;
Console::Maker maker = nullptr;
// The console was made before any maker was installed: objects set up while
// the program starts may log before the on-screen console installs its own.
bool madePlain = false;
// A console replaced by the maker's stays, empty, for references taken
// before the change.
Console* replaced = nullptr;

// The log alone, for programs without the on-screen console: nothing to show.
class PlainConsole : public Console {
public:
    void Toggle() override {}
};

}  // namespace

Console* Console::Get() {
    if (!theConsole) {
        theConsole = Create();
        // False when a maker built this console, so the replacement branch below cannot run for
        // it.
        madePlain = !maker;
    } else if (madePlain && maker) {
        // Cleared first: the maker's console may log while it is made.
        madePlain = false;
        // Log calls made while the maker runs still reach the old console through theConsole, and
        // TakeOver then carries their text across.
        Console* successor = maker();
        successor->TakeOver(*theConsole);
        replaced = theConsole;
        theConsole = successor;
    }
    return theConsole;
}

void Console::TakeOver(Console& former) {
    // Swapped rather than copied, so each console still owns exactly one buffer for its destructor
    // to delete.
    std::swap(ring, former.ring);
    file.swap(former.file);
    indentLevel = former.indentLevel;
    std::memcpy(indentText, former.indentText, sizeof(indentText));
    debugLines = former.debugLines;
    lineOpen = former.lineOpen;
    dropping = former.dropping;
    errorLines = former.errorLines;
}

Console* Console::Create() {
    return maker ? maker() : new PlainConsole();
}

void Console::SetMaker(Maker made) {
    // Takes effect at the next Get, which is where an already made plain console is replaced.
    maker = made;
}

Console::Console() {
    ring.size = TextRing::kSize;
    ring.buffer = new char[TextRing::kSize];
    // 8000 empty lines, so readers walking back always find line ends.
    for (int32_t i = 0; i < TextRing::kSize; i += 2) {
        ring.buffer[i] = 0;
        ring.buffer[i + 1] = '\r';
    }
    for (int32_t& slot : history) {
        slot = -1;
    }
}

Console::~Console() {
    CloseLogFile();
    delete[] ring.buffer;
}

void Console::OpenLogFile(const char* directory) {
    if (file.is_open() || !directory) {
        return;
    }
    const size_t length = std::strlen(directory);
    // The sizeof includes the terminating NUL. The directory is joined as given, so it must end
    // with its separator: "logs/" gives "logs/Console.txt".
    char* path = new char[length + sizeof("Console.txt")];
    std::memcpy(path, directory, length);
    std::memcpy(path + length, "Console.txt", sizeof("Console.txt"));
    file.clear();
    file.open(path, std::ios::out | std::ios::trunc);
    delete[] path;
}

void Console::CloseLogFile() {
    if (file.is_open()) {
        file.close();
    }
    file.clear();
}

Console& Console::AppendText(const char* text) {
    if (!text || dropping) {
        return *this;
    }
    // Compared whole, so the prefix is recognised when it arrives as its own append at the start
    // of a line. The flag then silences every append until EndLine.
    if (!lineOpen && !debugLines && std::strcmp(text, kDebugPrefix) == 0) {
        dropping = true;
        return *this;
    }
    // Compares just the prefix length, so the message may follow in the same append. The lineOpen
    // test keeps a prefix in mid-line from being counted.
    if (!lineOpen && std::strncmp(text, kErrorPrefix, std::strlen(kErrorPrefix)) == 0) {
        ++errorLines;
    }
    lineOpen = true;
    for (const char* c = text; *c; ++c) {
        // A line feed becomes CR in the ring alone; the file receives the text unchanged.
        ring.Put(*c == '\n' ? '\r' : *c);
    }
    if (file.is_open()) {
        file << text;
    }
    return *this;
}

namespace {

// The length of the UTF-8 character at the text's start (at most the bytes
// left), or 0 when the bytes there form none.
int32_t CharacterLength(const unsigned char* text, int32_t left) {
    const unsigned char lead = text[0];
    int32_t length = 0;
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 lie beyond Unicode's
    // range. Continuation bytes standing alone also end with length 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    }
    if (length == 0 || length > left) {
        return 0;
    }
    for (int32_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

}  // namespace

Console& Console::AppendString(const String& text) {
    return AppendShown(text, kMaxStringText);
}

Console& Console::AppendWholeString(const String& text) {
    return AppendShown(text, text.Length());
}

Console& Console::AppendShown(const String& text, int32_t most) {
    if (dropping) {
        return *this;
    }
    // Neither prefix is looked for here, so a String's content can't start a dropped line or raise
    // errorLines.
    lineOpen = true;
    const char* chars = text.Text();
    const int32_t n = text.Length();
    const int32_t shown = n > most ? most : n;
    std::string line;
    line.reserve(static_cast<size_t>(shown) + 16);
    for (int32_t i = 0; i < shown;) {
        const unsigned char c = static_cast<unsigned char>(chars[i]);
        // Passing shown - i means a character split by the cut counts as invalid: a two-byte
        // character starting at byte 399 of a 400-byte limit has one byte left, and that byte is
        // escaped.
        const int32_t length = c >= 0x80 ? CharacterLength(reinterpret_cast<const unsigned char*>(chars + i), shown - i) : 1;
        // NUL and CR are escaped too, since either one raw in the ring would read as the end of a
        // line. After a bad byte just one position is skipped, so the next byte is judged on its
        // own.
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F || length == 0) {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\x%02X", c);
            line += escape;
            ++i;
            continue;
        }
        line.append(chars + i, static_cast<size_t>(length));
        i += length;
    }
    if (shown < n) {
        // A 1000-byte String with a limit of 400 ends in "... (1000 bytes)", giving the full
        // length and not the part left out.
        line += "... (" + std::to_string(n) + " bytes)";
    }
    for (const char c : line) {
        ring.Put(c == '\n' ? '\r' : c);
    }
    if (file.is_open() && !line.empty()) {
        file.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    return *this;
}

Console& Console::AppendChar(char c) {
    if (dropping) {
        return *this;
    }
    lineOpen = true;
    ring.Put(c);
    if (file.is_open()) {
        file << c;
    }
    return *this;
}

void Console::PutDigits(uint64_t magnitude) {
    // Recursing first writes the high digits first: 407 goes down through 40 to 4, then puts 4, 0
    // and 7.
    if (magnitude >= 10) {
        PutDigits(magnitude / 10);
    }
    ring.Put(static_cast<char>('0' + magnitude % 10));
}

void Console::PutHexDigits(uint64_t value) {
    if (value >= 16) {
        PutHexDigits(value / 16);
    }
    ring.Put("0123456789ABCDEF"[value % 16]);
}

Console& Console::AppendInt(int32_t value) {
    return AppendInt64(value);
}

Console& Console::AppendInt64(int64_t value) {
    if (dropping) {
        return *this;
    }
    lineOpen = true;
    if (value < 0) {
        ring.Put('-');
        // Negating value + 1 avoids overflow at the lowest int64_t, which has no positive
        // counterpart. For -5 this is -(-4) + 1 = 5.
        PutDigits(static_cast<uint64_t>(-(value + 1)) + 1);
    } else {
        PutDigits(static_cast<uint64_t>(value));
    }
    if (file.is_open()) {
        file << value;
    }
    return *this;
}

Console& Console::AppendUnsigned(uint32_t value) {
    if (dropping) {
        return *this;
    }
    lineOpen = true;
    PutDigits(value);
    if (file.is_open()) {
        file << value;
    }
    return *this;
}

Console& Console::AppendPointer(const void* address) {
    if (dropping) {
        return *this;
    }
    lineOpen = true;
    ring.Put('@');
    PutHexDigits(reinterpret_cast<uintptr_t>(address));
    if (file.is_open()) {
        file << address;
    }
    return *this;
}

Console& Console::AppendReal(float value) {
    if (dropping) {
        return *this;
    }
    lineOpen = true;
    if (std::isnan(value)) {
        for (const char* c = "nan"; *c; ++c) {
            ring.Put(*c);
        }
    } else if (std::isinf(value)) {
        for (const char* c = value < 0 ? "-inf" : "inf"; *c; ++c) {
            ring.Put(*c);
        }
    } else {
        // Negative zero is not below 0 and shows as 0.000, while -0.0001 keeps its sign and shows
        // as -0.000.
        if (value < 0) {
            ring.Put('-');
        }
        // Single precision throughout: each product is rounded to a float
        // before its digit is truncated, so 2.675 shows as 2.674.
        const float magnitude = std::fabs(value);
        // The bound is 2 to the power 64; converting a float that large to uint64_t would be
        // undefined.
        if (magnitude < 18446744073709551616.0f) {
            const uint64_t whole = static_cast<uint64_t>(magnitude);
            float fraction = magnitude - static_cast<float>(whole);
            PutDigits(whole);
            ring.Put('.');
            for (int i = 0; i < 3; ++i) {
                // Each pass moves one decimal in front of the point and cuts it off: 1.5 leaves
                // 0.5, which yields 5, 0, 0 and so 1.500.
                fraction = fraction * 10.0f;
                int digit = static_cast<int>(fraction);
                if (digit > 9) {
                    digit = 9;
                }
                fraction = fraction - static_cast<float>(digit);
                ring.Put(static_cast<char>('0' + (digit < 0 ? 0 : digit)));
            }
        } else {
            // Beyond 64-bit integers the digits say nothing; a short exponent
            // form stays readable.
            char text[32];
            std::snprintf(text, sizeof text, "%.3e", static_cast<double>(magnitude));
            for (const char* c = text; *c; ++c) {
                ring.Put(*c);
            }
        }
    }
    if (file.is_open()) {
        // The stream formats the number itself, so 1.5 is "1.5" in the file but "1.500" in the
        // ring.
        file << static_cast<double>(value);
    }
    return *this;
}

Console& Console::EndLine() {
    lineOpen = false;
    // A dropped line ends here without a terminator, so it leaves no empty line in the ring or the
    // file.
    if (dropping) {
        dropping = false;
        return *this;
    }
    ring.Put(0);
    ring.Put('\r');
    if (file.is_open()) {
        file << '\n';
        // Flushed per line, so finished lines don't wait in the stream's buffer if the program
        // stops abruptly.
        file.flush();
    }
    return *this;
}

void Console::Indent() {
    // Twelve levels of two spaces plus the NUL fill the 25 bytes of indentText. Deeper levels are
    // still counted, so that each Unindent matches its Indent while the text stays at its widest.
    if (indentLevel < kMaxIndentLevels) {
        indentText[indentLevel * 2] = ' ';
        indentText[indentLevel * 2 + 1] = ' ';
        indentText[indentLevel * 2 + 2] = 0;
    }
    ++indentLevel;
}

void Console::Unindent() {
    if (indentLevel == 0) {
        return;
    }
    --indentLevel;
    // Coming back from level 13 to 12 rewrites the NUL already at index 24; from 12 to 11 the text
    // shrinks to 22 spaces.
    if (indentLevel <= kMaxIndentLevels) {
        indentText[indentLevel * 2] = 0;
    }
}

int32_t Console::PreviousLine() {
    TextRing& r = ring;
    if (!r.buffer || r.size <= 2) {
        return 0;
    }
    const auto back = [&r](int32_t p) { return p == 0 ? r.size - 1 : p - 1; };
    const int32_t before = back(r.lineStart);
    const int32_t twoBefore = back(before);
    // The write position is where the newest text meets the oldest, so stepping onto it means
    // there is no complete older line.
    if (before == r.writePosition || twoBefore == r.writePosition) {
        r.cursor = r.lineStart;
        return 0;
    }
    if (r.buffer[twoBefore] == '\r') {
        // A line without any character, not even its NUL.
        r.lineStart = r.cursor = before;
        return 0;
    }
    // With "ab", NUL, CR at positions 0 to 3 of a fresh ring and lineStart 4, the walk starts at
    // 1, counts b, a and the CR at 15999, moves lineStart to 0 and returns 3.
    int32_t walked = 0;
    for (int32_t p = back(twoBefore);; p = back(p)) {
        if (p == r.writePosition) {
            r.cursor = r.lineStart;
            return 0;
        }
        if (r.buffer[p] != 0) {
            ++walked;
        }
        if (r.buffer[p] == '\r') {
            // The new line starts just after the CR found, wrapping to 0 when that CR is the
            // buffer's last character.
            r.lineStart = r.cursor = p + 1 == r.size ? 0 : p + 1;
            return walked;
        }
    }
}
