// The instructions on property handles, and the properties a script declares
// on its machine.
#include <cstring>

#include "core/FloatBits.h"
#include "core/Colour.h"
#include "core/Console.h"
#include "object/Property.h"
#include "scene/Message.h"
#include "scene/Node.h"
#include "script/ScriptTypes.h"
#include "script/ScriptValues.h"
#include "script/VirtualMachine.h"

namespace {

// Sent to a machine after a write to a property it serves itself, so that its script hears of the
// change.
constexpr int32_t kSetEvent = 24;

// The machine's array type that shares an engine array's buffer: the
// elements must lie alike.
int32_t SharedArrayType(int32_t propertyType) {
    // The array bit is taken off, so the cases name the kind of one element. Kinds not listed give
    // 0, and callers then convert the array or fall back to text.
    switch (propertyType & ~PropertyType::kArray) {
    case PropertyType::kInteger:
        return ScriptType::kIntArray;
    case PropertyType::kReal:
        return ScriptType::kRealArray;
    case PropertyType::kVector:
        return ScriptType::kPositionArray;
    case PropertyType::kQuaternion:
        return ScriptType::kOrientationArray;
    default:
        return 0;
    }
}

// Where an engine array property keeps its buffer pointer, or null when the
// owner serves it.
void* ArrayAddress(const Property& p) {
    if (!p.info || !p.info->IsArray() || p.IsElement() || p.HasFlag(PropertyFlag::kGetter | PropertyFlag::kSetter)) {
        return nullptr;
    }
    return p.ValueAddress(false);
}

// The machine that declared the whole array property the handle names, or
// null.
VirtualMachine* DeclaringMachine(const Property& p) {
    if (!p.info || !p.info->IsArray() || p.IsElement()) {
        return nullptr;
    }
    VirtualMachine* machine = ObjectCast<VirtualMachine>(p.object);
    return machine && machine->IsDeclaredArray(p.info) ? machine : nullptr;
}

// Bytes of a declared property's storage on the stack.
int32_t DeclaredSize(int32_t type) {
    // Counts what the value takes on the machine's stack. A string, object or array is a single
    // handle there, so it falls under the default of one word.
    switch (type) {
    case PropertyType::kMatrix:
        return 64;
    case PropertyType::kQuaternion:
    case PropertyType::kColour:
        return 16;
    case PropertyType::kVector:
    case PropertyType::kIntTriple:
        return 12;
    case PropertyType::kVector2:
    case PropertyType::kIntPair:
        return 8;
    default:
        return 4;
    }
}

}  // namespace

// Rebuilds a property from its three stack words: the object, the description and a third that
// depends on the kind. For an indirect property the third word is the location itself; otherwise
// it is an offset, so 32 means 32 bytes into the object. If the object or description is gone, out
// is empty, which callers can test by its info.
bool VirtualMachine::ReadProperty(const uint32_t* words, Property& out) {
    Object* object = ScriptHandles::GetObject(words[0]);
    PropertyInfo* info = object ? ScriptHandles::GetDescription(words[1]) : nullptr;
    if (!info) {
        out = Property();
        return false;
    }
    const int32_t third = static_cast<int32_t>(words[2]);
    out = Property(object, info,
                   (info->flags & PropertyFlag::kIndirect) ? third : reinterpret_cast<intptr_t>(object) + third);
    return true;
}

// The reverse of ReadProperty. The words are zeroed first, so each early return leaves a handle
// that reads back as empty.
void VirtualMachine::WriteProperty(uint32_t* words, const Property& handle) {
    words[0] = words[1] = words[2] = 0;
    if (!handle.object || !handle.info) {
        return;
    }
    const intptr_t third = (handle.info->flags & PropertyFlag::kIndirect)
                               ? handle.location
                               : handle.location - reinterpret_cast<intptr_t>(handle.object);
    // The third word has only 32 bits. A location that doesn't fit gives an empty handle rather
    // than a cut-off one.
    if (third < INT32_MIN || third > INT32_MAX) {
        return;
    }
    words[0] = ScriptHandles::OfObject(handle.object);
    words[1] = ScriptHandles::OfDescription(handle.info);
    words[2] = static_cast<uint32_t>(third);
}

