// Writing object file text: one line per element, objects numbered by id and
// written once, library items as copies, live objects as snapshots.
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "core/BitField.h"
#include "object/Connection.h"
#include "object/History.h"
#include "persist/XMLObjectStream.h"
#include "scene/Node.h"

void XMLObjectStream::Close() {
    // The text ends with its closing tag and line end: other XML readers
    // refuse a 0 byte after it.
    StreamTranslator::Close();
}

// Text.

namespace {

// Whether a text reads back as it was, written as it is into a value: a
// value's text ends at a "<" and loses the white space at its start.
bool ValueHoldsText(const String& text) {
    // Settled first, so the first character is looked at only in a text that has one. An empty
    // value is written as nothing between its tags.
    if (text.IsEmpty()) {
        return true;
    }
    const char first = text.Text()[0];
    // White space counts against a text only at its start: "a b " passes, while " a" and "a<b" do
    // not. The search for "<" is bounded by the length and does not stop at a 0 byte.
    return first != ' ' && first != '\t' && first != '\r' && first != '\n' &&
           std::memchr(text.Text(), '<', static_cast<size_t>(text.Length())) == nullptr;
}

}  // namespace

void XMLObjectStream::WriteText(const String& text) {
    // With no output set the text is dropped while the callers run on, so ids are still handed out
    // and objects still marked as written.
    if (output && !text.IsEmpty()) {
        output->write(text.Text(), text.Length());
    }
}

void XMLObjectStream::WriteText(const char* text) {
    if (output) {
        *output << text;
    }
}

void XMLObjectStream::WriteRealText(float value) {
    if (!output) {
        return;
    }
    // FormatReal fills the buffer and returns the length, which is what gets written;
    // kRealTextSize has to hold the longest text it can produce.
    char text[kRealTextSize];
    output->write(text, FormatReal(value, text));
}

void XMLObjectStream::WriteHexText(uint32_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Room for "0x", the eight digits of a 32-bit value and the ending 0. The digits are filled in
    // from the back, so the text starts at i and not at the start of the buffer.
    char text[11];
    int32_t i = 10;
    text[i] = 0;
    // The test comes after the digit so that 0 still gives "0x0". For 0x1F, F goes to index 9, 1
    // to index 8 and the prefix to 7 and 6. Leading zeros are not written.
    do {
        text[--i] = kDigits[value & 15];
        value >>= 4;
    } while (value);
    text[--i] = 'x';
    text[--i] = '0';
    WriteText(text + i);
}

void XMLObjectStream::Line(const String& text) {
    WriteText(indent);
    WriteText(text);
    WriteText("\n");
}

// Leaves the line open: the value has to follow directly, and CloseValue then ends the line. A
// caller that opens a value must close it with the same element text.
void XMLObjectStream::OpenValue(const String& element) {
    WriteText(indent);
    WriteText("<");
    WriteText(element);
    WriteText(">");
}

// Writes no indent, because the closing tag stands on the line of the value and an indent would
// become part of the value's text.
void XMLObjectStream::CloseValue(const String& element) {
    WriteText("</");
    WriteText(element);
    WriteText(">\n");
}

// The count goes into the length attribute and the line stays open for the items. A caller whose
// items take lines of their own adds the line end itself, as WriteObjectList does.
void XMLObjectStream::OpenList(const String& element, int32_t count) {
    WriteText(indent);
    WriteText("<");
    WriteText(element);
    WriteText(" length=\"");
    WriteText(String::FromDecimal(count));
    WriteText("\">");
}

// Typed writes.

void XMLObjectStream::WriteInteger(const String& name, int32_t value, bool force) {
    // A 0 leaves no trace in the text unless forced, so a caller for whom a missing element would
    // not mean 0 has to pass force. The other single-value writes keep the same rule for their own
    // zero or empty value.
    if (value == 0 && !force) {
        return;
    }
    const String element = ElementName(name);
    OpenValue(element);
    WriteText(String::FromDecimal(value));
    CloseValue(element);
}

void XMLObjectStream::WriteReal(const String& name, float value, bool force) {
    // Negative zero compares equal to 0 and is left out as well; a NaN does not, and is written.
    if (value == 0.0f && !force) {
        return;
    }
    const String element = ElementName(name);
    OpenValue(element);
    WriteRealText(value);
    CloseValue(element);
}

