// How every object's properties map onto the typed elements of an object
// stream: writing (against a prototype when the object was made from a
// library item) and reading element by element.
#include <cmath>
#include <cstdint>

#include "core/Array.h"
#include "core/BitField.h"
#include "core/Console.h"
#include "object/Connection.h"
#include "object/Object.h"
#include "object/Property.h"
#include "object/PropertyDump.h"
#include "object/ObjectStream.h"

namespace {

namespace T = PropertyType;
namespace F = PropertyFlag;

// Vectors and quaternions closer than this in every component count as equal
// to the prototype's, so float noise does not make a copy write its values.
constexpr double kTolerance = 5e-8;

// A read of one object's elements, inside the reads of the objects around
// it. The objects whose properties the innermost read pass has dumped: a
// file with many elements an object lacks dumps the object once, not once
// for each; a whole game's dump for every unknown element buried the log.
struct ReadPass {
    const Object* object = nullptr;
    const ReadPass* outer = nullptr;
    Array<const Object*> dumped;
};
ReadPass* currentPass = nullptr;

bool IsIntegerType(int32_t type) {
    return type == T::kInteger || T::IsBit(type);
}

bool Close(float a, float b) {
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) < kTolerance;
}

// "Name[k]" or "Name{i}".
String Indexed(const String& name, char open, int32_t index, char close) {
    String text = name;
    text.AppendChar(open);
    text.Append(String::FromDecimal(index));
    text.AppendChar(close);
    return text;
}

void LogType(const char* what, const PropertyInfo* info) {
    Log() << "--DBG-- " << Log().IndentText() << what << (info ? info->name : String()) << " of type "
          << static_cast<int32_t>(info ? info->type : 0) << EndLine;
}

enum class Comparison { kEqual, kDifferent, kNotCompared };

Comparison Compare(const Property& mine, const Property& theirs) {
    bool equal = false;
    switch (mine.Type()) {
        case T::kReal:
            equal = mine.GetReal() == theirs.GetReal();
            break;
        case T::kAngle:
            equal = mine.GetAngle() == theirs.GetAngle();
            break;
        case T::kPackedColour:
            equal = mine.GetPacked() == theirs.GetPacked();
            break;
        case T::kIntPair:
        case T::kIntTriple: {
            const int32_t n = mine.Type() == T::kIntPair ? 2 : 3;
            int32_t a[3] = {0, 0, 0};
            int32_t b[3] = {0, 0, 0};
            mine.GetIntegers(a, n);
            theirs.GetIntegers(b, n);
            equal = a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
            break;
        }
        case T::kVector: {
            const Vector a = mine.GetVector();
            const Vector b = theirs.GetVector();
            equal = Close(a.x, b.x) && Close(a.y, b.y) && Close(a.z, b.z);
            break;
        }
        case T::kVector2: {
            const Vector2 a = mine.GetVector2();
            const Vector2 b = theirs.GetVector2();
            equal = Close(a.x, b.x) && Close(a.y, b.y);
            break;
        }
        case T::kQuaternion: {
            const Quaternion a = mine.GetQuaternion();
            const Quaternion b = theirs.GetQuaternion();
            equal = Close(a.x, b.x) && Close(a.y, b.y) && Close(a.z, b.z) && Close(a.w, b.w);
            break;
        }
        case T::kString:
        case T::kEnum:
            equal = mine.GetText().Equals(theirs.GetText());
            break;
        default:
            if (!IsIntegerType(mine.Type())) {
                return Comparison::kNotCompared;
            }
            equal = mine.GetInt() == theirs.GetInt();
            break;
    }
    return equal ? Comparison::kEqual : Comparison::kDifferent;
}

// The list's objects, read element by element (an accessor list's through
// the owner).
Array<Ref<Object>> ListObjects(const Property& list) {
    Array<Ref<Object>> objects;
    const int32_t count = list.Count();
    for (int32_t j = 0; j < count; ++j) {
        objects.Append(list.Child(j).GetObject());
    }
    return objects;
}

