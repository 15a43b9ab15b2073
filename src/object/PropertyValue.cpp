// Typed reads and writes through a property handle, with the system's
// conversions between value types. Every write ends with Propagate.
#include <cmath>
#include <climits>

#include "core/FloatBits.h"
#include "core/Angle.h"
#include "core/BitField.h"
#include "core/Console.h"
#include "core/Matrix.h"
#include "object/Connection.h"
#include "object/Object.h"
#include "object/Property.h"

namespace {

// Stays null until SetObjectPathFinder is called; until then SetText finds no object for a path
// and leaves an object reference as it is.
ObjectPathFinder pathFinder = nullptr;

// Truncates toward zero; values beyond the int range saturate, NaN gives 0.
int32_t TruncateToInt(float x) {
    // NaN has to be caught first: it fails both range comparisons below and would reach the cast,
    // which is undefined for it.
    if (std::isnan(x)) {
        return 0;
    }
    // As a float this constant is 2147483648, the first value an int32_t cannot hold, so the test
    // uses >=. The next float below it, 2147483520, still converts normally.
    if (x >= 2147483647.0f) {
        return INT32_MAX;
    }
    if (x <= -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(x);
}

// An accessor returns a real as its bit pattern in the low 32 bits of the word. 0x3F800000
// therefore means 1.0, and a numeric cast would give 1065353216 instead.
float FloatFromWord(intptr_t word) {
    return RealOfBits(static_cast<uint32_t>(word));
}

// Assign uses this to choose how an angle is filled: these source types go through GetReal, the
// rest go through SetText.
bool IsNumeric(int32_t type) {
    return type == PropertyType::kInteger || type == PropertyType::kReal || type == PropertyType::kAngle ||
           type == PropertyType::kEnum || PropertyType::IsBit(type);
}

// The bit array an element of a bit-array property belongs to.
BitField* BitsOf(const Property& handle) {
    // The result can be null, so GetInt and SetInt test it before they pick the bit with
    // ElementIndex.
    return static_cast<BitField*>(handle.ValueAddress(false));
}

Colour ColourFromPacked(uint32_t packed) {
    return ColourFromArgb(packed);
}

}  // namespace

void SetObjectPathFinder(ObjectPathFinder finder) {
    pathFinder = finder;
}

namespace {

// A value larger than a word, from the owner's GetProperty, which fills the
// buffer that the word points to.
bool ReadFromAccessor(const Property& handle, void* buffer) {
    // Without an owner the buffer is left untouched, so a default that the caller put there
    // survives.
    if (!handle.object) {
        return false;
    }
    // The word carries the buffer's address into GetProperty. The call's return value is ignored,
    // because the accessor delivers the value by writing through that address.
    intptr_t word = reinterpret_cast<intptr_t>(buffer);
    handle.object->GetProperty(handle, &word);
    return true;
}

// The value of a plain (trivially copied) type, from the accessor or from
// storage; false when there is none.
template <class T>
bool ReadPlain(const Property& handle, T& out) {
    // The getter takes precedence over storage. When this returns false, out has not been touched;
    // true from the accessor path only means that the accessor was called.
    if (handle.HasFlag(PropertyFlag::kGetter)) {
        return ReadFromAccessor(handle, &out);
    }
    const void* address = handle.ValueAddress(true);
    if (!address) {
        return false;
    }
    std::memcpy(&out, address, sizeof(T));
    return true;
}

// A one-word value: the accessor's word, or the stored value widened.
template <class T>
intptr_t ReadWord(const Property& handle) {
    // T decides how a stored value widens: int16_t turns the bytes 0xC000 into -16384, while
    // uint32_t is not sign-extended when the word has 64 bits. T must also match the stored size,
    // because exactly sizeof(T) bytes are read.
    if (handle.HasFlag(PropertyFlag::kGetter)) {
        return handle.GetAccessorValue();
    }
    const void* address = handle.ValueAddress(true);
    if (!address) {
        // A missing value and a stored zero look the same to the caller.
        return 0;
    }
    T value;
    std::memcpy(&value, address, sizeof(T));
    return static_cast<intptr_t>(value);
}

// Reals cannot go through ReadWord, whose cast to an integer would turn a stored 2.75 into 2.
float ReadFloat(const Property& handle) {
    if (handle.HasFlag(PropertyFlag::kGetter)) {
        return FloatFromWord(handle.GetAccessorValue());
    }
    const void* address = handle.ValueAddress(true);
    float value = 0.0f;
    if (address) {
        std::memcpy(&value, address, sizeof(value));
    }
    return value;
}

Angle ReadAngle(const Property& handle) {
    return static_cast<Angle>(ReadWord<int16_t>(handle));
}

}  // namespace

// Moves the bytes only; callers run Propagate afterwards. It reads info without a test, so callers
// check the handle first. Even a write to plain storage is dropped when the handle has no owner.
void Property::WriteValue(const void* value, int32_t size) const {
    if (!object) {
        return;
    }
    // The setter receives the address of the value but not its size, so the owner must know from
    // the handle what type to read there.
    if (info->flags & PropertyFlag::kSetter) {
        object->SetProperty(*this, value);
        return;
    }
    void* address = ValueAddress(true);
    if (address) {
        std::memcpy(address, value, static_cast<size_t>(size));
    }
}

int32_t Property::GetInt() const {
    if (!info) {
        return 0;
    }
    const int32_t type = info->type;
    switch (type) {
        case PropertyType::kInteger:
        case PropertyType::kEnum:
            return static_cast<int32_t>(ReadWord<int32_t>(*this));
        // Whole degrees, with the fraction cut off toward zero: 89.9 degrees reads as 89. GetReal
        // keeps the fraction.
        case PropertyType::kAngle:
            return TruncateToInt(AngleToDegrees(ReadAngle(*this)));
        case PropertyType::kReal:
            return TruncateToInt(ReadFloat(*this));
        case PropertyType::kBitArrayElement: {
            if (HasFlag(PropertyFlag::kGetter)) {
                return static_cast<int32_t>(GetAccessorValue());
            }
            // Reading never grows the array: a missing array, a negative index or a bit past the
            // end reads as 0, while SetInt may extend the array for the same index.
            const BitField* bits = BitsOf(*this);
            const int32_t bit = ElementIndex();
            return bits && bit >= 0 && bit < bits->Size() && bits->Get(bit) ? 1 : 0;
        }
        default:
            break;
    }
    if (PropertyType::IsBit(type)) {
        if (HasFlag(PropertyFlag::kGetter)) {
            return static_cast<int32_t>(GetAccessorValue());
        }
        // The type itself encodes the bit number as its distance from kBit, so a property of type
        // kBit + 19 tests the mask 0x80000.
        const int32_t bit = type - PropertyType::kBit;
        // Shifting a 32-bit word by 32 or more is undefined, so such a type reads as 0, and SetInt
        // leaves the word alone.
        if (bit >= 32) {
            return 0;
        }
        const uint32_t word = static_cast<uint32_t>(ReadWord<uint32_t>(*this));
        return (word >> bit) & 1;
    }
    return 0;
}

// Reals and angles are read directly to keep their fraction. The other types pass through GetInt,
// so types without a number give 0, and integers above 16777216 can lose their lowest digits in
// the float.
float Property::GetReal() const {
    if (!info) {
        return 0.0f;
    }
    if (info->type == PropertyType::kReal) {
        return ReadFloat(*this);
    }
    if (info->type == PropertyType::kAngle) {
        return AngleToDegrees(ReadAngle(*this));
    }
    return static_cast<float>(GetInt());
}

// Chooses the format by the property's type. A type with no case here, or a handle without info,
// gives an empty string.
String Property::GetText() const {
    if (!info) {
        return String();
    }
    const int32_t type = info->type;
    switch (type) {
        case PropertyType::kInteger:
            return String::FromDecimal(GetInt());
        case PropertyType::kIntPair: {
            int32_t pair[2] = {0, 0};
            // The result can be ignored, because a read that fails leaves the zeros in place and
            // they become the text.
            ReadPlain(*this, pair);
            return String::FromIntPair(pair[0], pair[1]);
        }
        case PropertyType::kIntTriple: {
            int32_t triple[3] = {0, 0, 0};
            ReadPlain(*this, triple);
            return String::FromIntTriple(triple[0], triple[1], triple[2]);
        }
        case PropertyType::kReal:
            return String::FromReal(ReadFloat(*this), 3);
        case PropertyType::kVector:
            return String::FromVector(GetVector());
        case PropertyType::kVector2:
            return String::FromVector2(GetVector2());
        case PropertyType::kQuaternion:
            return String::FromQuaternion(GetQuaternion());
        case PropertyType::kString: {
            // A String owns data, so it is not copied as bytes through ReadPlain. The accessor is
            // handed a live String to fill, and a stored one goes through the copy constructor.
            if (HasFlag(PropertyFlag::kGetter)) {
                String text;
                ReadFromAccessor(*this, &text);
                return text;
            }
            const void* address = ValueAddress(true);
            return address ? *static_cast<const String*>(address) : String();
        }
        case PropertyType::kAngle:
            return String::FromReal(AngleToDegrees(ReadAngle(*this)), 3);
        case PropertyType::kPackedColour:
            return String::FromInteger(static_cast<int32_t>(ReadWord<uint32_t>(*this)), 16);
        case PropertyType::kColour: {
            Colour colour = {0.0f, 0.0f, 0.0f, 0.0f};
            GetColour(colour);
            return String::FromColour(colour);
        }
        case PropertyType::kPropertyRef: {
            Property held;
            if (!ReadPlain(*this, held)) {
                return Property::Empty().Path();
            }
            return held.Path();
        }
        case PropertyType::kEnum: {
            const int32_t value = GetInt();
            // Each enumerator is a child record whose offset field holds its value. The search
            // runs from the last child to the first, so when two names share a value the later one
            // is returned. A value without a name gives an empty string.
            for (int32_t i = info->children.Count() - 1; i >= 0; --i) {
                if (info->children[i]->offset == value) {
                    return info->children[i]->name;
                }
            }
            return String();
        }
        default:
            break;
    }
    if (PropertyType::IsSingleObject(type)) {
        const Object* held = GetObject();
        if (!held) {
            return String();
        }
        String name = held->GetName();
        // An object without a name is shown by the name of its class.
        return name.IsEmpty() ? held->GetClass()->name : name;
    }
    if (PropertyType::IsBit(type) && type != PropertyType::kBitArrayElement) {
        return String::FromDecimal(GetInt());
    }
    return String();
}

// Vector types are not converted into each other on reading: a Vector2 property gives the zero
// vector here, as does a value that cannot be read.
Vector Property::GetVector() const {
    Vector value = {0.0f, 0.0f, 0.0f};
    if (Type() == PropertyType::kVector && !ReadPlain(*this, value)) {
        value = {0.0f, 0.0f, 0.0f};
    }
    return value;
}

Vector2 Property::GetVector2() const {
    Vector2 value = {0.0f, 0.0f};
    if (Type() == PropertyType::kVector2 && !ReadPlain(*this, value)) {
        value = {0.0f, 0.0f};
    }
    return value;
}

// Falls back to the identity rather than to zeros, because a quaternion of all zeros is not a
// rotation.
Quaternion Property::GetQuaternion() const {
    Quaternion value = IdentityQuaternion;
    if (Type() == PropertyType::kQuaternion && !ReadPlain(*this, value)) {
        value = IdentityQuaternion;
    }
    return value;
}

// Leaves the caller's colour alone when the type differs or the read fails. The local copy starts
// from that colour, so components an accessor does not write keep the caller's values.
void Property::GetColour(Colour& colour) const {
    if (Type() == PropertyType::kColour) {
        Colour value = colour;
        if (ReadPlain(*this, value)) {
            colour = value;
        }
    }
}

Angle Property::GetAngle() const {
    return Type() == PropertyType::kAngle ? ReadAngle(*this) : static_cast<Angle>(0);
}

uint32_t Property::GetPacked() const {
    return Type() == PropertyType::kPackedColour ? static_cast<uint32_t>(ReadWord<uint32_t>(*this)) : 0u;
}

// Only a matching size reads the property: n of 2 on a pair or 3 on a triple. Otherwise zeros are
// written, and never more than three of them, so with n of 5 the last two entries stay untouched.
void Property::GetIntegers(int32_t* values, int32_t n) const {
    int32_t words[3] = {0, 0, 0};
    const int32_t type = Type();
    if ((type == PropertyType::kIntPair && n == 2) || (type == PropertyType::kIntTriple && n == 3)) {
        if (!ReadPlain(*this, words)) {
            words[0] = words[1] = words[2] = 0;
        }
    }
    for (int32_t i = 0; i < n && i < 3; ++i) {
        values[i] = words[i];
    }
}

Property Property::GetPropertyRef() const {
    Property held;
    if (Type() != PropertyType::kPropertyRef || !ReadPlain(*this, held)) {
        return Property();
    }
    return held;
}

// Writes raw bytes without comparing size to the property's type, so the caller must pass a value
// laid out exactly as the property stores it.
void Property::Store(const void* value, int32_t size) const {
    if (!info) {
        return;
    }
    WriteValue(value, size);
    Propagate(0);
}

// Converts the integer to the property's own type first, since storage and setters both expect
// that type. Types without a conversion keep their value, yet Propagate still runs for them.
void Property::SetInt(int32_t value) const {
    if (!info) {
        return;
    }
    const int32_t type = info->type;
    if (type == PropertyType::kInteger || type == PropertyType::kEnum) {
        WriteValue(&value, sizeof(value));
    } else if (type == PropertyType::kReal) {
        const float real = static_cast<float>(value);
        WriteValue(&real, sizeof(real));
    } else if (type == PropertyType::kAngle) {
        const Angle angle = DegreesToAngle(static_cast<float>(value));
        WriteValue(&angle, sizeof(angle));
    } else if (type == PropertyType::kBitArrayElement) {
        // A setter receives the integer as given, for example 4, whereas a stored bit records only
        // whether it was nonzero.
        if (HasFlag(PropertyFlag::kSetter)) {
            WriteValue(&value, sizeof(value));
        } else if (BitField* bits = BitsOf(*this)) {
            // Like array elements, a bit past the end grows the bit array.
            const int32_t bit = ElementIndex();
            // Setting bit 12 of a 10-bit array resizes it to 13 bits. The limit is checked in
            // bytes, hence bit / 8, and the range test that follows tells whether the bit now
            // exists.
            if (bit >= 0 && bit >= bits->Size() && bit / 8 < ByteBuffer::kMaxSize - 8) {
                bits->Resize(bit + 1, false);
            }
            if (bit >= 0 && bit < bits->Size()) {
                bits->Put(bit, value != 0);
            } else {
                Log() << "**ERR** " << "Property::SetInt bit " << bit << " is past the largest bit array for "
                      << info->name << EndLine;
            }
        }
    } else if (PropertyType::IsBit(type)) {
        if (HasFlag(PropertyFlag::kSetter)) {
            WriteValue(&value, sizeof(value));
        } else if (void* address = ValueAddress(true)) {
            const int32_t bit = type - PropertyType::kBit;
            if (bit < 32) {
                // The word is read, changed in one bit and written back, because its other bits
                // belong to other properties or flags. Bit 3 with a nonzero value only adds 0x8.
                uint32_t word = 0;
                std::memcpy(&word, address, sizeof(word));
                word = value ? word | (1u << bit) : word & ~(1u << bit);
                std::memcpy(address, &word, sizeof(word));
            }
        }
    } else if (PropertyType::IsSingleObject(type) && value == 0) {
        // Zero is the one integer an object reference accepts, and it clears the reference.
        // Storage is assigned through Ref instead of being overwritten as bytes, so that the Ref
        // can let go of the object it held.
        if (HasFlag(PropertyFlag::kSetter)) {
            Object* none = nullptr;
            WriteValue(&none, sizeof(none));
        } else if (void* address = ValueAddress(true)) {
            *static_cast<Ref<Object>*>(address) = nullptr;
        }
    }
    Propagate(0);
}

void Property::SetReal(float value) const {
    if (!info) {
        return;
    }
    if (info->type == PropertyType::kReal) {
        WriteValue(&value, sizeof(value));
    } else if (info->type == PropertyType::kAngle) {
        const Angle angle = DegreesToAngle(value);
        WriteValue(&angle, sizeof(angle));
    } else {
        // Adding a half before truncating makes 2.7 become 3, and TruncateToInt keeps huge values
        // and NaN within range. SetInt propagates by itself, so returning here avoids firing the
        // connections twice.
        SetInt(TruncateToInt(value + 0.5f));
        return;
    }
    Propagate(0);
}

// Handles strings, object references and enumerators. Text is not parsed into numbers, vectors or
// colours: those properties keep their value and only propagate.
void Property::SetText(const String& text) const {
    if (!info) {
        return;
    }
    const int32_t type = info->type;
    if (type == PropertyType::kString) {
        if (HasFlag(PropertyFlag::kSetter)) {
            // The owner is given the address of a local String, which keeps its content even if
            // the setter changes the String that text refers to.
            const String copy = text;
            WriteValue(&copy, sizeof(copy));
        } else if (void* address = ValueAddress(true)) {
            *static_cast<String*>(address) = text;
        }
    } else if (PropertyType::IsObjectRef(type)) {
        // A path that finds nothing keeps the old reference but still propagates. SetObject
        // propagates on its own, hence the return after it.
        Object* found = pathFinder ? pathFinder(text) : nullptr;
        if (found) {
            SetObject(found);
            return;
        }
    } else if (type == PropertyType::kEnum) {
        for (int32_t i = info->children.Count() - 1; i >= 0; --i) {
            const PropertyInfo* enumerator = info->children[i];
            // Names match without regard to case, and the last matching child wins, as in GetText.
            if (enumerator->name.EqualsNoCase(text)) {
                SetInt(static_cast<int32_t>(enumerator->offset));
                return;
            }
        }
    }
    Propagate(0);
}

void Property::SetObject(Object* value) const {
    if (!info) {
        return;
    }
    if (!PropertyType::IsObjectRef(info->type)) {
        Propagate(0);
        return;
    }
    // Only an object of the referenced class (or derived) is stored; null
    // always is.
    if (value && !(info->referenced && value->IsA(info->referenced))) {
        Propagate(0);
        return;
    }
    // Given the whole array, the object goes to the element one past the last: with three elements
    // it is set as element 3. That element's own call does the propagating.
    if (info->IsArray()) {
        Child(Count()).SetObject(value);
        return;
    }
    if (HasFlag(PropertyFlag::kSetter)) {
        // The setter gets the address of the pointer, not the pointer itself; Emitter::SetProperty
        // accordingly reads its value as an Object* const*.
        WriteValue(&value, sizeof(value));
    } else if (void* address = ValueAddress(true)) {
        *static_cast<Ref<Object>*>(address) = value;
    }
    Propagate(0);
}

// A two-component target takes x and y and drops z. Unlike in SetInt, a type that does not fit
// returns without propagating.
void Property::SetVector(const Vector& value) const {
    const int32_t type = Type();
    if (type == PropertyType::kVector) {
        WriteValue(&value, sizeof(value));
    } else if (type == PropertyType::kVector2) {
        const Vector2 flat = {value.x, value.y};
        WriteValue(&flat, sizeof(flat));
    } else {
        return;
    }
    Propagate(0);
}

void Property::SetVector2(const Vector2& value) const {
    if (Type() != PropertyType::kVector2) {
        return;
    }
    WriteValue(&value, sizeof(value));
    Propagate(0);
}

void Property::SetColour(const Colour& value) const {
    if (Type() != PropertyType::kColour) {
        return;
    }
    WriteValue(&value, sizeof(value));
    Propagate(0);
}

// Acts only on a handle to a whole array; for an element or a plain property it does no more than
// propagate.
void Property::Resize(int32_t count) const {
    if (!info) {
        return;
    }
    if (info->IsArray() && !IsElement()) {
        // Clearing the bit 0x80 from an array type leaves the type of its elements.
        const int32_t elementType = info->type & 0xFF7F;
        // The product is computed in 64 bits because it can exceed an int: 1000000000 elements of
        // 12 bytes need 12000000000.
        const int64_t bytes = static_cast<int64_t>(count) * ElementSize(elementType);
        if (count < 0 || bytes >= ByteBuffer::kMaxSize) {
            Log() << "**ERR** " << "Property::Resize count " << count << " is out of range for " << info->name
                  << EndLine;
        } else if (HasFlag(PropertyFlag::kSetter)) {
            // The owner receives a handle built with index -1 and the address of an int32_t count,
            // which is what Emitter::SetProperty reads for its initialiser list.
            if (object) {
                object->SetProperty(Property(object, info, -1), &count);
            }
        } else if ((info->flags & PropertyFlag::kResizable) && location) {
            void* field = reinterpret_cast<void*>(location);
            // Strings and references must be resized through their own array type, so that
            // elements are constructed and destroyed properly. The last branch treats storage as
            // bytes, so 4 elements of 12 bytes become a size of 48.
            if (elementType == PropertyType::kString) {
                static_cast<Array<String>*>(field)->SetCount(count);
            } else if (elementType == PropertyType::kObject) {
                static_cast<Array<Ref<Object>>*>(field)->SetCount(count);
            } else if (info->type == PropertyType::kBitArray) {
                static_cast<BitField*>(field)->SetSize(count);
            } else {
                // Vectors and pairs keep whatever the grown bytes held.
                static_cast<Array<uint8_t>*>(field)->Resize(static_cast<int32_t>(bytes));
            }
            // This call tells the owner the new count; the one that Propagate makes afterwards
            // passes only a zero.
            if ((info->flags & PropertyFlag::kNotify) && object) {
                object->SetProperty(*this, &count);
            }
        }
    }
    Propagate(0);
}

// The target's type selects the conversion. Cases that break share the Propagate at the end, while
// those that return have called a method that propagates itself, so adding a Propagate there would
// fire connections twice.
void Property::Assign(const Property& source) const {
    if (!info) {
        return;
    }
    const int32_t type = info->type;
    const int32_t sourceType = source.Type();
    switch (type) {
        case PropertyType::kInteger:
        case PropertyType::kEnum:
            SetInt(source.GetInt());
            return;
        case PropertyType::kReal:
            SetReal(source.GetReal());
            return;
        case PropertyType::kVector: {
            // A source of another type reads as the zero vector, and that zero is written over the
            // old value.
            const Vector value = source.GetVector();
            WriteValue(&value, sizeof(value));
            break;
        }
        case PropertyType::kVector2: {
            const Vector2 value = source.GetVector2();
            WriteValue(&value, sizeof(value));
            break;
        }
        case PropertyType::kMatrix: {
            // A source that is not a matrix, or cannot be read, resets the target to the identity.
            Matrix value = IdentityMatrix;
            if (sourceType == PropertyType::kMatrix && !ReadPlain(source, value)) {
                value = IdentityMatrix;
            }
            WriteValue(&value, sizeof(value));
            break;
        }
        case PropertyType::kQuaternion: {
            const Quaternion value = source.GetQuaternion();
            WriteValue(&value, sizeof(value));
            break;
        }
        case PropertyType::kPackedColour: {
            const uint32_t value =
                sourceType == PropertyType::kPackedColour ? static_cast<uint32_t>(ReadWord<uint32_t>(source)) : 0;
            WriteValue(&value, sizeof(value));
            break;
        }
        case PropertyType::kColour: {
            // A packed colour converts; other sources leave the value.
            Colour value = {0.0f, 0.0f, 0.0f, 0.0f};
            if (sourceType == PropertyType::kColour) {
                source.GetColour(value);
                WriteValue(&value, sizeof(value));
            } else if (sourceType == PropertyType::kPackedColour) {
                value = ColourFromPacked(static_cast<uint32_t>(ReadWord<uint32_t>(source)));
                WriteValue(&value, sizeof(value));
            }
            break;
        }
        case PropertyType::kPropertyRef: {
            // A source that is itself a reference passes on the handle it holds. A source of
            // another type becomes the thing referred to, so its own handle is stored.
            Property value = source;
            if (sourceType == PropertyType::kPropertyRef && !ReadPlain(source, value)) {
                value = Property();
            }
            WriteValue(&value, sizeof(value));
            break;
        }
        case PropertyType::kAngle:
            // Angles carry their value in degrees.
            if (IsNumeric(sourceType)) {
                SetReal(source.GetReal());
            } else {
                SetText(source.GetText());
            }
            return;
        case PropertyType::kIntPair:
        case PropertyType::kIntTriple:
            // Pairs and triples copy their words between the same types.
            if (sourceType == type) {
                int32_t words[3] = {0, 0, 0};
                if (ReadPlain(source, words)) {
                    // Two or three words of 4 bytes each. If the source could not be read, the
                    // target keeps its words and still propagates.
                    WriteValue(words, type == PropertyType::kIntPair ? 8 : 12);
                }
                break;
            }
            SetText(source.GetText());
            return;
        default:
            if (PropertyType::IsObjectRef(type)) {
                SetObject(source.GetObject());
            } else if (type & 0x600) {
                SetInt(source.GetInt());
            } else if (info->IsArray()) {
                AssignElements(source);
            } else {
                SetText(source.GetText());
            }
            return;
    }
    Propagate(0);
}

void Property::AssignElements(const Property& source) const {
    const int32_t count = source.Count();
    // Checked before Resize, which would only log an oversized count and return, leaving the loop
    // below to write elements that were never made.
    if (static_cast<int64_t>(count) * ElementSize(info->type & 0xFF7F) >= ByteBuffer::kMaxSize) {
        Log() << "**ERR** " << "Property::Assign count " << count << " is out of range for " << info->name
              << EndLine;
        return;
    }
    // The resize comes first so that surplus elements are gone and each child has a place. Every
    // element then converts and propagates separately.
    Resize(count);
    for (int32_t i = 0; i < count; ++i) {
        Child(i).Assign(source.Child(i));
    }
}

void Property::Propagate(intptr_t argument) const {
    if (!info || !object) {
        return;
    }
    // The owner's hook or an update may drop the last other holder.
    KeepAlive owner(object);
    // The owner's hook runs before the connections, so they see whatever it changed. It is passed
    // a zero and not the new value, so the owner has to read its own field.
    if (info->flags & PropertyFlag::kNotify) {
        const intptr_t zero = 0;
        object->SetProperty(*this, &zero);
    }
    // Connections fire newest first, depth first: each update writes its
    // target, which propagates before the next connection is taken. The walk
    // survives updates that remove connections from this list.
    const PropertyInfo* list = CurrentInfo();
    if (!list || !list->connections) {
        return;
    }
    Connection::Cursor cursor(list, list->connections);
    while (Connection* c = cursor.Next()) {
        // The list hangs on the property's record and not on one handle, so it can hold
        // connections from other sources; IsFrom picks those that start at this one.
        if (c->IsFrom(*this)) {
            c->Fire(argument);
        }
    }
}

void Property::Invoke(intptr_t argument) const {
    if (!info || info->type != PropertyType::kMethod) {
        return;
    }
    // The method may release the last other reference to the object, which Propagate still needs
    // afterwards.
    KeepAlive owner(object);
    // A method that returns 0 stops the event here. With any other result, or with no function at
    // all, the connections fire and receive the argument, where value writes send them 0.
    if (info->method && info->method(*this, argument) == 0) {
        return;
    }
    Propagate(argument);
}