// Works in three stages: the first switch pops the property handle or finishes the instructions
// that take none, the second answers the reads, and the last does the writes, whose value lies
// under the handle.
int32_t VirtualMachine::PropertyOp(uint32_t op) {
    const int32_t at = ip;
    Property p;
    switch (op) {
    case Op::kPropertyToObject:
    case Op::kPropertyToString:
    case Op::kPropertyToVector:
    case Op::kPropertyToReal:
    case Op::kPropertyToInt:
    case Op::kPropertyCount:
    case Op::kSetPropertyObject:
    case Op::kSetPropertyString:
    case Op::kSetPropertyReal:
    case Op::kSetPropertyInt:
    case Op::kSetPropertyVector:
    case Op::kSetPropertyQuaternion:
    case Op::kAssignProperty:
        if (!Need(3)) {
            return 1;
        }
        top -= 3;
        // The result can be ignored: a dead handle leaves p empty, and the stages below still pop
        // and push as usual, so the stack stays in step with the code.
        ReadProperty(&stack[top], p);
        break;
    case Op::kDeclareProperty:
        return DeclareProperty();
    case Op::kNotifyProperty: {
        ip = at + 4;
        const int32_t k = static_cast<int32_t>(Operand(at));
        if (k < 0 || k >= declared.Count()) {
            Terminate("Script property index " + String::FromInteger(k, 10) + " out of range " +
                      String::FromInteger(declared.Count(), 10));
            return 1;
        }
        // The index is the property's place in the order of declaration.
        PropertyInfo* info = declared[k];
        if (!(info->flags & PropertyFlag::kNotify)) {
            // Served properties hear no write of their own: raise Set here.
            Message set(kSetEvent, this, this);
            Receive(&set);
        }
        // An array is announced through the description of its element. The handler run above may
        // have ended the machine, which the return below finds out from ip.
        Property::ForInfo(this, info->IsArray() ? info->Element() : info).Propagate(0);
        return ip < 0 ? 1 : 0;
    }
    case Op::kResolveProperty:
        return ResolveProperty(at);
    default:
        return 0;
    }
    const int32_t type = p.Type();
    switch (op) {
    case Op::kPropertyToObject: {
        Object* object = PropertyType::IsSingleObject(type) ? p.GetObject() : nullptr;
        PushObject(object);
        return 0;
    }
    case Op::kPropertyToString: {
        // Reading a method calls it, and a null stands in for its value. The call may end this
        // machine, so ip is tested afterwards.
        if (type == PropertyType::kMethod) {
            p.Invoke(0);
            Push(0, 0);
            return ip < 0 ? 1 : 0;
        }
        // An array declared by a script already is a machine value, so its word is pushed as it
        // stands with one more reference.
        if (const VirtualMachine* owner = DeclaringMachine(p)) {
            uint8_t tag = 0;
            const uint32_t word = owner->DeclaredArray(p.info, tag);
            ScriptHandles::AddRef(word);
            Push(word, tag);
            return 0;
        }
        if (void* address = ArrayAddress(p)) {
            ByteBuffer* engine = *static_cast<ByteBuffer**>(address);
            ByteBuffer* buffer = nullptr;
            uint8_t tag = 0;
            // Lists of objects and strings are stored differently in the engine, so the script
            // gets a new buffer of handles. Arrays whose elements lie alike are passed on as the
            // engine's own buffer.
            if (type == PropertyType::kObjectList) {
                buffer = ScriptValues::HandlesFromObjects(engine);
                tag = ScriptType::kObjectArray;
            } else if (type == (PropertyType::kArray | PropertyType::kString)) {
                buffer = ScriptValues::HandlesFromStrings(engine);
                tag = ScriptType::kStringArray;
            } else if (const int32_t shared = SharedArrayType(type)) {
                buffer = engine;
                tag = static_cast<uint8_t>(shared);
            }
            if (tag) {
                // The pushed word needs a reference of its own, whether the buffer was just made
                // or is shared with the engine. A null buffer is pushed without a tag.
                if (buffer) {
                    buffer->AddRef();
                }
                Push(ScriptHandles::OfBuffer(buffer), buffer ? tag : 0);
                return 0;
            }
        }
        // Whatever has no array form above is read as text.
        PushString(p.GetText());
        return 0;
    }
    case Op::kPropertyToVector: {
        // Three words are pushed whatever the type, since the code that follows counts on them. A
        // property that isn't a vector reads as zeros.
        const Vector v = type == PropertyType::kVector ? p.GetVector() : Vector{0.0f, 0.0f, 0.0f};
        Push(BitsOfReal(v.x), 0);
        Push(BitsOfReal(v.y), 0);
        Push(BitsOfReal(v.z), 0);
        return 0;
    }
    case Op::kPropertyToReal: {
        // Angles are scaled from their stored units: 8192 reads as about 45. Types other than real
        // and angle are read as integers and converted.
        const float x = type == PropertyType::kReal    ? p.GetReal()
                        : type == PropertyType::kAngle ? static_cast<float>(p.GetAngle()) * 0.0054933317f
                                                       : static_cast<float>(p.GetInt());
        Push(BitsOfReal(x), 0);
        return 0;
    }
    case Op::kPropertyToInt:
        Push(static_cast<uint32_t>(p.GetInt()), 0);
        return 0;
    case Op::kPropertyCount:
        Push(static_cast<uint32_t>(p.info ? p.Count() : 0), 0);
        return 0;
    case Op::kAssignProperty: {
        if (!Need(3)) {
            return 1;
        }
        // The target handle was on top and is already popped, so this is the source. If either one
        // is dead, nothing is assigned, but both are off the stack.
        top -= 3;
        Property source;
        ReadProperty(&stack[top], source);
        if (p.info && source.info) {
            p.Assign(source);
        }
        return ip < 0 ? 1 : 0;
    }
    default:
        break;
    }
    // The writes: the value lies below the handle.
    const int32_t words = op == Op::kSetPropertyVector ? 3 : op == Op::kSetPropertyQuaternion ? 4 : 1;
    if (!Need(words)) {
        return 1;
    }
    top -= words;
    const uint32_t* v = &stack[top];
    const uint32_t w = v[0];
    const uint8_t tag = tags[top];
    switch (op) {
    case Op::kSetPropertyObject: {
        // The local reference is taken before the word's is released. Without it, an object held
        // only by the stack could go before the property gets it.
        const Ref<Object> object = ScriptHandles::GetObject(w);
        ReleaseValue(w, ScriptType::kObject);
        if (p.info) {
            p.SetObject(object);
        }
        break;
    }
    case Op::kSetPropertyString:
        SetPropertyString(p, w, tag);
        break;
    case Op::kSetPropertyVector:
        if (type == PropertyType::kVector) {
            p.SetVector(Vector{RealOfBits(v[0]), RealOfBits(v[1]), RealOfBits(v[2])});
        } else if (type == PropertyType::kVector2) {
            p.SetVector2(Vector2{RealOfBits(v[0]), RealOfBits(v[1])});
        }
        break;
    case Op::kSetPropertyReal: {
        const float r = RealOfBits(w);
        if (type == PropertyType::kReal) {
            p.SetReal(r);
        } else if (type == PropertyType::kAngle) {
            // Adding a half before the cut rounds to the nearest unit: 45 gives 8191.75, then
            // 8192.25, and 8192 is stored.
            const Angle a = static_cast<Angle>(static_cast<int32_t>(r * 182.0389f + 0.5f));
            p.Store(&a, sizeof(a));
        } else if (p.info) {
            p.SetInt(static_cast<int32_t>(r + 0.5f));
        }
        break;
    }
    case Op::kSetPropertyInt: {
        const int32_t i = static_cast<int32_t>(w);
        if (type == PropertyType::kPackedColour) {
            p.Store(&w, sizeof(w));
        } else if (type == PropertyType::kColour) {
            // Bits 16 to 23 give the first component, 8 to 15 the second, 0 to 7 the third and the
            // top byte the fourth, each scaled to 0..1. So 0xFF800000 becomes about 0.502, 0, 0
            // and 1.
            const Colour c{static_cast<float>((w >> 16) & 0xFF) / 255.0f, static_cast<float>((w >> 8) & 0xFF) / 255.0f,
                           static_cast<float>(w & 0xFF) / 255.0f, static_cast<float>(w >> 24) / 255.0f};
            p.Store(&c, sizeof(c));
        } else if (PropertyType::IsArray(type)) {
            // An integer written to a whole array sets its length.
            p.Resize(i);
        } else if (PropertyType::IsObjectRef(type) && i == 0) {
            // A script's null object may come as the integer 0, which clears the reference.
            p.SetObject(nullptr);
        } else if (p.info) {
            p.SetInt(i);
        }
        break;
    }
    case Op::kSetPropertyQuaternion:
        // Both types are four reals, so the words can be stored without conversion.
        if (type == PropertyType::kQuaternion || type == PropertyType::kColour) {
            p.Store(v, 16);
        }
        break;
    default:
        break;
    }
    return ip < 0 ? 1 : 0;
}