// The next object of the prototype's list from position on that is neither
// null nor transient, or null when the list is used up.
Object* NextPrototypeObject(const Property& list, int32_t count, int32_t& position) {
    while (position < count) {
        Object* object = list.Child(position++).GetObject();
        if (object && !object->IsTransient()) {
            return object;
        }
    }
    return nullptr;
}

// Writes only the elements that differ from the prototype's list, as
// "Name[k]", k counting the elements that are not transient.
void WriteListAgainst(const Property& list, const Property& prototype, ObjectStream* stream) {
    const PropertyInfo* info = list.info;
    const int32_t count = list.Count();
    if (count == 1 && !list.Child(0).GetObject()) {
        return;
    }
    const int32_t prototypeCount = prototype.Count();
    int32_t position = 0;
    int32_t k = 0;
    for (int32_t j = 0; j < count; ++j) {
        Object* object = list.Child(j).GetObject();
        if (object && object->IsTransient()) {
            continue;
        }
        Object* theirs = NextPrototypeObject(prototype, prototypeCount, position);
        if (object != theirs) {
            stream->WriteObjectProperty(Indexed(info->name, '[', k, ']'), object, info->flags, theirs);
        }
        ++k;
    }
}

// The values of an array's elements, each read through its element handle.
template <class V, class Get>
Array<V> Gather(const Property& handle, Get get) {
    Array<V> values;
    const int32_t count = handle.Count();
    for (int32_t j = 0; j < count; ++j) {
        values.Append(get(handle.Child(j)));
    }
    return values;
}

// An array whose elements are reached one by one through their handles:
// its values are gathered into a temporary array of the stream's form.
bool WriteElementwise(const Property& handle, ObjectStream* stream) {
    const PropertyInfo* info = handle.info;
    const String& name = info->name;
    switch (info->type) {
        case T::kArray + T::kInteger:
            stream->Write(name, Gather<int32_t>(handle, [](const Property& e) { return e.GetInt(); }));
            return true;
        case T::kArray + T::kReal:
            stream->Write(name, Gather<float>(handle, [](const Property& e) { return e.GetReal(); }));
            return true;
        case T::kArray + T::kVector:
            stream->Write(name, Gather<Vector>(handle, [](const Property& e) { return e.GetVector(); }));
            return true;
        case T::kArray + T::kString:
            stream->Write(name, Gather<String>(handle, [](const Property& e) { return e.GetText(); }));
            return true;
        case T::kPropertyRefArray:
            stream->Write(name, Gather<Property>(handle, [](const Property& e) { return e.GetPropertyRef(); }));
            return true;
        case T::kBitArray: {
            const int32_t count = handle.Count();
            BitField bits(count > 0 ? count : 0);
            bits.ClearAll();
            for (int32_t j = 0; j < count; ++j) {
                bits.Put(j, handle.Child(j).GetInt() != 0);
            }
            stream->WriteBitField(name, bits);
            return true;
        }
        default:
            return false;
    }
}

// A stored array, handed to the stream as one block.
bool WriteStored(const Property& handle, ObjectStream* stream) {
    const PropertyInfo* info = handle.info;
    const String& name = info->name;
    const void* field = reinterpret_cast<const void*>(handle.location);
    if (!field) {
        return false;
    }
    switch (info->type) {
        case T::kArray + T::kInteger:
            stream->Write(name, *static_cast<const Array<int32_t>*>(field));
            return true;
        case T::kArray + T::kReal:
            stream->Write(name, *static_cast<const Array<float>*>(field));
            return true;
        case T::kArray + T::kVector:
            stream->Write(name, *static_cast<const Array<Vector>*>(field));
            return true;
        case T::kArray + T::kString:
            stream->Write(name, *static_cast<const Array<String>*>(field));
            return true;
        case T::kPropertyRefArray:
            stream->Write(name, *static_cast<const Array<Property>*>(field));
            return true;
        case T::kBitArray:
            stream->WriteBitField(name, *static_cast<const BitField*>(field));
            return true;
        default:
            return false;
    }
}