void XMLObjectStream::WriteString(const String& name, const String& value, bool force) {
    if (value.IsEmpty() && !force) {
        return;
    }
    const String element = ElementName(name);
    OpenValue(element);
    WriteTextValue(value);
    CloseValue(element);
}

void XMLObjectStream::WriteTextValue(const String& text) {
    // A text read back loses the white space at its start and ends at a
    // "<": such a text goes into a CDATA section, which the reader takes
    // as the text it holds. Every other text is written as it is.
    WriteTextOrSections(text, ValueHoldsText(text));
}

// The caller decides what is plain, since a list item has stricter rules than a single value: a
// comma is harmless in one and ends the other.
void XMLObjectStream::WriteTextOrSections(const String& text, bool plain) {
    if (plain) {
        WriteText(text);
    } else if (output) {
        // An empty text gets here when it is the single item of a list. It is passed as "" with
        // length 0, and the result is written by its size.
        const std::string sections =
            XMLSections::AsSections(text.IsEmpty() ? "" : text.Text(), static_cast<size_t>(text.Length()));
        output->write(sections.data(), static_cast<std::streamsize>(sections.size()));
    }
}

void XMLObjectStream::WriteReals(const String& name, const float* data, int32_t count, int32_t stride,
                                 int32_t components) {
    if (count <= 0 || !data) {
        return;
    }
    const String element = ElementName(name);
    // The length counts single reals, not records: two records of three components give length 6.
    OpenList(element, count * components);
    for (int32_t i = 0; i < count; ++i) {
        const float* record = Strided(data, i, stride);
        for (int32_t j = 0; j < components; ++j) {
            // A comma goes before each number but the very first, so records run on without a mark
            // between them; the reader has to know the number of components to split them again.
            if (i || j) {
                WriteText(",");
            }
            WriteRealText(record[j]);
        }
    }
    CloseValue(element);
}

// The values of a vector, pair or quaternion on one line, unless all are 0
// and the write is not forced.
void XMLObjectStream::WriteVector(const String& name, const Vector& value, bool force) {
    const float values[3] = {value.x, value.y, value.z};
    if (AllZero(values, 3) && !force) {
        return;
    }
    const String element = ElementName(name);
    OpenValue(element);
    for (int32_t i = 0; i < 3; ++i) {
        if (i) {
            WriteText(",");
        }
        WriteRealText(values[i]);
    }
    CloseValue(element);
}

void XMLObjectStream::WriteVector2(const String& name, const Vector2& value, bool force) {
    const float values[2] = {value.x, value.y};
    if (AllZero(values, 2) && !force) {
        return;
    }
    const String element = ElementName(name);
    OpenValue(element);
    WriteRealText(values[0]);
    WriteText(",");
    WriteRealText(values[1]);
    CloseValue(element);
}

void XMLObjectStream::WriteQuaternion(const String& name, const Quaternion& value, bool force) {
    const float values[4] = {value.x, value.y, value.z, value.w};
    // All four parts must be 0 for the value to be left out, so the identity rotation 0,0,0,1 is
    // written even when not forced.
    if (AllZero(values, 4) && !force) {
        return;
    }
    const String element = ElementName(name);
    OpenValue(element);
    for (int32_t i = 0; i < 4; ++i) {
        if (i) {
            WriteText(",");
        }
        WriteRealText(values[i]);
    }
    CloseValue(element);
}

void XMLObjectStream::WriteTransform(const String& name, const Vector& position, const Quaternion& rotation) {
    const float values[7] = {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w};
    // The first six values are the position and the x, y and z of the rotation; w is tested apart.
    // A zero position with w 1 or 0 is therefore left out, while the same with w -1 is written. No
    // force argument exists to override this.
    if (AllZero(values, 6) && (rotation.w == 1.0f || rotation.w == 0.0f)) {
        return;
    }
    const String element = ElementName(name);
    OpenValue(element);
    for (int32_t i = 0; i < 7; ++i) {
        if (i) {
            WriteText(",");
        }
        WriteRealText(values[i]);
    }
    CloseValue(element);
}

void XMLObjectStream::WriteIntegerPair(const String& name, int32_t a, int32_t b, bool force) {
    // Left out only when both are 0: the pair 0 and 5 is written as "0,5", since each number is
    // known by its place.
    if (a == 0 && b == 0 && !force) {
        return;
    }
    const String element = ElementName(name);
    OpenValue(element);
    WriteText(String::FromDecimal(a) + "," + String::FromDecimal(b));
    CloseValue(element);
}