// Takes over the reference of the popped word: each way out either hands it on or releases it. A
// declared array goes to its machine, an engine array has its buffer replaced, and the rest is
// written as text.
void VirtualMachine::SetPropertyString(const Property& p, uint32_t word, uint8_t tag) {
    const int32_t type = p.Type();
    if (VirtualMachine* owner = DeclaringMachine(p)) {
        // The machine may be this one: Set may run a handler that reads it.
        const KeepAlive hold(owner);
        // Once stored, the word's reference belongs to the declaring machine. If the machine
        // refuses the value, it is released here and no one is told of a change.
        if (!owner->StoreDeclaredArray(p.info, word, tag)) {
            ReleaseValue(word, tag ? tag : ScriptType::kString);
            return;
        }
        // The owner hears Set first, and only then is the change passed on.
        Message set(kSetEvent, owner, owner);
        owner->Receive(&set);
        p.Propagate(0);
        return;
    }
    ByteBuffer* value = ScriptHandles::GetBuffer(word);
    if (void* address = ArrayAddress(p)) {
        ByteBuffer* converted = nullptr;
        bool known = true;
        if (type == PropertyType::kObjectList) {
            converted = ScriptValues::ObjectsFromHandles(value);
            ScriptValues::ReplaceArrayBuffer(address, converted, true);
        } else if (type == (PropertyType::kArray | PropertyType::kString)) {
            converted = ScriptValues::StringsFromHandles(value);
            ScriptValues::ReplaceArrayBuffer(address, converted, true);
        } else if (SharedArrayType(type)) {
            ScriptValues::ReplaceArrayBuffer(address, value, false);
        } else {
            // Arrays of other kinds have no buffer form here and go on to the text below.
            known = false;
        }
        if (known) {
            // Released only now, because the replacement above still read from the word's buffer.
            ReleaseValue(word, tag ? tag : ScriptType::kString);
            p.Propagate(0);
            return;
        }
    }
    // The text must be taken before the release, which may free the buffer.
    const String text = ScriptValues::StringOf(value);
    ReleaseValue(word, tag ? tag : ScriptType::kString);
    if (p.info) {
        p.SetText(text);
    }
}