// The value by its type; false for a type that has no writer. A forced value
// is written even where it is the empty one of its type (0, no text, the
// unturned rotation): written against a prototype, it differs from the
// prototype's, which a reader would take in its place.
bool WriteValue(const Property& handle, ObjectStream* stream, bool force) {
    const PropertyInfo* info = handle.info;
    const String& name = info->name;
    const int32_t type = info->type;
    if (IsIntegerType(type)) {
        stream->WriteInteger(name, handle.GetInt(), force);
        return true;
    }
    switch (type) {
        case T::kReal:
        case T::kAngle:
            // Angles in degrees.
            stream->WriteReal(name, handle.GetReal(), force);
            return true;
        case T::kIntPair: {
            int32_t v[2] = {0, 0};
            handle.GetIntegers(v, 2);
            stream->WriteIntegerPair(name, v[0], v[1], force);
            return true;
        }
        case T::kIntTriple: {
            int32_t v[3] = {0, 0, 0};
            handle.GetIntegers(v, 3);
            stream->WriteIntegerTriple(name, v[0], v[1], v[2], force);
            return true;
        }
        case T::kVector:
            stream->WriteVector(name, handle.GetVector(), force);
            return true;
        case T::kVector2:
            stream->WriteVector2(name, handle.GetVector2(), force);
            return true;
        case T::kQuaternion:
            stream->WriteRotation(name, handle.GetQuaternion(), force);
            return true;
        case T::kString:
            stream->WriteString(name, handle.GetText(), force);
            return true;
        case T::kEnum:
            // The first enumerator is the default; a changed value is written
            // even when it is that one.
            if (force || handle.GetInt() != 0) {
                stream->WriteString(name, handle.GetText());
            }
            return true;
        case T::kPackedColour:
            stream->WriteColour(name, handle.GetPacked(), force);
            return true;
        case T::kColour: {
            Colour colour = {0.0f, 0.0f, 0.0f, 0.0f};
            handle.GetColour(colour);
            stream->WriteQuaternion(name, Quaternion{colour.r, colour.g, colour.b, colour.a}, force);
            return true;
        }
        case T::kMethod:
            // Only its connections.
            return true;
        case T::kObject:
            stream->WriteObjectProperty(name, handle.GetObject(), info->flags, nullptr);
            return true;
        case T::kObjectList:
            if (info->flags & F::kElementwise) {
                stream->WriteObjectList(name, ListObjects(handle), info->flags);
            } else if (handle.location) {
                stream->WriteObjectList(name, *reinterpret_cast<const Array<Ref<Object>>*>(handle.location),
                                        info->flags);
            }
            return true;
        default:
            return (info->flags & F::kElementwise) ? WriteElementwise(handle, stream) : WriteStored(handle, stream);
    }
}

// The connections on an array's element description that leave an element
// of this object's array.
void WriteElementConnections(const Property& handle, const PropertyInfo* elements, ObjectStream* stream) {
    for (const Connection* c = elements->connections; c; c = c->NextOn(elements)) {
        if (c->sourceObject == handle.object && elements->SameAs(c->sourceInfo)) {
            stream->WriteConnection(c);
        }
    }
}

// The connections that leave the property, "Name{i}" for one whose
// prototype counterpart goes to a method: its target is written relative to
// the prototype's target.
void WriteConnections(const Property& handle, const PropertyInfo* list, ObjectStream* stream,
                      const Property* prototype) {
    const PropertyInfo* prototypeList = prototype ? prototype->CurrentInfo() : nullptr;
    const Connection* theirs = prototypeList ? prototypeList->connections : nullptr;
    int32_t i = 0;
    for (const Connection* c = list->connections; c;
         c = c->NextOn(list), theirs = theirs ? theirs->NextOn(prototypeList) : nullptr) {
        if (!c->IsFrom(handle)) {
            continue;
        }
        Object* target = c->targetObject;
        Object* prototypeTarget = theirs ? theirs->targetObject : nullptr;
        const bool toMethod = theirs && theirs->targetInfo && theirs->targetInfo->type == T::kMethod;
        if (toMethod && target && prototypeTarget && prototypeTarget->IsA(target->GetClass())) {
            stream->WriteObjectProperty(Indexed(handle.info->name, '{', i, '}'), target, handle.info->flags,
                                        prototypeTarget);
        } else {
            stream->WriteConnection(c);
        }
        ++i;
    }
}

