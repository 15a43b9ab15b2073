#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/Array.h"
#include "core/ByteBuffer.h"
#include "core/Ref.h"
#include "core/String.h"
#include "object/Object.h"
#include "object/Property.h"
#include "persist/StreamTranslator.h"
#include "persist/XMLCharacters.h"
#include "persist/XMLSections.h"

class Console;

// The text form of object files (".cog"): elements with quoted attributes,
// values in fixed text forms, objects numbered by id and referred to by
// number. Reading scans the whole text in place in one buffer, writing 0
// bytes over the ends of names and values as it goes, so a buffer is read
// once. Writing goes line by line straight to the output stream.
//
// The scanner's state says where the cursor stands; every reader of an
// element passes its element's end and then advances once more, so that the
// next NextElement finds the following element, or reports the end of the
// enclosing object. Every scan loop also stops at the 0 byte that ends the
// text, so damaged text never leads the scanner past its buffer. Text where
// only elements may stand is passed with a logged line, never taken for the
// end of an object.
class XMLObjectStream : public StreamTranslator {
public:
    enum State : int32_t {
        kAttribute = 0,     // inside a start tag, at or before the next attribute
        kValue = 1,         // just after an "=", at an attribute value
        kBody = 2,          // at the first non-white character of a text body
        kElement = 3,       // at an element name, just after its "<"
        kEndOfElement = 4,  // just past an end tag or "/>" and the white space after it
        kEndOfStream = 5,   // at the 0 byte that ends the text
    };

    // Its own object table, until one is shared with it.
    XMLObjectStream();
    ~XMLObjectStream() override;

    // Reading from memory: keeps the buffer, passes a UTF-8 byte order mark
    // and an optional first line "<?...", and stands at the root element. A
    // buffer the scanner cannot write into, or one with no room for the
    // closing 0 byte, is read from a copy. False without a buffer.
    bool OpenBuffer(ByteBuffer* data, uint32_t newMode) override;
    // Finishes as every stream does: the text ends with its last line.
    void Close() override;
    // Why the text read from a file cannot be read whole: a 0 byte inside
    // it, a tag it stops in, an element it never closes, or no element at
    // all; empty for a whole text. 0 bytes after the last tag are passed, as
    // files written before end with one, and so are comments and CDATA
    // sections with any tag inside them, as the reader passes them.
    String Damage(const ByteBuffer& data) const override;
    // The name of the root element a read of the whole text takes: the
    // first element after a header, white space and text, past roots that
    // hold no element (empty, or only text) and another root follows.
    String RootName() const override;
    // A second root after the first, which the read passes unread.
    void EndRoot() override;
    // Moves the scanner's cursor; the state stays as it was.
    void Seek(int64_t position) override;

    State GetState() const { return state; }

    // Scanner.

    // Moves over the structural character at the cursor ("<", "/>", "=",
    // ">" or the final 0) and sets the state; false, with nothing changed,
    // at any other character.
    bool Advance() { return AdvanceOr(state); }
    // An integer at the cursor, and what follows it: a closing quote, a ","
    // with white space, the value's end tag. It reads as the number written:
    // an optional "+" or "-" and decimal digits, or "0x" and hexadecimal
    // digits (the 32 bits, as a packed colour's), white space and a quote
    // around it passed. What no number holds is told in a logged line
    // naming it, where it stands and the file: text after the number (read
    // as far as it goes, 0 where none is), a number past what 32 bits hold
    // (read as the nearest they hold), an element in the value (passed to
    // the value's own end tag).
    int32_t ReadNumber();
    // A Real at the cursor, as above: a fraction and an exponent ("e" or
    // "E") allowed, read as the decimal rounded once to single precision;
    // past the largest Real it reads as infinite (a lone Real's read, and
    // none other, makes the largest of it), nearer 0 than the smallest as 0.
    float ReadRealValue();
    // How a number's digits fit the field read: whole, past what it holds,
    // or no digits at all.
    enum class NumberFit : uint8_t { kHeld, kPastRange, kNone };
    // The text a Real is written as: the six significant digits of the
    // stream's own form wherever they read back as the same Real, as many
    // more as it takes where they do not. Its length; no closing 0.
    static constexpr int32_t kRealTextSize = 32;
    static int32_t FormatReal(float value, char* text);
    // A token of the text, terminated in place: a view of the buffer's
    // characters, valid while the stream holds the buffer.
    struct Token {
        const char* text;
        int32_t length;
        bool Is(const char* word) const;
    };
    // A name, an unquoted word or a quoted value, terminated in place.
    Token ScanToken();
    // The same as a String of its own, which outlives the text.
    String ReadToken();
    // A copy of the characters up to the next "," (passed, with the white
    // space after it) or "<" (not passed). A CDATA section in the item gives
    // the text it holds, a "," or "<" among it too.
    String ReadListItem();
    // Inside a start tag: the next attribute's name, the cursor left at its
    // "="; the empty String at the tag's end (which is passed) or in any
    // other state.
    String ReadAttributeName();

