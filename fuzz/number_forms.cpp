// Puts the input's text in a number's place of an object file and holds the
// read against a reference parse of the number forms (NumberReference.h),
// written apart from the reader on the standard library's own conversions.
// A text the reference takes for clean must read with no "**ERR** " line and give
// exactly the reference's value (Reals bit for bit, the sign of -0 too); any
// other text must read with at least one "**ERR** " line. Whatever the text,
// the element after the value must read as written.
//
// The input: four bytes of choices, then the text. The first choice byte
// counts from 'a', the others from '0', so that a seed reads as text
// ("a000-2147483648" puts -2147483648 plainly in an integer field):
//   byte 0, the place (kPlaces of them, see Place);
//   byte 1, the wrapping: bits 0-1 none, the whole text in a CDATA section,
//           a middle part in one, or the ends in two; bits 2-3 the white
//           space before the text, bits 4-5 the white space after it;
//   byte 2, the place's number: which item the text stands for, how many
//           items or bits stand with a count, or the count itself;
//   byte 3, where the text is split for sections: low four bits the first
//           cut, high four bits how far past it the second.
// A text that would change the file's structure, not only the value, is
// passed: a 0 byte, a "<" outside the sections, a "]]>" inside one, a double
// quote inside a count.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzStreams.h"
#include "NumberReference.h"
#include "core/BitField.h"
#include "core/Vector.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Object.h"
#include "object/PropertyInfo.h"