void XMLObjectStream::WriteIntegerTriple(const String& name, int32_t a, int32_t b, int32_t c, bool force) {
    if (a == 0 && b == 0 && c == 0 && !force) {
        return;
    }
    const String element = ElementName(name);
    OpenValue(element);
    WriteText(String::FromDecimal(a) + "," + String::FromDecimal(b) + "," + String::FromDecimal(c));
    CloseValue(element);
}

void XMLObjectStream::WriteColour(const String& name, uint32_t packed, bool force) {
    if (packed == 0 && !force) {
        return;
    }
    const String element = ElementName(name);
    OpenValue(element);
    WriteHexText(packed);
    CloseValue(element);
}

void XMLObjectStream::WriteIntegers(const String& name, const int32_t* data, int32_t count, int32_t stride) {
    if (count <= 0 || !data) {
        return;
    }
    const String element = ElementName(name);
    OpenList(element, count);
    for (int32_t i = 0; i < count; ++i) {
        if (i) {
            WriteText(",");
        }
        WriteText(String::FromDecimal(*Strided(data, i, stride)));
    }
    CloseValue(element);
}

void XMLObjectStream::WriteHexIntegers(const String& name, const int32_t* data, int32_t count, int32_t stride) {
    if (count <= 0 || !data) {
        return;
    }
    const String element = ElementName(name);
    OpenList(element, count);
    for (int32_t i = 0; i < count; ++i) {
        if (i) {
            WriteText(",");
        }
        // The cast makes a negative number its 32-bit pattern, so -1 is written as 0xFFFFFFFF, and
        // lets the shifts in WriteHexText run down to 0.
        WriteHexText(static_cast<uint32_t>(*Strided(data, i, stride)));
    }
    CloseValue(element);
}

void XMLObjectStream::WriteWords(const String& name, const uint16_t* data, int32_t count, int32_t stride) {
    if (count <= 0 || !data) {
        return;
    }
    const String element = ElementName(name);
    OpenList(element, count);
    for (int32_t i = 0; i < count; ++i) {
        if (i) {
            WriteText(",");
        }
        // The words are unsigned and widen without a sign: 65535 is written as "65535".
        WriteText(String::FromDecimal(*Strided(data, i, stride)));
    }
    CloseValue(element);
}

void XMLObjectStream::WriteIntegerPairs(const String& name, const int32_t* integers, const float* reals,
                                        int32_t count, int32_t integerStride, int32_t realStride) {
    if (count <= 0 || !integers || !reals) {
        return;
    }
    const String element = ElementName(name);
    // Here the length counts pairs, unlike WriteReals: two pairs give length 2 and a body of four
    // numbers, integer and real in turn.
    OpenList(element, count);
    for (int32_t i = 0; i < count; ++i) {
        if (i) {
            WriteText(",");
        }
        WriteText(String::FromDecimal(*Strided(integers, i, integerStride)));
        WriteText(",");
        WriteRealText(*Strided(reals, i, realStride));
    }
    CloseValue(element);
}

void XMLObjectStream::WriteStrings(const String& name, const String* data, int32_t count, int32_t stride) {
    if (count <= 0 || !data) {
        return;
    }
    const String element = ElementName(name);
    OpenList(element, count);
    for (int32_t i = 0; i < count; ++i) {
        if (i) {
            WriteText(",");
        }
        // The item must know whether it is alone: two empty items still show as the body ",", but
        // one empty item would leave a body like that of an empty list.
        WriteListItem(*Strided(data, i, stride), count == 1);
    }
    CloseValue(element);
}

void XMLObjectStream::WriteListItem(const String& text, bool alone) {
    // An item read back ends at a "," as well as where a value's text does,
    // and an empty list body is no item at all. Such an item goes into a
    // CDATA section, which the reader takes whole as the item's text. Every
    // other item is written as it is, as earlier versions wrote all.
    const bool plain = text.IsEmpty() ? !alone
                                      : ValueHoldsText(text) &&
                                            std::memchr(text.Text(), ',', static_cast<size_t>(text.Length())) == nullptr;
    WriteTextOrSections(text, plain);
}

void XMLObjectStream::WritePropertyArray(const String& name, const Property* data, int32_t count,
                                         int32_t stride) {
    if (count <= 0 || !data) {
        return;
    }
    const String element = ElementName(name);
    OpenList(element, count);
    for (int32_t i = 0; i < count; ++i) {
        const Property& handle = *Strided(data, i, stride);
        if (i) {
            WriteText(",");
        }
        // Gives the object an id if it has none yet, without marking it as written, so a later
        // write can still put out the object itself under that id.
        WriteText(PropertyText(FindOrAddObject(handle.object), handle));
    }
    CloseValue(element);
}