    // Reading values.

    using ObjectStream::Read;

    Ref<Object> ReadObject(const Property& handle) override;
    int32_t ReadInteger() override;
    bool ReadCountOfList() const override { return countOfList; }
    int64_t InputLeft() const override;
    float ReadReal() override;
    String ReadString() override;
    uint32_t ReadColour() override;
    void Read(Vector& value) override;
    void ReadVector2(Vector2& value) override;
    void Read(Quaternion& value) override;
    void ReadIntegerPair(int32_t* values) override;
    void ReadIntegerTriple(int32_t* values) override;
    void Read(Vector& position, Quaternion& rotation) override;
    void Read(Array<float>& values) override;
    void ReadVectorArray(Array<Vector>& values) override;
    void Read(Array<int32_t>& values) override;
    void Read(Array<Ref<Object>>& objects) override;
    void Read(Array<Property>& values) override;
    void Read(int32_t* destination, int32_t count, int32_t stride) override;
    void ReadIntegerPairs(int32_t* integers, float* reals, int32_t count, int32_t integerStride,
                          int32_t realStride) override;
    void Read(uint16_t* destination, int32_t count, int32_t stride) override;
    void Read(float* destination, int32_t count, int32_t stride, int32_t components) override;
    void Read(String* destination, int32_t count, int32_t stride) override;
    // A length its body cannot hold is refused, as in the other lists.
    void ReadStringArray(Array<String>& values) override;
    void Read(BitField& bits) override;

    String NextElement() override;
    void SkipElement() override;
    void EnterElement() override;
    void LeaveElement() override;
    void BindObject(Object* object, bool nameRead) override;
    void DumpState(const String& label) override;

    // Writing.

