#pragma once

#include <cstdint>
#include <fstream>

#include "core/String.h"

struct Colour;
struct EulerAngles;
struct Frustum;
struct Matrix;
struct Matrix3;
struct Quaternion;
struct Vector;
struct Vector2;

// The panel rectangle the on-screen console slides in, in pixels.
struct Rectagon {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// The log's ring of recent text. A finished line is stored as its characters,
// NUL, CR; a line feed inside appended text is stored as CR. Readers find a
// line's start by walking back to the previous CR and read up to the NUL.
struct TextRing {
    static constexpr int32_t kSize = 16000;

    char* buffer = nullptr;
    int32_t size = 0;
    int32_t lineStart = 0;  // where the on-screen console starts reading
    int32_t cursor = 0;     // a read position while walking lines
    int32_t writePosition = 0;

    void Put(char c) {
        buffer[writePosition] = c;
        if (++writePosition == size) {
            writePosition = 0;
        }
    }
};

// The one log. Every line is a prefix chosen by the caller ("**ERR** ",
// "++LOG++ ", "--DBG-- " or none), the indent text, the message, then
// EndLine. Each append goes to the ring and, once it is open, to the log
// file. The one filter: with debug lines off, a line that opens with the
// "--DBG-- " prefix is dropped whole, up to its EndLine.
class Console : public Rectagon {
public:
    static constexpr int32_t kCommandLineSize = 128;
    static constexpr int32_t kHistorySize = 10;
    static constexpr int32_t kMaxIndentLevels = 12;
    static constexpr const char* kDebugPrefix = "--DBG-- ";
    static constexpr const char* kErrorPrefix = "**ERR** ";

    // The one console, created on first use and never destroyed. One made
    // before a maker was installed is succeeded, at the first use after the
    // installation, by the maker's console, which takes over its text, its
    // log file and its indent.
    static Console* Get();
    // A new console from the installed maker; the log alone without one.
    static Console* Create();
    // The on-screen console installs its maker when the program starts, so
    // the one console is also the panel that shows it.
    using Maker = Console* (*)();
    static void SetMaker(Maker made);

    virtual void Toggle() = 0;
    virtual ~Console();

    // Opens "<directory>Console.txt" for writing, truncated; does nothing when
    // a log file is already open. The folder is not created: without it the
    // log stays in memory.
    void OpenLogFile(const char* directory);
    void CloseLogFile();
    bool IsLogFileOpen() const { return file.is_open(); }

    Console& AppendText(const char* text);
    // The String's characters (a wrapped text needs no NUL behind it), as a
    // log line can show them: Strings carry names and text from files, so a
    // byte that prints as nothing (a control byte, a byte of no UTF-8
    // character) is written as "\xNN", and past kMaxStringText bytes the
    // rest is cut, with a note of how much there was.
    Console& AppendString(const String& text);
    static constexpr int32_t kMaxStringText = 400;
    // The same, never cut: for text the user asked to see whole (a script's
    // printed values), not text from files.
    Console& AppendWholeString(const String& text);
    Console& AppendChar(char c);
    Console& AppendInt(int32_t value);
    Console& AppendInt64(int64_t value);
    Console& AppendUnsigned(uint32_t value);
    Console& AppendPointer(const void* address);
    Console& AppendReal(float value);
    Console& EndLine();

    // One-line forms of maths values and small integer records, each number
    // written as AppendReal or AppendInt writes it: "( 1.000, -0.500)".
    Console& AppendVector2(const Vector2& v);
    Console& AppendVector(const Vector& v);
    Console& AppendQuaternion(const Quaternion& q);
    Console& AppendReal4(float a, float b, float c, float d);
    // "RGBA( r, g, b, a)".
    Console& AppendColour(const Colour& colour);
    // Each angle in degrees.
    Console& AppendEulerAngles(const EulerAngles& angles);
    // "( a @b)" and "( a | b)", each vector's three components.
    Console& AppendVectorPairAt(const Vector& a, const Vector& b);
    Console& AppendVectorPair(const Vector& a, const Vector& b);
    // "( x, y | r)".
    Console& AppendVector2Real(const Vector2& v, float r);
    Console& AppendIntPair(int32_t a, int32_t b);
    Console& AppendIntPairBraced(int32_t a, int32_t b);
    Console& AppendIntTriple(int32_t a, int32_t b, int32_t c);
    // "320x240 @ 0, 16".
    Console& AppendRectagon(const Rectagon& r);