// The name lies on top, the type under it and the initial value below both. Only the first two are
// popped: the value stays where it is and becomes the property's storage.
int32_t VirtualMachine::DeclareProperty() {
    if (!Need(3)) {
        return 1;
    }
    const String name = ScriptValues::TakeString(stack[--top]);
    tags[top] = 0;
    const int32_t type = static_cast<int32_t>(stack[--top]);
    const int32_t words = DeclaredSize(type) / 4;
    // The storage may not start at word 0. A matrix, for one, takes 64 bytes, so 16 words must lie
    // above that word.
    if (top - words < 1) {
        Terminate("Script stack underflow");
        return 1;
    }
    // Values that are handles here are served through GetProperty and
    // SetProperty; arrays element by element, as accessor arrays are.
    const bool array = PropertyType::IsArray(type);
    const bool served = array || type == PropertyType::kString || type == PropertyType::kObject;
    uint32_t propertyFlags = served ? PropertyFlag::kGetter | PropertyFlag::kSetter | PropertyFlag::kOwnCopy
                                    : PropertyFlag::kNotify | PropertyFlag::kOwnCopy;
    if (array) {
        propertyFlags |= PropertyFlag::kElementwise;
    }
    // The offset runs from the machine's Object part to the stack word, so the usual sum of object
    // and offset reaches the value. The cast matters, because handles are built from Object
    // pointers as well.
    const intptr_t offset =
        reinterpret_cast<const char*>(&stack[top - words]) - reinterpret_cast<const char*>(static_cast<Object*>(this));
    PropertyInfo* info = new PropertyInfo(name, type, propertyFlags, offset, UnshareClass(),
                                          PropertyType::IsObjectRef(type) ? Object::StaticClass() : nullptr);
    // The place in this list is the index that the notify instruction carries, so the order of
    // declarations must not change.
    declared.Append(info);
    return 0;
}