void XMLObjectStream::WriteBitField(const String& name, const BitField& bits) {
    const int32_t n = bits.Size();
    if (n == 0) {
        return;
    }
    const String element = ElementName(name);
    // The length is the number of bits, and the digits follow without commas, bit 0 first: three
    // bits with the first and last set give "101".
    OpenList(element, n);
    for (int32_t i = 0; i < n; ++i) {
        WriteText(bits.Get(i) ? "1" : "0");
    }
    CloseValue(element);
}

// The element name is taken before the prefix is cleared and is kept in the group, so EndGroup
// closes with the same text. The caller holds the GroupState until then; as each one remembers the
// prefix outside it, groups can nest if they are ended in reverse order.
void XMLObjectStream::BeginGroup(const String& name, GroupState& group, int32_t count) {
    group.name = ElementName(name);
    if (count != 0) {
        OpenList(group.name, count);
        // OpenList leaves its line open, and the members of a group go on lines of their own.
        WriteText("\n");
    } else {
        Line("<" + group.name + ">");
    }
    Indent();
    group.previousPrefix = prefix;
    prefix = String();
}

void XMLObjectStream::EndGroup(GroupState& group) {
    prefix = group.previousPrefix;
    Unindent();
    Line("</" + group.name + ">");
}

// Objects.

void XMLObjectStream::WriteObjectElement(Object* object, int32_t id, Object* prototype) {
    // Marked before its members are written, so a member that leads back to this object finds it
    // written and gets a reference instead of starting it again without end.
    SetWritten(id);
    const String idText = String::FromDecimal(id);
    // The prefix belongs to the place the object is written at. Each form with members clears it
    // for them and puts it back before its closing line, so the caller's next member is named as
    // before.
    const String kept = prefix;
    const ObjectForm form = FormOf(object);
    Level level(*this);
    // A reference has no members and cannot nest deeper, so it is the one form that enters no
    // level.
    if (form != ObjectForm::kReference && !level.Enter("XMLObjectStream::WriteObject")) {
        return;
    }
    switch (form) {
        case ObjectForm::kReference:
            Line("<Ref id=\"" + idText + "\"/>");
            return;
        case ObjectForm::kSnapshot: {
            Object* source = SnapshotSource(object, prototype);
            String head = "<Snapshot id=\"" + idText + "\"";
            // The src attribute appears only when there is a source, which may get its id right
            // here. Serialise is handed the same source, or null without one.
            if (source) {
                head += " src=\"" + String::FromDecimal(FindOrAddObject(source)) + "\"";
            }
            Line(head + ">");
            prefix = String();
            Indent();
            object->Serialise(this, source, nullptr);
            Unindent();
            prefix = kept;
            Line(String::Wrap("</Snapshot>"));
            return;
        }
        case ObjectForm::kLibraryCopy: {
            const History* history = object->GetHistory();
            Line("<Copy doc=\"" + LibraryItemText(history) + "\" id=\"" + idText + "\">");
            // Its members are read by their own names, as those of a new object.
            prefix = String();
            Indent();
            // The item the history points to takes the place of the prototype here.
            object->Serialise(this, history->object, nullptr);
            Unindent();
            prefix = kept;
            Line(String::Wrap("</Copy>"));
            return;
        }
        case ObjectForm::kNew:
            break;
    }
    // A new object's element is named after its class, so the class name is what a reader has to
    // go by.
    const String className = object->GetClass()->name;
    Line("<" + className + " id=\"" + idText + "\">");
    prefix = String();
    Indent();
    object->Serialise(this, nullptr, nullptr);
    Unindent();
    prefix = kept;
    Line("</" + className + ">");
}

void XMLObjectStream::WriteObject(Object* object) {
    WriteWithinLimit(object, "XMLObjectStream::WriteObject");
}

void XMLObjectStream::WriteRoot(Object* object) {
    const int32_t id = FindOrAddObject(object);
    // A root met earlier, for instance as a member of another root, becomes a reference to its id.
    if (!IsWritten(id)) {
        WriteObjectElement(object, id, nullptr);
    } else {
        Line("<Ref id=\"" + String::FromDecimal(id) + "\"/>");
    }
    if (output) {
        output->flush();
    }
}