    void WriteObject(Object* object) override;
    void WriteConnection(const Connection* connection) override;
    void WriteInteger(const String& name, int32_t value, bool force) override;
    void WriteReal(const String& name, float value, bool force) override;
    void WriteString(const String& name, const String& value, bool force = false) override;
    void WriteVector(const String& name, const Vector& value, bool force = false) override;
    void WriteVector2(const String& name, const Vector2& value, bool force = false) override;
    void WriteQuaternion(const String& name, const Quaternion& value, bool force = false) override;
    void WriteTransform(const String& name, const Vector& position, const Quaternion& rotation) override;
    void WriteIntegerPair(const String& name, int32_t a, int32_t b, bool force = false) override;
    void WriteIntegerTriple(const String& name, int32_t a, int32_t b, int32_t c, bool force = false) override;
    void WriteColour(const String& name, uint32_t packed, bool force = false) override;
    void WriteObjectProperty(const String& name, Object* object, uint32_t flags, Object* prototype) override;
    void WriteObjectList(const String& name, const Array<Ref<Object>>& objects, uint32_t flags) override;
    void WriteReals(const String& name, const float* data, int32_t count, int32_t stride,
                    int32_t components) override;
    void WriteIntegers(const String& name, const int32_t* data, int32_t count, int32_t stride) override;
    void WriteHexIntegers(const String& name, const int32_t* data, int32_t count, int32_t stride) override;
    void WriteIntegerPairs(const String& name, const int32_t* integers, const float* reals, int32_t count,
                           int32_t integerStride, int32_t realStride) override;
    void WriteWords(const String& name, const uint16_t* data, int32_t count, int32_t stride) override;
    void WriteStrings(const String& name, const String* data, int32_t count, int32_t stride) override;
    void WritePropertyArray(const String& name, const Property* data, int32_t count, int32_t stride) override;
    void WriteBitField(const String& name, const BitField& bits) override;
    void BeginGroup(const String& name, GroupState& state, int32_t count) override;
    void EndGroup(GroupState& state) override;

protected:
    // The id is read as the scanner reads integers, up to the ":".
    Property ResolvePropertyPath(const char* text) override;
    void WriteRoot(Object* root) override;

private:
    // Reading objects.
    // ReadObject's own work: an object element, or a property element's
    // reference, list or bound object.
    Ref<Object> ReadObjectAtCursor(const Property& handle);
    Ref<Object> ReadObjectElement(const Property& handle);
    Ref<Object> ReadCopy(const Property& handle);
    Ref<Object> ReadSnapshot(const Property& handle);
    void ReadConnection();
    // The records a list's length makes room for before they are read: none
    // for a length below 0 or past what the rest of the text could hold.
    int32_t RecordsRoom(int32_t length) const;
    // Of a list of records: the records its body held told against its
    // length, when the two differ. Every record is read either way.
    void CheckRecords(const char* operation, int32_t length, int32_t read);
    // Whether the element whose count ReadInteger read last ended with it,
    // nothing having moved since.
    bool CountEndedElement() const {
        return emptyElementEnd && scan == emptyElementNext && state == emptyElementNextState;
    }
    // After a refusal for depth: the scanner stands at the end of the text,
    // so every reader above ends at once.
    void StopReading();
    // Binds the object to the id, growing the table; an id past any the text
    // can hold is refused with a logged error.
    bool Bind(int32_t id, Object* object) { return BindId(id, object, "XMLObjectStream::Bind"); }
    // The "length" of a list element (0 without one); other attributes are
    // passed.
    int32_t ReadListAttributes();
    // A count of elements of the size that the buffer pool cannot hold is
    // logged and read as 0.
    int32_t CheckedCount(int32_t count, int32_t elementSize, const char* operation);
    // The count of a list of numbers, valuesEach to an element, from its
    // "length": checked as above, and logged and read as 0 when the body
    // holds fewer values.
    int32_t ListLength(int32_t valuesEach, int32_t elementSize, const char* operation);
    // The values the body from here holds: one more than its ",", those
    // inside CDATA sections counted unless each section is an item's text.
    int32_t ValuesInBody(bool sectionsAreItems);
    // A list's body passed unread, with no line: its count was told.
    void PassListBody();
    // The items of a text list, as Read(String*) reads them; the line about
    // items past the count names the operation.
    void ReadItems(String* destination, int32_t count, int32_t stride, const char* operation);
    // A bit set's characters from the cursor, as bits of the set up to the
    // count (none without a set); the characters past it are told. How many
    // bits the body holds; with a set, the cursor stands past them.
    int32_t PassBits(BitField* bits, int32_t count);
    // After a count that ended its element: where, for EnterElement.
    void KeepEmptyElementEnd(char* ended);
    // A line about the count read last: the operation, what the count is,
    // the count as written, the trouble, where it stands and the file.
    void LogCount(const char* operation, const char* what, const std::string& problem) const;
    // One value of a read that takes a fixed number, into the slot; once
    // the body has ended the slot keeps what it held and nothing is passed,
    // so that a body of too few values never takes what follows it for the
    // rest. Each shortfall is counted for EndValues to log.
    bool ValueHeld();
    void TakeNumber(int32_t& slot) {
        if (ValueHeld()) {
            slot = ReadNumber();
        }
    }
    void TakeReal(float& slot) {
        if (ValueHeld()) {
            slot = ReadRealValue();
        }
    }
    // Passes the attributes of the current start tag, reading and dropping
    // their values.
    void PassAttributes();
    // Inside a start tag, at an attribute: past its name, to its "=", or to
    // the white space or the tag's end ("/>" too) after a name without one.
    void PassAttributeName();
    // Inside a value's start tag: the words a hand edit left there without
    // a value ("<PlayCount x>") are passed, each with a logged line naming
    // it, where it stands and the file, up to the "=" of an attribute that
    // has one, or past the tag's end. A value's read pays one test of the
    // state for it, and a name with its "=" a scan of the name.
    void PassWordsWithoutValues(const char* operation);
    [[gnu::noinline]] void PassWordsBeforeValue(const char* operation);
    void LogWordWithoutValue(const char* operation, const char* word, int32_t length);
    // After a list's length: the start tag's other attributes, and its
    // words without a value as above.
    void PassRestOfStartTag(const char* operation);
    // Text where only elements may stand (between an object's elements,
    // first or last among them) is no end of the object: one logged line
    // names it, where it stands and the file, and the scanner passes it to
    // the "<" that opens a tag after it, comments and CDATA sections in it
    // whole. Nothing at a "<" that opens a tag or the end of the text.
    void PassStrayText();
    // At the root element: a root that holds no element, empty or only text
    // (a word, a "<" that opens no tag, what a hand edit meant as a comment),
    // and that another root follows, is no root: read as one, it cost the
    // whole file. Each is passed with a logged line naming the operation,
    // the element, where it stands and the file, and the scanner stands at
    // the root that follows.
    void PassRootsWithoutElements(const char* operation);
    // After the root's read: what follows it in a file, which holds one
    // root, is passed unread with a logged line naming the operation, where
    // it stands and the file.
    void PassWhatFollowsRoot(const char* operation);
    // Advance; at a character it does not move over, the state becomes the
    // one given.
    bool AdvanceOr(State unmoved);
    // At the "<" of a tag (its end, when passing the tag ends an element),
    // or one that opens none.
    bool PassTag(char* at);
    // Past a start tag's ">", and at a "<" as Advance meets it: where that
    // "<" begins a comment or CDATA section, or a CDATA section gave a value
    // it. Apart from the advance every tag makes, which they would slow.
    [[gnu::noinline]] bool AdvanceIntoSections(char* at);
    [[gnu::noinline]] bool AdvanceAtSection(char* at, State unmoved);
    // The end of an element passed, up to the character: the white space
    // after it too, and any stray text there.
    bool PassedEnd(char* at);
    // At a "<" that opens no tag: passes it as stray text, then advances.
    bool PassLoneLessThan(char* at);
    // Inside an element whose content is elements, at the text of a body:
    // the text is passed as above, and the scanner stands at the first
    // element, or past the element's end.
    void PassTextBeforeElements();
    // At a start tag's content, a comment or CDATA section: whether it
    // begins a value, the text up to the next tag ending at an end tag (its
    // read then takes the sections as it meets them). Text that stands
    // before an element is no value.
    bool HoldsValueSections(const char* at);
    // The end tag of the value whose section begins at the character (or
    // the end of the text); null when no section begins there or an element
    // follows the text.
    const char* ValueEnd(const char* at);
    // At a comment or CDATA section inside a value, as its read meets it
    // (a hand edit's; the writer puts a CDATA section around a text the
    // plain form cannot hold): the rest of the value becomes, in place, its
    // text with every comment left out, each with a logged line naming it,
    // where it stands and the file, and every CDATA section taken as the
    // text it holds, its end tag right after it. True when text follows at
    // the character, false when the value ends there or holds no section.
    bool TakeValueSections(char* at);
    // A value's read meets a section at the character and takes it: text
    // follows there.
    bool TakesSectionsAt(char* at);
    void LogComment(const char* at, const char* past);
    // Adds ", at offset N of <path>" for a character of the text to a line.
    Console& Where(Console& line, const char* at) const;
    // Whether the character is text that a CDATA section gave a value.
    bool IsTakenText(const char* at) const { return at < takenValueEnd && at >= takenValueStart; }
    // Of a "<": whether it is plainly a tag's, neither a comment's or CDATA
    // section's nor text a section gave a value, which nearly every "<" is.
    bool IsPlainLessThan(const char* at) const { return at[1] != '!' && at >= takenValueEnd; }
    // Whether the character ends the text of a body: the 0 byte that ends
    // the text, or a "<" but for one a CDATA section gave a value; a value's
    // comment or CDATA section met here is taken first.
    bool EndsText(char* at) {
        if (*at != '<') {
            return *at == 0;
        }
        return !IsTakenText(at) && (at[1] != '!' || !TakeValueSections(at));
    }
    // Whether the cursor is past a text list's items: at the 0 byte or a
    // "<" that opens no section (an item's sections are its own).
    bool EndsItems() {
        return *scan == 0 || (*scan == '<' && !IsTakenText(scan) && !sections.Past(scan));
    }
    String ReadListItemWithSections(const char* start);
    // Numbers (XMLNumbers.cpp). Whether the character ends a number: its
    // value's end tag, or a "," in a body and the closing quote in a start
    // tag.
    bool EndsNumberAt(const char* at) const;
    // Past the end of a number, as every number's read ends.
    void EndNumber();
    // Past a list's "," after a number, and the white space after it.
    void EndNumberAtComma();
    // Past the end tag, "," or quote right after a number: false, with
    // nothing passed, at anything else.
    bool EndsNumberQuickly(char* end);
    // A number's read from its start in every form, where the quick read
    // did not take it.
    [[gnu::noinline]] int32_t ReadNumberInFull(char* start);
    [[gnu::noinline]] float ReadRealValueInFull(char* start);
    // A number's read again where its quick read met anything but its
    // digits and its end: what stands around it passed, a section inside it
    // taken, and what no number holds told. Into the integer or the Real.
    [[gnu::noinline]] void ReadNumberAgain(char* start, bool integer, int32_t& integerValue, float& realValue);
    // White space and sections about a number passed; true when it passed
    // or took anything.
    [[gnu::noinline]] bool PassWhiteAroundNumber();
    // Before a number's digits: its quote, white space and sections.
    void PassBeforeNumber();
    // After them, up to their end: true when text no number holds was told.
    bool PassAfterNumber(const char* operation);
    // Of a lone number's body: whether it holds nothing but white space and
    // sections (a hand edit's emptied value), which reads 0 as an empty
    // element does. A body that begins with anything else is passed nothing.
    bool BodyHoldsNothing();
    void LogNumberPastRange(const char* operation, const char* number, const char* end, bool integer,
                            int32_t integerValue, float realValue);
    // The id of a property text "N:Path", and where its path begins.
    int32_t PropertyTextId(const char* text, const char*& path);
    // Inside a value's body, at what follows its values where its end tag
    // belongs: everything up to the value's own end tag (elements inside it
    // and their end tags too) is passed with one logged line naming it, what
    // it follows, where it stands and the file, and the end tag with it. The
    // element after the value is read as if nothing stood there. The line
    // names what it follows: "after the <count> <what> it takes", or what
    // alone without a count; without an operation there is no line.
    void PassRestOfValue(const char* operation, const char* what, int32_t count = -1);
    // Of a value read whose cursor stands after its last value: its end tag
    // passed (anything before it told, as above), then on to what follows,
    // as every value read ends. A value's end tag is nearly always passed
    // already, or right at the cursor.
    void EndValue(const char* operation, const char* what, int32_t count = -1) {
        if (state == kBody) {
            if (AtEndTag()) {
                Advance();
            } else {
                EndValueInBody(operation, what, count);
            }
        }
        Advance();
    }
    [[gnu::noinline]] void EndValueInBody(const char* operation, const char* what, int32_t count);
    // At the end of the text, or a value's end tag but for text a CDATA
    // section gave the value.
    bool AtEndTag() const { return *scan == 0 || (*scan == '<' && scan[1] == '/' && !IsTakenText(scan)); }
    // Past the rest of the text of the body.
    void PassText();
    void SkipWhite() { scan = XMLCharacters::PastWhite(scan); }
    void PassQuoteValue();
    // After the last of the taken values of a body: the values it did not
    // hold, and what it holds beyond them, are logged, the latter passed
    // with the end tag; then on to what follows, as every value read ends.
    void EndValues(const char* operation, int32_t taken) {
        if (missingValues > 0) {
            LogMissingValues(operation, taken);
        }
        EndValue(operation, "values", taken);
    }
    [[gnu::noinline]] void LogMissingValues(const char* operation, int32_t taken);