// Reads the element into a temporary array, sets the array's count, and
// stores each value through its element handle.
template <class V, class Read, class Store>
void ReadElements(const Property& handle, Read read, Store store) {
    Array<V> values;
    read(values);
    handle.Resize(values.Count());
    for (int32_t j = 0; j < values.Count(); ++j) {
        store(handle.Child(j), values[j]);
    }
}

// Reads an array element: elementwise arrays through a temporary array and
// their element handles, stored arrays in place.
bool ReadArray(const Property& handle, ObjectStream* stream) {
    const PropertyInfo* info = handle.info;
    const int32_t type = info->type;
    if (!(info->flags & F::kElementwise)) {
        void* field = reinterpret_cast<void*>(handle.location);
        if (!field) {
            return false;
        }
        switch (type) {
            case T::kArray + T::kInteger:
                stream->Read(*static_cast<Array<int32_t>*>(field));
                break;
            case T::kArray + T::kReal:
                stream->Read(*static_cast<Array<float>*>(field));
                break;
            case T::kArray + T::kVector:
                stream->ReadVectorArray(*static_cast<Array<Vector>*>(field));
                break;
            case T::kArray + T::kString:
                stream->ReadStringArray(*static_cast<Array<String>*>(field));
                break;
            case T::kPropertyRefArray:
                stream->Read(*static_cast<Array<Property>*>(field));
                break;
            case T::kBitArray:
                stream->Read(*static_cast<BitField*>(field));
                break;
            default:
                return false;
        }
        handle.Propagate(0);
        return true;
    }
    switch (type) {
        case T::kArray + T::kInteger:
            ReadElements<int32_t>(
                handle, [&](Array<int32_t>& v) { stream->Read(v); },
                [](const Property& e, const int32_t& x) { e.SetInt(x); });
            return true;
        case T::kArray + T::kReal:
            ReadElements<float>(
                handle, [&](Array<float>& v) { stream->Read(v); },
                [](const Property& e, const float& x) { e.SetReal(x); });
            return true;
        case T::kArray + T::kVector:
            ReadElements<Vector>(
                handle, [&](Array<Vector>& v) { stream->ReadVectorArray(v); },
                [](const Property& e, const Vector& x) { e.SetVector(x); });
            return true;
        case T::kArray + T::kString:
            ReadElements<String>(
                handle, [&](Array<String>& v) { stream->ReadStringArray(v); },
                [](const Property& e, const String& x) { e.SetText(x); });
            return true;
        case T::kPropertyRefArray:
            ReadElements<Property>(
                handle, [&](Array<Property>& v) { stream->Read(v); },
                [](const Property& e, const Property& x) { e.Store(&x, static_cast<int32_t>(sizeof(Property))); });
            return true;
        case T::kBitArray: {
            BitField bits;
            stream->Read(bits);
            handle.Resize(bits.Size());
            for (int32_t j = 0; j < bits.Size(); ++j) {
                handle.Child(j).SetInt(bits.Get(j) ? 1 : 0);
            }
            return true;
        }
        default:
            return false;
    }
}

// A placement read from a file that is not finite would reach every matrix
// computed from it: the value is refused and the property keeps its own.
bool FiniteRead(const float* values, int32_t n, const Property& handle) {
    if (ObjectStream::AllFinite(values, n)) {
        return true;
    }
    Log() << "**ERR** " << "Object::Read skipping " << handle.Path() << ": its value is not finite" << EndLine;
    return false;
}