    // Multi-line forms, every line ended. A matrix row per line
    // "[ a, b, c, d ]"; a frustum's planes two to a line "{nx,ny,nz,d}, ";
    // its near corners on one line and the far ones on the next.
    Console& AppendMatrix(const Matrix& m);
    Console& AppendMatrix3(const Matrix3& m);
    Console& AppendFrustumPlanes(const Frustum& f);
    Console& AppendFrustumCorners(const Frustum& f);

    void Indent();
    void Unindent();
    const char* IndentText() const { return indentText; }
    int32_t IndentLevel() const { return indentLevel; }

    // Moves the ring's line start (and cursor) back to the start of the line
    // before it: the characters walked over that are not NUL, the CR before
    // the new start included. 0 when there is no older text (the walk
    // reached the write position; nothing moves but the cursor, back to the
    // line start) or the line before has no character at all (the start
    // moves to it).
    int32_t PreviousLine();

    TextRing& Ring() { return ring; }
    const TextRing& Ring() const { return ring; }

    int32_t GetFlags() const { return flags; }

    // Whether "--DBG-- " lines are kept (they are until the program says
    // otherwise: its release build drops them unless asked).
    void SetDebugLines(bool kept) { debugLines = kept; }
    bool DebugLines() const { return debugLines; }
    // Inside a line being dropped.
    bool IsDroppingLine() const { return dropping; }
    // How many lines opened with the "**ERR** " prefix so far. Every
    // failure is such a line, so a difference over a stretch of work tells
    // whether anything in it failed or was refused.
    int64_t ErrorLines() const { return errorLines; }

protected:
    Console();
    // The former console's ring, log file and indent become this one's; the
    // former is left this one's empty ring and no file.
    void TakeOver(Console& former);

    // The String as AppendString shows it, cut past most bytes.
    Console& AppendShown(const String& text, int32_t most);
    // The ring's forms of numbers; the file gets the stream's own forms.
    void PutDigits(uint64_t magnitude);
    void PutHexDigits(uint64_t value);
    // open, the n values separated by separator, then close.
    Console& AppendReals(const char* open, const float* values, int32_t n, const char* separator, const char* close);
    Console& AppendInts(const char* open, const int32_t* values, int32_t n, const char* close);

    std::ofstream file;
    int32_t flags = 0;
    int32_t panelHeight = 0;
    int32_t indentLevel = 0;
    char indentText[25] = {};
    TextRing ring;
    char commandLine[kCommandLineSize] = {'>', ' ', 0};
    char* typedText = commandLine + 2;
    int32_t typedLength = 0;
    int32_t history[kHistorySize];
    int32_t historyCursor = 0;
    int32_t scrollOffset = 0;
    bool debugLines = true;
    // A line has text since its last EndLine; the one open is dropped.
    bool lineOpen = false;
    bool dropping = false;
    int64_t errorLines = 0;
};

// Stream-style appends: Log() << "**ERR** " << "Class::Operation failed " << n << EndLine;
inline Console& Log() { return *Console::Get(); }

struct ConsoleEndLine {};
constexpr ConsoleEndLine EndLine{};

inline Console& operator<<(Console& console, const char* text) { return console.AppendText(text); }
inline Console& operator<<(Console& console, const String& text) { return console.AppendString(text); }
inline Console& operator<<(Console& console, char c) { return console.AppendChar(c); }
inline Console& operator<<(Console& console, int32_t value) { return console.AppendInt(value); }
inline Console& operator<<(Console& console, uint32_t value) { return console.AppendUnsigned(value); }
inline Console& operator<<(Console& console, int64_t value) { return console.AppendInt64(value); }
inline Console& operator<<(Console& console, float value) { return console.AppendReal(value); }
inline Console& operator<<(Console& console, double value) { return console.AppendReal(static_cast<float>(value)); }
inline Console& operator<<(Console& console, const void* address) { return console.AppendPointer(address); }
inline Console& operator<<(Console& console, ConsoleEndLine) { return console.EndLine(); }
inline Console& operator<<(Console& console, const Vector2& v) { return console.AppendVector2(v); }
inline Console& operator<<(Console& console, const Vector& v) { return console.AppendVector(v); }
inline Console& operator<<(Console& console, const Quaternion& q) { return console.AppendQuaternion(q); }
inline Console& operator<<(Console& console, const Colour& colour) { return console.AppendColour(colour); }
inline Console& operator<<(Console& console, const EulerAngles& angles) { return console.AppendEulerAngles(angles); }
inline Console& operator<<(Console& console, const Rectagon& r) { return console.AppendRectagon(r); }
inline Console& operator<<(Console& console, const Matrix& m) { return console.AppendMatrix(m); }
inline Console& operator<<(Console& console, const Matrix3& m) { return console.AppendMatrix3(m); }