// A lookup keeps, after its count, what it found last for one name: the
// description of the object's class, the name's handle (one of the code's
// literals, whose text stays), the property found, and where it stood
// among the description's properties with their count then. Scripts on
// game objects read and write their nodes' properties at every event, so
// most lookups find these again. Descriptions tell no one when they go, so
// the handles are only compared, never followed: the property is taken from
// the object's own description, where it must still stand, named so.
namespace LookupCache {
// These are byte distances from the instruction's count operand, which fills the first four bytes.
constexpr int32_t kDescription = 4;
constexpr int32_t kName = 8;
constexpr int32_t kFound = 12;
constexpr int32_t kPlace = 16;  // index << 16 | count
// The count is kept in 16 bits. An index is always below its count, so it fits the upper half.
constexpr int32_t kLimit = 0xFFFF;
}  // namespace LookupCache

namespace {

// Whether the property is named by the literal, as a search compares names.
bool Named(const PropertyInfo* info, const ByteBuffer* literal) {
    const String& name = info->name;
    const int32_t n = literal->Length();
    // The exact comparison comes first because it is cheap and settles names spelled alike. Only
    // otherwise is case ignored.
    if (name.Length() == n && std::memcmp(name.Text(), literal->Data(), static_cast<size_t>(n)) == 0) {
        return true;
    }
    return name.EqualsNoCase(String::WrapData(reinterpret_cast<const char*>(literal->Data()), n));
}

}  // namespace

// Answers a lookup of one name from the cache. Nothing is popped or released until every check has
// passed, so a miss leaves the stack as it was for the full search.
bool VirtualMachine::CachedLookup(int32_t at) {
    const uint32_t o = stack[top - 1];
    const uint32_t name = stack[top - 2];
    Object* object = ScriptHandles::GetObject(o);
    // Two words go and three come, so one more must fit. Failing that is only a miss here; the
    // full search then deals with the lack of room.
    if (!object || !name || Operand(at + LookupCache::kName) != name || top + 1 > kStackWords) {
        return false;
    }
    PropertyInfo* description = object->ClassDescription();
    const uint32_t place = Operand(at + LookupCache::kPlace);
    // Index 3 among 10 properties is kept as 3 << 16 | 10, or 196618.
    const int32_t index = static_cast<int32_t>(place >> 16);
    const int32_t count = description->children.Count();
    // If a property was added or removed since, the count differs and the entry is passed over.
    // The index must be checked here, before it is used to reach a child below.
    if (ScriptHandles::Get(Operand(at + LookupCache::kDescription), HandleKind::kDescription) != description ||
        count != static_cast<int32_t>(place & LookupCache::kLimit) || index >= count) {
        return false;
    }
    const uint32_t found = Operand(at + LookupCache::kFound);
    PropertyInfo* info = description->children[index];
    const ByteBuffer* literal = ScriptHandles::GetBuffer(name);
    // The property at that place must still be the one found before and still bear the name. A
    // reused handle or a changed list thus ends in a miss.
    if (ScriptHandles::Get(found, HandleKind::kDescription) != info || !literal || !Named(info, literal)) {
        return false;
    }
    const uint8_t oTag = tags[top - 1];
    top -= 2;
    tags[top] = tags[top + 1] = 0;
    ScriptHandles::Release(name);
    // The stack's reference is the object's last one and is about to be released, while the new
    // handle holds none. The object is therefore parked until the script releases its kept
    // objects.
    if (object->GetRefCount() == 1 && oTag) {
        keptObjects.Append(Ref<Object>(object));
    }
    stack[top] = o;
    stack[top + 1] = found;
    // The plain offset will do, because CacheLookup keeps only properties that lie at their own
    // offset and aren't indirect. The three words are the same as WriteProperty would make.
    stack[top + 2] = static_cast<uint32_t>(info->offset);
    top += 3;
    // Released last, after the object has been kept if it needed to be.
    ReleaseValue(o, oTag);
    return true;
}