// The element into the property by the property's type; false for a type
// that has no reader.
bool ReadValue(const Property& handle, ObjectStream* stream) {
    const int32_t type = handle.info->type;
    if (IsIntegerType(type)) {
        handle.SetInt(stream->ReadInteger());
        return true;
    }
    if (T::IsObjectRef(type)) {
        // The stream stores the object, or queues a forward reference.
        stream->ReadObject(handle);
        return true;
    }
    switch (type) {
        case T::kReal:
        case T::kAngle:
            handle.SetReal(stream->ReadReal());
            return true;
        case T::kIntPair:
        case T::kIntTriple: {
            int32_t v[3] = {0, 0, 0};
            if (type == T::kIntPair) {
                stream->ReadIntegerPair(v);
            } else {
                stream->ReadIntegerTriple(v);
            }
            handle.Store(v, type == T::kIntPair ? 8 : 12);
            return true;
        }
        case T::kVector: {
            Vector v = {0.0f, 0.0f, 0.0f};
            stream->Read(v);
            if (!FiniteRead(&v.x, 3, handle)) {
                return true;
            }
            handle.SetVector(v);
            return true;
        }
        case T::kVector2: {
            Vector2 v = {0.0f, 0.0f};
            stream->ReadVector2(v);
            handle.SetVector2(v);
            return true;
        }
        case T::kQuaternion: {
            Quaternion q = {0.0f, 0.0f, 0.0f, 1.0f};
            stream->Read(q);
            if (!FiniteRead(&q.x, 4, handle)) {
                return true;
            }
            handle.Store(&q, static_cast<int32_t>(sizeof(q)));
            return true;
        }
        case T::kColour: {
            Quaternion q = {0.0f, 0.0f, 0.0f, 1.0f};
            stream->Read(q);
            const Colour colour = {q.x, q.y, q.z, q.w};
            handle.Store(&colour, static_cast<int32_t>(sizeof(colour)));
            return true;
        }
        case T::kPackedColour: {
            const uint32_t packed = stream->ReadColour();
            handle.Store(&packed, static_cast<int32_t>(sizeof(packed)));
            return true;
        }
        case T::kString:
        case T::kEnum:
            handle.SetText(stream->ReadString());
            return true;
        default:
            return T::IsArray(type) && ReadArray(handle, stream);
    }
}

// Whether the name is a member's name alone, or a member's name and "[k]",
// and the handle it resolved to is that member, or element k of it: such a
// name resolves by the object's description alone, so the stream may
// remember where it led for the next object of the class.
bool IsMemberPath(const Property& whole, const String& name, const Property& handle, int32_t& member,
                  int32_t& element) {
    const char* text = name.Text();
    const int32_t length = name.Length();
    int32_t end = 0;
    while (end < length && text[end] != '.' && text[end] != '[' && text[end] != '{') {
        ++end;
    }
    element = -1;
    if (end < length) {
        if (text[end] != '[' || length - end < 3 || text[length - 1] != ']') {
            return false;
        }
        int64_t index = 0;
        for (int32_t i = end + 1; i < length - 1; ++i) {
            if (text[i] < '0' || text[i] > '9' || index > INT32_MAX / 10) {
                return false;
            }
            index = index * 10 + (text[i] - '0');
        }
        if (index > INT32_MAX) {
            return false;
        }
        element = static_cast<int32_t>(index);
    }
    // The member it names, by the handle: a member a class takes from its
    // base keeps its index there, and an element's description may belong
    // to the base's own member.
    const int32_t n = whole.info->children.Count();
    for (member = 0; member < n; ++member) {
        const Property named = element >= 0 ? whole.Child(member).Child(element) : whole.Child(member);
        if (named == handle) {
            return true;
        }
    }
    return false;
}

Property ResolveMember(const Property& whole, const String& name, ObjectStream* stream) {
    if (!whole.info) {
        return Property();
    }
    int32_t element = -1;
    const int32_t known = stream->KnownMember(whole.info, name, element);
    if (known >= 0) {
        const Property member = whole.Child(known);
        return element >= 0 ? member.Child(element) : member;
    }
    const Property handle = whole.Resolve(name);
    int32_t member = -1;
    if (handle.info && IsMemberPath(whole, name, handle, member, element)) {
        stream->RememberMember(whole.info, name, member, element);
    }
    return handle;
}

}  // namespace