namespace {

// A value of every number-holding type the object model reads, and a name
// to read after it.
class NumberForms : public Object {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    String name;
    int32_t count = 0;
    uint32_t packed = 0;
    float real = 0.0f;
    Vector position = {0.0f, 0.0f, 0.0f};
    int32_t cell[2] = {0, 0};
    int32_t box[3] = {0, 0, 0};
    Array<int32_t> numbers;
    Array<float> reals;
    Array<Vector> points;
    BitField tokens;
};

Class* NumberForms::StaticClass() {
    namespace T = PropertyType;
    namespace F = PropertyFlag;
    ClassOrder::Ensure();
    static Class record("NumberForms", sizeof(NumberForms), Object::StaticClass(), &CreateInstanceOf<NumberForms>,
                        &CopyInstanceOf<NumberForms>);
    if (record.BeginRegistration()) {
        new PropertyInfo("Name", T::kString, 0, MemberOffset(&NumberForms::name), &record);
        new PropertyInfo("Count", T::kInteger, 0, MemberOffset(&NumberForms::count), &record);
        new PropertyInfo("Packed", T::kPackedColour, 0, MemberOffset(&NumberForms::packed), &record);
        new PropertyInfo("Real", T::kReal, 0, MemberOffset(&NumberForms::real), &record);
        new PropertyInfo("Position", T::kVector, 0, MemberOffset(&NumberForms::position), &record);
        new PropertyInfo("Cell", T::kIntPair, 0, MemberOffset(&NumberForms::cell), &record);
        new PropertyInfo("Box", T::kIntTriple, 0, MemberOffset(&NumberForms::box), &record);
        new PropertyInfo("Numbers", T::kArray + T::kInteger, F::kResizable, MemberOffset(&NumberForms::numbers),
                         &record);
        new PropertyInfo("Reals", T::kArray + T::kReal, F::kResizable, MemberOffset(&NumberForms::reals), &record);
        new PropertyInfo("Points", T::kArray + T::kVector, F::kResizable, MemberOffset(&NumberForms::points),
                         &record);
        new PropertyInfo("Tokens", T::kBitArray, F::kResizable, MemberOffset(&NumberForms::tokens), &record);
    }
    return &record;
}

const ClassGetter kClasses[] = {&NumberForms::StaticClass};
const ClassList kList(ClassGroup::kTests, kClasses);

// Where the text stands.
enum class Place : uint8_t {
    kCount,          // <Count>TEXT</Count>
    kPacked,         // <Packed>TEXT</Packed>
    kReal,           // <Real>TEXT</Real>
    kPosition,       // one Real of <Position>x,y,z</Position>, or the whole body
    kCell,           // one integer of <Cell>a,b</Cell>, or the whole body
    kBox,            // one integer of <Box>a,b,c</Box>, or the whole body
    kNumbersItem,    // one item of an integer list of a right count
    kRealsItem,      // one item of a Real list of a right count
    kPointsItem,     // one Real of a Vector list of a right count
    kNumbersBody,    // the whole body of an integer list, the count the place's number
    kRealsBody,      // the same for a Real list
    kPointsBody,     // the same for a Vector list
    kNumbersLength,  // an integer list's count, before a body of clean items
    kPointsLength,   // a Vector list's count, before a body of clean Reals
    kTokensLength,   // a bit set's count, before a body of bits
    kTokensBody,     // a bit set's body, the count the place's number
    kPlaces
};

using NumberReference::BitsOf;
using NumberReference::Form;
using NumberReference::Verdict;

// How the text stands in its place's element.
enum class Shape {
    kField,   // a field of a fixed number of numbers: one of them, or the whole body
    kItem,    // one item of a list whose count is right
    kBody,    // the whole body of a list or bit set, the count the place's number
    kLength,  // the count of a list or bit set, before a body the place's number makes
};

struct PlaceInfo {
    const char* element;
    Form form;
    Shape shape;
    // The numbers a field takes, or the numbers of a list's one record.
    int32_t size;
};

// In the order of Place.
const PlaceInfo kPlaceInfo[] = {
    {"Count", Form::kInteger, Shape::kField, 1},
    {"Packed", Form::kInteger, Shape::kField, 1},
    {"Real", Form::kReal, Shape::kField, 1},
    {"Position", Form::kReal, Shape::kField, 3},
    {"Cell", Form::kInteger, Shape::kField, 2},
    {"Box", Form::kInteger, Shape::kField, 3},
    {"Numbers", Form::kInteger, Shape::kItem, 1},
    {"Reals", Form::kReal, Shape::kItem, 1},
    {"Points", Form::kReal, Shape::kItem, 3},
    {"Numbers", Form::kInteger, Shape::kBody, 1},
    {"Reals", Form::kReal, Shape::kBody, 1},
    {"Points", Form::kReal, Shape::kBody, 3},
    {"Numbers", Form::kInteger, Shape::kLength, 1},
    {"Points", Form::kReal, Shape::kLength, 3},
    {"Tokens", Form::kBit, Shape::kLength, 1},
    {"Tokens", Form::kBit, Shape::kBody, 1},
};
static_assert(sizeof(kPlaceInfo) / sizeof(kPlaceInfo[0]) == static_cast<size_t>(Place::kPlaces),
              "a description for every place");

const PlaceInfo& InfoOf(Place place) { return kPlaceInfo[static_cast<size_t>(place)]; }

// The verdict on the place's value: its body's text as read (sections
// standing for the text they hold) and, for a list or bit set, its count's.
Verdict Reference(Place place, std::string_view countText, std::string_view body) {
    const PlaceInfo& info = InfoOf(place);
    Verdict verdict;
    if (info.shape == Shape::kField) {
        NumberReference::Several(body, static_cast<size_t>(info.size), info.form, verdict);
    } else if (info.form == Form::kBit) {
        NumberReference::Bits(countText, body, verdict);
    } else {
        NumberReference::List(countText, body, info.form, info.size, verdict);
    }
    if (!verdict.clean) {
        verdict.words.clear();
    }
    return verdict;
}

// ---------------------------------------------------------------------------
// The object text.

// Clean items that stand around the text.
const char* const kIntegers[] = {"5", "-6", "0x7", "8", "+9", "10"};
const char* const kReals[] = {"0.5", "-1.25", "3e2", "7", "1.", "-0"};
const char* const kBitText = "1011001";
const char* const kSpaces[] = {"", " ", "\t ", "\r\n\t"};

struct Choices {
    Place place = Place::kCount;
    int32_t wrap = 0;
    const char* before = "";
    const char* after = "";
    uint32_t number = 0;
    size_t firstCut = 0;
    size_t secondCut = 0;
    std::string_view text;
};

Choices Chosen(const uint8_t* data, size_t size) {
    Choices choices;
    const uint8_t place = static_cast<uint8_t>(data[0] - 'a');
    const uint8_t wrap = static_cast<uint8_t>(data[1] - '0');
    const uint8_t cuts = static_cast<uint8_t>(data[3] - '0');
    choices.place = static_cast<Place>(place % static_cast<uint8_t>(Place::kPlaces));
    choices.wrap = wrap & 3;
    choices.before = kSpaces[(wrap >> 2) & 3];
    choices.after = kSpaces[(wrap >> 4) & 3];
    choices.number = static_cast<uint8_t>(data[2] - '0');
    choices.text = std::string_view(reinterpret_cast<const char*>(data) + 4, size - 4);
    choices.firstCut = std::min<size_t>(cuts & 15, choices.text.size());
    choices.secondCut = std::min<size_t>(choices.firstCut + (cuts >> 4), choices.text.size());
    return choices;
}

// The text as the file holds it (written) and as its reader is to take it
// (read): in sections as chosen, with white space around. False where the
// text would change the file's structure.
bool Wrapped(const Choices& choices, std::string& written, std::string& read) {
    const std::string_view text = choices.text;
    const std::string_view head = text.substr(0, choices.firstCut);
    const std::string_view middle = text.substr(choices.firstCut, choices.secondCut - choices.firstCut);
    const std::string_view tail = text.substr(choices.secondCut);
    struct Piece {
        std::string_view text;
        bool section;
    };
    std::vector<Piece> pieces;
    switch (choices.wrap) {
        case 0:
            pieces = {{text, false}};
            break;
        case 1:
            pieces = {{text, true}};
            break;
        case 2:
            pieces = {{head, false}, {middle, true}, {tail, false}};
            break;
        default:
            pieces = {{head, true}, {middle, false}, {tail, true}};
            break;
    }
    written = choices.before;
    for (const Piece& piece : pieces) {
        if (piece.section) {
            if (piece.text.find("]]>") != std::string_view::npos) {
                return false;
            }
            written += "<![CDATA[";
            written += piece.text;
            written += "]]>";
        } else {
            if (piece.text.find('<') != std::string_view::npos) {
                return false;
            }
            written += piece.text;
        }
    }
    written += choices.after;
    read = std::string(choices.before) + std::string(text) + choices.after;
    return true;
}

// The items joined by commas, the text in place of item i.
std::string Joined(const char* const* items, uint32_t n, uint32_t i, const std::string& text) {
    std::string joined;
    for (uint32_t k = 0; k < n; ++k) {
        joined += k == 0 ? "" : ",";
        joined += k == i ? text : items[k];
    }
    return joined;
}

std::string Element(const char* name, const std::string& body) {
    return "<" + std::string(name) + ">" + body + "</" + name + ">";
}

std::string ListElement(const char* name, const std::string& count, const std::string& body, bool empty) {
    const std::string start = "<" + std::string(name) + " length=\"" + count + "\"";
    return empty ? start + "/>" : start + ">" + body + "</" + name + ">";
}

// One case: the whole object text, and the count's and body's texts as the
// reference takes them.
struct Case {
    Place place = Place::kCount;
    std::string file;
    std::string count;
    std::string body;
};

// The case the choices make; false where the text would change the file's
// structure.
bool MakeCase(const Choices& choices, Case& made) {
    if (choices.text.find('\0') != std::string_view::npos) {
        return false;
    }
    const PlaceInfo& info = InfoOf(choices.place);
    std::string written;
    std::string read;
    if (info.shape == Shape::kLength) {
        // A count stands in its attribute's quotes: no section, no quote.
        if (choices.text.find_first_of("\"<") != std::string_view::npos) {
            return false;
        }
        written = choices.before + std::string(choices.text) + choices.after;
        read = written;
    } else if (!Wrapped(choices, written, read)) {
        return false;
    }
    const uint32_t number = choices.number;
    const char* const* items = info.form == Form::kReal ? kReals : kIntegers;
    std::string element;
    made.place = choices.place;
    switch (info.shape) {
        case Shape::kField: {
            const uint32_t n = static_cast<uint32_t>(info.size);
            // Past the last number the text is the whole body.
            const uint32_t i = number % (n + 1);
            made.body = i == n ? read : Joined(items, n, i, read);
            element = Element(info.element, i == n ? written : Joined(items, n, i, written));
            break;
        }
        case Shape::kItem: {
            const uint32_t n = info.size == 3 ? 3 * (1 + number % 2) : 1 + number % 4;
            const uint32_t i = (number >> 2) % n;
            made.count = std::to_string(n);
            made.body = Joined(items, n, i, read);
            element = ListElement(info.element, made.count, Joined(items, n, i, written), false);
            break;
        }
        case Shape::kBody:
            made.count = std::to_string(number);
            made.body = read;
            element = ListElement(info.element, made.count, written, false);
            break;
        case Shape::kLength: {
            const uint32_t n = info.form == Form::kBit ? number & 7 : (number & 7) % 7;
            made.count = read;
            made.body = info.form == Form::kBit ? std::string(kBitText, n) : Joined(items, n, n, std::string());
            element = ListElement(info.element, written, made.body, n == 0 && (number & 8) != 0);
            break;
        }
    }
    made.file = "<NumberForms id=\"0\">\n\t" + element + "\n\t<Name>after</Name>\n</NumberForms>\n";
    return true;
}

// ---------------------------------------------------------------------------
// The read.

// The place's value as the object holds it, in the reference's words.
std::vector<uint32_t> ReadWords(Place place, const NumberForms& read) {
    std::vector<uint32_t> words;
    switch (place) {
        case Place::kCount:
            words.push_back(static_cast<uint32_t>(read.count));
            break;
        case Place::kPacked:
            words.push_back(read.packed);
            break;
        case Place::kReal:
            words.push_back(BitsOf(read.real));
            break;
        case Place::kPosition:
            words = {BitsOf(read.position.x), BitsOf(read.position.y), BitsOf(read.position.z)};
            break;
        case Place::kCell:
            words = {static_cast<uint32_t>(read.cell[0]), static_cast<uint32_t>(read.cell[1])};
            break;
        case Place::kBox:
            words = {static_cast<uint32_t>(read.box[0]), static_cast<uint32_t>(read.box[1]),
                     static_cast<uint32_t>(read.box[2])};
            break;
        case Place::kNumbersItem:
        case Place::kNumbersBody:
        case Place::kNumbersLength:
            for (int32_t i = 0; i < read.numbers.Count(); ++i) {
                words.push_back(static_cast<uint32_t>(read.numbers[i]));
            }
            break;
        case Place::kRealsItem:
        case Place::kRealsBody:
            for (int32_t i = 0; i < read.reals.Count(); ++i) {
                words.push_back(BitsOf(read.reals[i]));
            }
            break;
        case Place::kPointsItem:
        case Place::kPointsBody:
        case Place::kPointsLength:
            for (int32_t i = 0; i < read.points.Count(); ++i) {
                const Vector& point = read.points[i];
                words.insert(words.end(), {BitsOf(point.x), BitsOf(point.y), BitsOf(point.z)});
            }
            break;
        case Place::kTokensLength:
        case Place::kTokensBody:
            for (int32_t i = 0; i < read.tokens.Size(); ++i) {
                words.push_back(read.tokens.Get(i) ? 1u : 0u);
            }
            break;
        case Place::kPlaces:
            break;
    }
    return words;
}

std::string Shown(Place place, const std::vector<uint32_t>& words) {
    const Form form = InfoOf(place).form;
    std::string shown = "[";
    char item[48];
    for (size_t i = 0; i < words.size(); ++i) {
        if (form == Form::kBit) {
            shown += words[i] ? '1' : '0';
            continue;
        }
        if (form == Form::kReal) {
            float real = 0.0f;
            std::memcpy(&real, &words[i], sizeof(real));
            std::snprintf(item, sizeof(item), "%s%.9g (0x%08X)", i ? ", " : "", static_cast<double>(real), words[i]);
        } else {
            std::snprintf(item, sizeof(item), "%s%d", i ? ", " : "", static_cast<int32_t>(words[i]));
        }
        shown += item;
    }
    return shown + "]";
}

void Fail(const char* why, const Case& made, const Verdict& verdict, const std::string& read, int64_t errors,
          const std::string& lines) {
    std::fprintf(stderr,
                 "%s\n--- the object text:\n%s--- the reference: %s%s, %s\n--- the read: %s, %lld \"**ERR** \" "
                 "lines\n--- the lines it logged:\n%s\n",
                 why, made.file.c_str(), verdict.clean ? "clean" : "not clean: ", verdict.why.c_str(),
                 Shown(made.place, verdict.words).c_str(), read.c_str(), static_cast<long long>(errors),
                 lines.c_str());
    std::abort();
}

void ReadAndCheck(const Case& made) {
    const Verdict verdict = Reference(made.place, made.count, made.body);
    const int64_t errorsBefore = Log().ErrorLines();
    const int32_t logged = Log().Ring().writePosition;
    Ref<ByteBuffer> bytes = ByteBuffer::Allocate(static_cast<int32_t>(made.file.size()) + 1, false);
    std::memcpy(bytes->Data(), made.file.data(), made.file.size());
    bytes->SetLength(static_cast<int32_t>(made.file.size()));
    Ref<XMLObjectStream> stream = new XMLObjectStream();
    Ref<Object> root;
    if (stream->OpenBuffer(bytes, ObjectStream::kRead)) {
        root = stream->ReadObject(Property::Empty());
    }
    const int64_t errors = Log().ErrorLines() - errorsBefore;
    const NumberForms* forms =
        root && root->GetClass() == NumberForms::StaticClass() ? static_cast<const NumberForms*>(root.Get()) : nullptr;
    if (!forms) {
        Fail("The object is not read at all.", made, verdict, "nothing", errors, LogFrom(logged));
    }
    const std::vector<uint32_t> words = ReadWords(made.place, *forms);
    const String& held = forms->name;
    const std::string name = held.IsEmpty() ? std::string() : std::string(held.Text(), held.Length());
    const std::string read = Shown(made.place, words) + ", Name \"" + name + "\"";
    if (name != "after") {
        Fail("The element after the value is not read as written.", made, verdict, read, errors, LogFrom(logged));
    }
    if (verdict.open) {
        return;
    }
    if (verdict.clean && errors > 0) {
        Fail("A clean value is read with \"**ERR** \" lines.", made, verdict, read, errors, LogFrom(logged));
    }
    if (verdict.clean && words != verdict.words) {
        Fail("A clean value is read as another value.", made, verdict, read, errors, LogFrom(logged));
    }
    if (!verdict.clean && errors == 0) {
        Fail("A value that is not clean is read with no \"**ERR** \" line.", made, verdict, read, errors,
             LogFrom(logged));
    }
}

// ---------------------------------------------------------------------------
// The reference's own check, once at the start: forms whose verdicts and
// values are known, so that a fault of the reference is not taken for one
// of the reader.

struct Known {
    Place place;
    const char* count;
    const char* body;
    bool clean;
    std::vector<uint32_t> words;
};

void CheckReference() {
    const Place I = Place::kCount;
    const Place R = Place::kReal;
    const Known known[] = {
        {I, "", "99999999999999999999", false, {}},
        {I, "", "4294967299", false, {}},
        {I, "", "2147483648", false, {}},
        {I, "", "-2147483648", true, {0x80000000u}},
        {I, "", "2147483647", true, {0x7FFFFFFFu}},
        {I, "", "-2147483649", false, {}},
        {I, "", "0x100000000", false, {}},
        {I, "", "0x1FFFFFFFF", false, {}},
        {I, "", "0xFFFFFFFF", true, {0xFFFFFFFFu}},
        {I, "", "0X1F", true, {31}},
        {I, "", "0x0000000000000000001", true, {1}},
        {I, "", "0009", true, {9}},
        {I, "", "0x", false, {}},
        {I, "", "-", false, {}},
        {I, "", "+", false, {}},
        {I, "", "", true, {0}},
        {R, "", " \n", true, {0}},
        {I, "", "+3", true, {3}},
        {I, "", "-0", true, {0}},
        {I, "", "-0x1", false, {}},
        {I, "", "\" 7 \"", true, {7}},
        {I, "", "\"7", true, {7}},
        {I, "", "\"\"7", false, {}},
        {I, "", " 12 ", true, {12}},
        {I, "", "1 2", false, {}},
        {I, "", "1e3", false, {}},
        {I, "", "1:2", false, {}},
        {Place::kPacked, "", "0xFF0000FF", true, {0xFF0000FFu}},
        {R, "", "1.5E2", true, {0x43160000u}},
        {R, "", "7.5E-1", true, {0x3F400000u}},
        {R, "", "0.75", true, {0x3F400000u}},
        {R, "", "1.23457e+06", true, {0x4996B450u}},
        {R, "", "1.", true, {0x3F800000u}},
        {R, "", "1.e2", true, {0x42C80000u}},
        {R, "", "-.5E+2", true, {0xC2480000u}},
        {R, "", "7e-46", false, {}},
        {R, "", "+3", true, {0x40400000u}},
        {R, "", "-0", true, {0x80000000u}},
        {R, "", "\" -2.5 \"", true, {0xC0200000u}},
        {R, "", "1e-45", true, {0x00000001u}},
        {R, "", "1.4e-45", true, {0x00000001u}},
        {R, "", "7.00001e-36", true, {BitsOf(7.00001e-36f)}},
        {R, "", "3.4028235e+38", true, {0x7F7FFFFFu}},
        {R, "", "3.4028236e+38", false, {}},
        {R, "", "1e40", false, {}},
        {R, "", "1e-50", false, {}},
        {R, "", "e", false, {}},
        {R, "", ".", false, {}},
        {R, "", "1e", false, {}},
        {R, "", "1e+", false, {}},
        {R, "", ".e5", false, {}},
        {R, "", "eight", false, {}},
        {R, "", "inf", false, {}},
        {R, "", "nan", false, {}},
        {R, "", "0x1p3", false, {}},
        {R, "", "+-3", false, {}},
        {Place::kPosition, "", "1.5, 2,-3e2", true, {0x3FC00000u, 0x40000000u, 0xC3960000u}},
        {Place::kPosition, "", "1,2", false, {}},
        {Place::kPosition, "", "1,2,3,4", false, {}},
        {Place::kPosition, "", "1,,3", false, {}},
        {Place::kCell, "", "\"1\", -2", true, {1, 0xFFFFFFFEu}},
        {Place::kBox, "", "1,2,", false, {}},
        {Place::kNumbersBody, "2", "1,2", true, {1, 2}},
        {Place::kNumbersBody, "2", "1,2,3", false, {}},
        {Place::kNumbersBody, "2", "1", false, {}},
        {Place::kNumbersBody, "0", " \n ", true, {}},
        {Place::kNumbersBody, "1", "", false, {}},
        {Place::kNumbersBody, "+1", "5", true, {5}},
        {Place::kNumbersBody, " 0x2 ", "1,2", true, {1, 2}},
        {Place::kNumbersBody, "-1", "", false, {}},
        {Place::kNumbersBody, "-0", "", true, {}},
        {Place::kNumbersBody, "\"1\"", "1", false, {}},
        {Place::kNumbersBody, "99999999999999999999", "1", false, {}},
        {Place::kNumbersBody, "4294967297", "1", false, {}},
        {Place::kRealsBody, "2", "0.5,\"-0\"", true, {0x3F000000u, 0x80000000u}},
        {Place::kPointsBody, "3", "1,2,3", true, {0x3F800000u, 0x40000000u, 0x40400000u}},
        {Place::kPointsBody, "2", "1,2", false, {}},
        {Place::kTokensBody, "1", " 1", true, {1}},
        {Place::kTokensBody, "5", "01001", true, {0, 1, 0, 0, 1}},
        {Place::kTokensBody, "3", " a1b\n", true, {0, 1, 0}},
        {Place::kTokensBody, "2", "1", true, {1, 0}},
        {Place::kTokensBody, "2", "111", false, {}},
        {Place::kTokensBody, "0", "  ", true, {}},
        {Place::kTokensBody, "0x2", "11", true, {1, 1}},
    };
    for (const Known& k : known) {
        const Verdict verdict = Reference(k.place, k.count, k.body);
        if (verdict.open || verdict.clean != k.clean || verdict.words != k.words) {
            std::fprintf(stderr, "The reference is wrong on count \"%s\", body \"%s\": %s%s %s, where %s %s\n",
                         k.count, k.body, verdict.clean ? "clean" : "not clean: ", verdict.why.c_str(),
                         Shown(k.place, verdict.words).c_str(), k.clean ? "clean" : "not clean",
                         Shown(k.place, k.words).c_str());
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool checked = (CheckReference(), true);
    (void)checked;
    if (size < 4 || size > 4096) {
        return 0;
    }
    Case made;
    if (!MakeCase(Chosen(data, size), made)) {
        return 0;
    }
    ReadAndCheck(made);
    return 0;
}