void VirtualMachine::CacheLookup(int32_t at, uint32_t name, Object* object, const Property& handle) {
    PropertyInfo* description = object->ClassDescription();
    const int32_t count = description->children.Count();
    // An empty handle, or a property that isn't among the class's own, gives -1 and is not kept.
    const int32_t index = handle.info ? description->children.Find(handle.info) : -1;
    // Only a property of the description's own, lying at its offset in the
    // object, is kept: the handle is then the object, the property and that
    // offset.
    if (index < 0 || count > LookupCache::kLimit || !code->HoldsLiteral(ScriptHandles::GetBuffer(name)) ||
        handle.object != object || (handle.info->flags & PropertyFlag::kIndirect) ||
        handle.location != reinterpret_cast<intptr_t>(object) + handle.info->offset ||
        at + LookupCache::kPlace + 4 > code->CodeSize()) {
        return;
    }
    // The cache lies in the code itself, in words set aside behind this instruction's operand, so
    // each lookup in the script has its own. A new result overwrites the last.
    code->PutWord(at + LookupCache::kDescription, ScriptHandles::OfDescription(description));
    code->PutWord(at + LookupCache::kName, name);
    code->PutWord(at + LookupCache::kFound, ScriptHandles::OfDescription(handle.info));
    code->PutWord(at + LookupCache::kPlace, static_cast<uint32_t>(index) << 16 | static_cast<uint32_t>(count));
}

int32_t VirtualMachine::ResolveProperty(int32_t at) {
    // Skips the count and the cache words behind it, whether or not they get used.
    ip = at + 4 + 4 * VMCode::kLookupCacheWords;
    const int32_t n = static_cast<int32_t>(Operand(at));
    if (n < 0 || !Need(n + 1)) {
        // Need ends the machine itself when it fails, leaving ip negative. Only a negative count
        // has to be faulted here.
        if (ip >= 0) {
            Terminate("Script stack underflow");
        }
        return 1;
    }
    // Only lookups of a single name use the cache, and only if all its words lie inside the code.
    const bool single = n == 1 && at + LookupCache::kPlace + 4 <= code->CodeSize();
    if (single && CachedLookup(at)) {
        return 0;
    }
    // Kept because taking the name as a string gives up its word, while the cache needs the handle
    // to compare later.
    const uint32_t firstName = stack[top - 2];
    const uint32_t o = stack[--top];
    const uint8_t oTag = tags[top];
    Object* object = ScriptHandles::GetObject(o);
    Property handle;
    if (object) {
        handle = Property::ForObject(object);
    }
    int32_t used = 0;
    // The object was pushed last, so the names come off in the order of the path: for a.b, first
    // a, then b within what a gave. With a null object they are still popped, which keeps the
    // stack balanced, and the result is an empty handle.
    while (used < n) {
        const String name = ScriptValues::TakeString(stack[--top]);
        ++used;
        if (!object) {
            continue;
        }
        const Property next = handle.Find(name);
        if (next.IsEmpty()) {
            String path = name;
            // The remaining names are popped even though the search has failed. They complete the
            // path for the log and leave the stack as a successful lookup would.
            for (; used < n; ++used) {
                path += ".";
                path += ScriptValues::TakeString(stack[--top]);
            }
            String where = object->GetClass()->name;
            where += "::";
            if (object->IsA(Node::StaticClass())) {
                where += object->GetName();
            }
            Log() << "Unable to resolve property " << path << " in " << where << EndLine;
            handle = next;
            break;
        }
        handle = next;
    }
    // The handle is looked up again because its reference was given up above. CacheLookup then
    // accepts it only if it is one of the code's literals.
    if (single && object && ScriptHandles::GetBuffer(firstName)) {
        CacheLookup(at, firstName, object, handle);
    }
    // The same rule as in CachedLookup: an object about to lose its last reference is kept, since
    // the handle pushed below doesn't hold it.
    if (object && object->GetRefCount() == 1 && oTag) {
        keptObjects.Append(Ref<Object>(object));
    }
    ReleaseValue(o, oTag);
    if (!Room(3)) {
        return 1;
    }
    WriteProperty(&stack[top], handle);
    // The words are left without tags, so popping a property handle releases nothing.
    tags[top] = tags[top + 1] = tags[top + 2] = 0;
    top += 3;
    return 0;
}