void XMLObjectStream::WriteObjectProperty(const String& name, Object* object, uint32_t flags, Object* prototype) {
    const String element = ElementName(name);
    const String kept = prefix;
    // Filled in by FormOfProperty; the forms below that write an id rely on it.
    int32_t id = -1;
    switch (FormOfProperty(object, flags, prototype, id)) {
        case PropertyForm::kNothing:
            return;
        case PropertyForm::kInlineMembers:
            // The members stand directly among those of the owner, under names starting with the
            // element and a dot. No id is written and the object is not marked as written here.
            prefix = element + ".";
            object->Serialise(this, prototype, nullptr);
            prefix = kept;
            return;
        case PropertyForm::kReference:
            Line("<" + element + " ref=\"" + String::FromDecimal(id) + "\"/>");
            return;
        case PropertyForm::kBoundMembers:
            // Like the inline form, but the object gets an id: a closed element gives it, and the
            // members follow beside that element, not inside it. Marking comes first so that
            // members leading back here find it written.
            SetWritten(id);
            Line("<" + element + " id=\"" + String::FromDecimal(id) + "\"/>");
            prefix = element + ".";
            object->Serialise(this, prototype, nullptr);
            prefix = kept;
            return;
        case PropertyForm::kPrototypeCopy: {
            SetWritten(id);
            Level level(*this);
            // Tested before the element is opened, so a refused level leaves no unclosed element
            // behind.
            if (!level.Enter("XMLObjectStream::WriteObject")) {
                return;
            }
            Line("<" + element + ">");
            Line("\t<Copy id=\"" + String::FromDecimal(id) + "\">");
            prefix = String();
            // Two steps, because the copy's own line got its extra tab by hand: element, copy and
            // members stand at three depths.
            Indent();
            Indent();
            object->Serialise(this, prototype, nullptr);
            Unindent();
            Unindent();
            prefix = kept;
            Line(String::Wrap("\t</Copy>"));
            Line("</" + element + ">");
            return;
        }
        case PropertyForm::kNested:
            // The element wraps whatever form WriteObjectElement picks, so a snapshot or a library
            // copy can stand in it as well as a new object.
            Line("<" + element + ">");
            Indent();
            WriteObjectElement(object, id, prototype);
            Unindent();
            Line("</" + element + ">");
            return;
    }
}

void XMLObjectStream::WriteObjectList(const String& name, const Array<Ref<Object>>& objects, uint32_t flags) {
    const int32_t n = objects.Count();
    // Transient objects are skipped below and must not count in the length, while null entries get
    // a line and do count: a null, a transient and two others give length 3. A list of transients
    // alone is not written.
    const int32_t transient = CountTransient(objects);
    if (n == 0 || transient == n) {
        return;
    }
    const String element = ElementName(name);
    OpenList(element, n - transient);
    WriteText("\n");
    Indent();
    for (int32_t i = 0; i < n; ++i) {
        Object* object = objects[i];
        if (!object) {
            Line(String::Wrap("<Null/>"));
            continue;
        }
        if (object->IsTransient()) {
            continue;
        }
        const int32_t id = FindOrAddObject(object);
        // Asked anew for each entry, because writing one can write others further down the list.
        // The second mention of an object thus becomes a reference.
        if (IsWritten(id) || (flags & PropertyFlag::kByReference)) {
            Line("<Ref id=\"" + String::FromDecimal(id) + "\"/>");
        } else {
            WriteObjectElement(object, id, nullptr);
        }
    }
    Unindent();
    Line("</" + element + ">");
}

void XMLObjectStream::WriteConnection(const Connection* connection) {
    if (!connection) {
        return;
    }
    Object* target = connection->targetObject;
    // Both ends get their ids before the line is begun, the source first.
    const int32_t n = FindOrAddObject(connection->sourceObject);
    const int32_t m = FindOrAddObject(target);
    // Put together in pieces because the line's end depends on the target: it stays open for a
    // nested object or closes itself.
    WriteText(indent);
    WriteText("<Connection src=\"" + PropertyText(n, connection->Source()) + "\" dest=\"" +
              PropertyText(m, connection->Target()) + "\"");
    // An object that only a connection leads to is written inside it.
    if (CarriesTarget(target, m)) {
        WriteText(">\n");
        Indent();
        WriteObjectElement(target, m, nullptr);
        Unindent();
        Line(String::Wrap("</Connection>"));
        return;
    }
    WriteText("/>\n");
}