void Object::Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) {
    if (!stream) {
        return;
    }
    if (!stream->IsWriting()) {
        // Objects read inside this pass have passes of their own.
        ReadPass* const outer = currentPass;
        ReadPass pass;
        pass.object = this;
        pass.outer = outer;
        currentPass = &pass;
        for (String name = stream->NextElement(); !name.IsEmpty(); name = stream->NextElement()) {
            Read(name, stream);
        }
        currentPass = outer;
        return;
    }
    PropertyInfo* info = description ? description : ClassDescription();
    const Property whole(this, info);
    const int32_t n = info->children.Count();
    // The prototype is read through this object's descriptions: it must be of
    // this class or derive from it.
    if (prototype && prototype->IsA(GetClass())) {
        if (prototype == this) {
            return;
        }
        const Property theirs(prototype, prototype->classWord ? prototype->classWord : info);
        for (int32_t i = 0; i < n; ++i) {
            const Property prototypeMember = theirs.Child(i);
            Write(whole.Child(i), stream, &prototypeMember);
        }
        return;
    }
    for (int32_t i = 0; i < n; ++i) {
        Write(whole.Child(i), stream, nullptr);
    }
}

bool Object::IsBeingRead() const {
    for (const ReadPass* pass = currentPass; pass; pass = pass->outer) {
        if (pass->object == this) {
            return true;
        }
    }
    return false;
}

void Object::Write(const Property& handle, ObjectStream* stream, const Property* prototype) {
    const PropertyInfo* info = handle.info;
    if (!info) {
        LogType("Not writing attribute ", nullptr);
        return;
    }
    if (!stream) {
        return;
    }
    const uint32_t flags = info->flags;
    const bool skipValue = (flags & F::kTransient) || ((flags & F::kNoSnapshot) && stream->IsSnapshot());
    const PropertyInfo* list = handle.CurrentInfo();
    const PropertyInfo* elements = info->IsArray() && list ? list->Element() : nullptr;
    const bool connected = (list && list->connections) || (elements && elements->connections);
    if (!skipValue) {
        bool force = (flags & F::kWriteZero) != 0;
        if (prototype && prototype->info && !connected) {
            if (T::IsSingleObject(info->type)) {
                Object* mine = handle.GetObject();
                Object* theirs = prototype->GetObject();
                if (mine != theirs) {
                    stream->WriteObjectProperty(info->name, mine, flags, theirs);
                }
                return;
            }
            if (info->type == T::kObjectList) {
                WriteListAgainst(handle, *prototype, stream);
                return;
            }
            const Comparison comparison = Compare(handle, *prototype);
            if (comparison == Comparison::kEqual) {
                return;
            }
            force = force || comparison == Comparison::kDifferent;
        }
        if (!WriteValue(handle, stream, force)) {
            LogType("Not writing attribute ", info);
        }
    }
    // Connections are written also for values that are not.
    if (elements && elements->connections) {
        WriteElementConnections(handle, elements, stream);
    }
    if (list && list->connections) {
        WriteConnections(handle, list, stream, prototype);
    }
}

void Object::Read(const String& name, ObjectStream* stream) {
    if (!stream) {
        return;
    }
    const Property whole = Property::ForObject(this);
    Property handle = ResolveMember(whole, name, stream);
    if (handle.info) {
        if (!ReadValue(handle, stream)) {
            LogType("Not reading attribute ", handle.info);
            stream->SkipElement();
        }
        return;
    }
    // Step by step as far as the path resolves: a step through an object
    // reference hands the rest of the name to the object it holds.
    Property last = whole;
    int32_t position = 0;
    for (;;) {
        int32_t next = position;
        const Property step = last.ResolveStep(name, next);
        if (!step.info || (next == position && step == last)) {
            break;
        }
        last = step;
        position = next;
    }
    if (last.object && last.object != this) {
        KeepAlive held(last.object);
        last.object->Read(name.SubString(position, -1), stream);
        return;
    }
    ReadUnknownElement(name, stream);
}

void Object::ReadUnknownElement(const String& name, ObjectStream* stream) {
    Log() << "--DBG-- " << Log().IndentText() << "Object::Read Unable to resolve Property " << name << " on Class "
          << GetClass()->name << EndLine;
    if (!currentPass || currentPass->dumped.Find(this) < 0) {
        DumpObject(this);
        if (currentPass) {
            currentPass->dumped.Append(this);
        }
    }
    stream->SkipElement();
}