    // Writing.
    void WriteObjectElement(Object* object, int32_t id, Object* prototype);
    // The indent, the text and a line feed.
    void Line(const String& text);
    void Indent() { indent.AppendChar('\t'); }
    void Unindent() { indent.Chop(1); }
    // "<N>" value "</N>" on one line; the value is written by the caller
    // between Open and CloseValue.
    void OpenValue(const String& element);
    void CloseValue(const String& element);
    void OpenList(const String& element, int32_t count);
    void WriteRealText(float value);
    void WriteHexText(uint32_t value);
    void WriteText(const String& text);
    void WriteText(const char* text);
    // A text value, in a form the reader takes back as the same text.
    void WriteTextValue(const String& text);
    // An item of a text list, likewise; alone, an empty item needs a form.
    void WriteListItem(const String& text, bool alone);
    // The text as it is, or in CDATA sections.
    void WriteTextOrSections(const String& text, bool plain);

    State state = kElement;
    String indent;
    // Where the scanner stands in the buffer, which it writes into.
    char* scan = nullptr;
    // The comments and CDATA sections of the text, which stray text passes
    // whole.
    XMLSections sections{nullptr};
    // The last value whose sections were taken: its text, which may hold a
    // "<", runs from the start up to its end tag at the end.
    const char* takenValueStart = nullptr;
    const char* takenValueEnd = nullptr;
    // A body that begins with a section: its white space is passed when the
    // section is taken.
    const char* sectionsBodyStart = nullptr;
    // The offset in the text of each character of the taken value.
    std::vector<int32_t> takenOffsets;
    // Where the count read last begins: its value's opening quote.
    const char* countAt = nullptr;
    // Where the element whose count ReadInteger last read ended, when it
    // ended in its start tag, and where the cursor stood after passing it:
    // EnterElement goes back to that end while nothing has moved since.
    char* emptyElementEnd = nullptr;
    char* emptyElementNext = nullptr;
    State emptyElementNextState = kElement;
    // What ReadInteger last read: a count in a start tag (or no number, the
    // element's content still ahead), not a plain integer element.
    bool countOfList = false;
    // Values a fixed-count read found missing from its body.
    int32_t missingValues = 0;
};

using XmlObjectStream = XMLObjectStream;
