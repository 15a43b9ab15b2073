// Copying objects through a copy map, and assigning property values from
// another object.
#include <cstring>

#include "core/Console.h"
#include "object/Connection.h"
#include "object/Object.h"
#include "object/Property.h"

namespace {

// Copying a connection's target copies the target's own connections in turn,
// so a chain of connections is a chain of recursion, as long as the file that
// made it. Past this many targets in a row the rest are shared, not copied.
constexpr int32_t kMaxTargetDepth = 1024;
int32_t targetDepth = 0;

// Re-creates on the copy the connections that leave the description (an own
// copy) and the own descriptions below it (array elements, members of
// compound values). Each list runs newest first; its connections are made
// again oldest first, so the copy's list keeps the source's order and fires
// in the same order.
void CopyConnections(Object* source, PropertyInfo* info, CopyMap& map, int32_t flags, Object* copy) {
    for (int32_t i = info->children.Count() - 1; i >= 0; --i) {
        PropertyInfo* child = info->children[i];
        if (child->owner == info && (child->flags & PropertyFlag::kOwnCopy)) {
            CopyConnections(source, child, map, flags, copy);
        }
    }
    if (!info->connections) {
        return;
    }
    // Only the connections that go out of this description: one from another
    // property of the same object is made from its own source's list.
    Array<Connection*> outgoing;
    for (Connection* c = info->connections; c; c = c->NextOn(info)) {
        if (c->sourceObject == source && c->sourceInfo == info) {
            outgoing.Append(c);
        }
    }
    const int32_t targetFlags = (flags & CopyFlag::kShareTargets) ? flags & ~CopyFlag::kReal : flags | CopyFlag::kReal;
    for (int32_t i = outgoing.Count() - 1; i >= 0; --i) {
        const Connection* c = outgoing[i];
        Object* target = c->targetObject;
        Object* targetCopy = nullptr;
        if (target && map.Contains(target)) {
            targetCopy = map.Find(target);
        } else if (target && targetDepth >= kMaxTargetDepth) {
            Log() << "**ERR** " << "Object::Copy Connections chained deeper than " << kMaxTargetDepth
                  << " objects: sharing the target " << target->GetName() << EndLine;
            targetCopy = target;
        } else if (target) {
            ++targetDepth;
            targetCopy = target->Copy(map, targetFlags, nullptr);
            --targetDepth;
        }
        // Held during the step, unless it is the copy being made (a
        // connection within the object), whose first holder is the caller.
        const Ref<Object> hold = targetCopy != copy ? targetCopy : nullptr;
        const Property from = Property::Corresponding(copy, c->Source());
        const Property to = Property::Corresponding(targetCopy, c->Target());
        Connect(from, to);
    }
}

// Whether assigning a value of the type kept in place from the same member
// of another object copies its bytes unchanged.
bool IsPlainValueType(int32_t type) {
    switch (type) {
        case PropertyType::kInteger:
        case PropertyType::kEnum:
        case PropertyType::kReal:
        case PropertyType::kPackedColour:
        case PropertyType::kVector2:
        case PropertyType::kIntPair:
        case PropertyType::kVector:
        case PropertyType::kIntTriple:
        case PropertyType::kQuaternion:
        case PropertyType::kColour:
        case PropertyType::kMatrix:
            return true;
        default:
            return false;
    }
}

// Copies the member's value from the same member of the source as Assign
// would, when that is all Assign would do: the value (or a bit of a word)
// is kept in place and no owner hears of the write. The caller has made
// sure no connection leaves it. False, and nothing done, otherwise.
bool CopyPlainValue(const Property& mine, const Property& theirs) {
    constexpr uint32_t kReached = PropertyFlag::kGetter | PropertyFlag::kSetter | PropertyFlag::kElementwise |
                                  PropertyFlag::kNotify | PropertyFlag::kIndirect;
    const PropertyInfo* info = mine.info;
    if (!info || !info->owner || (info->flags & kReached) || !mine.object || !theirs.object ||
        theirs.info != info) {
        return false;
    }
    const int32_t type = info->type;
    const bool bit = type >= PropertyType::kBit && type < PropertyType::kBit + 32;
    if (!bit && !IsPlainValueType(type)) {
        return false;
    }
    void* to = reinterpret_cast<void*>(mine.location);
    const void* from = reinterpret_cast<const void*>(theirs.location);
    if (!to || !from) {
        return false;
    }
    if (!bit) {
        std::memmove(to, from, static_cast<size_t>(ElementSize(type)));
        return true;
    }
    const uint32_t mask = 1u << (type - PropertyType::kBit);
    uint32_t word = 0;
    uint32_t theirWord = 0;
    std::memcpy(&word, to, sizeof(word));
    std::memcpy(&theirWord, from, sizeof(theirWord));
    word = (word & ~mask) | (theirWord & mask);
    std::memcpy(to, &word, sizeof(word));
    return true;
}


// Bit for bit: a negative zero is not a zero, and a value that is not a
// number equals its own bits.
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Whether the member holds, read as any reader of it reads it, exactly the
// value that assigning the source's would store. Types whose assignment
// converts (angles), or that are not single values, never count as held.
bool HoldsValueOf(const Property& mine, const Property& theirs) {
    const int32_t type = mine.info->type;
    switch (type) {
        case PropertyType::kInteger:
        case PropertyType::kEnum:
            return mine.GetInt() == theirs.GetInt();
        case PropertyType::kReal:
            return SameBits(mine.GetReal(), theirs.GetReal());
        case PropertyType::kVector:
            return SameBits(mine.GetVector(), theirs.GetVector());
        case PropertyType::kVector2:
            return SameBits(mine.GetVector2(), theirs.GetVector2());
        case PropertyType::kQuaternion:
            return SameBits(mine.GetQuaternion(), theirs.GetQuaternion());
        case PropertyType::kPackedColour:
            return mine.GetPacked() == theirs.GetPacked();
        case PropertyType::kString:
            return mine.GetText().Equals(theirs.GetText());
        default:
            return PropertyType::IsBit(type) && type != PropertyType::kBitArrayElement &&
                   mine.GetInt() == theirs.GetInt();
    }
}
// HoldsValueOf for a member kept in place (no getter), by its bytes: the
// member and its source's lie at their handles' locations.
bool HoldsStoredValueOf(const Property& mine, const Property& theirs) {
    const int32_t type = mine.info->type;
    const void* a = mine.ValueAddress(false);
    const void* b = theirs.ValueAddress(false);
    if (!a || !b) {
        return false;
    }
    if (PropertyType::IsBit(type) && type != PropertyType::kBitArrayElement) {
        const uint32_t mask = 1u << (type - PropertyType::kBit);
        uint32_t x = 0;
        uint32_t y = 0;
        std::memcpy(&x, a, sizeof(x));
        std::memcpy(&y, b, sizeof(y));
        return ((x ^ y) & mask) == 0;
    }
    if (type == PropertyType::kString) {
        return static_cast<const String*>(a)->Equals(*static_cast<const String*>(b));
    }
    return IsPlainValueType(type) && std::memcmp(a, b, static_cast<size_t>(ElementSize(type))) == 0;
}

}  // namespace

Object* Object::Copy(CopyMap& map, int32_t flags, Object* copy) {
    if (!copy) {
        if (!(flags & CopyFlag::kReal)) {
            map.Add(this, this);
            return this;
        }
        const CopyFunction function = GetClass()->GetCopy();
        copy = function ? function(this) : nullptr;
        if (!copy) {
            return nullptr;
        }
    }
    map.Add(this, copy);
    if (copy == this || !classWord || !(classWord->flags & PropertyFlag::kOwnCopy)) {
        return copy;
    }
    CopyConnections(this, classWord, map, flags, copy);
    return copy;
}

Object* Object::Clone(int32_t flags) {
    // Made on first use and kept for the whole run.
    static CopyMap* map = new CopyMap;
    map->Clear();
    return Copy(*map, flags, nullptr);
}

void Object::CopyProperties(Object* source, const MemberSet& kept) {
    PropertyInfo* description = classWord ? classWord : GetClass();
    const Property whole(this, description);
    const int32_t n = description->children.Count();
    if (!source) {
        for (int32_t i = 0; i < n; ++i) {
            const PropertyInfo* member = description->children[i];
            if (!PropertyType::IsObjectRef(member->type) && !(member->flags & PropertyFlag::kNoSnapshot) &&
                !kept.Has(i)) {
                whole.Child(i).SetInt(0);
            }
        }
        return;
    }
    // The source is read through this object's descriptions: it must hold
    // every one of them where they say.
    if (!source->IsA(GetClass())) {
        Log() << "**ERR** " << "Object::CopyProperties source of class " << source->GetClass()->name
              << " is not a " << GetClass()->name << EndLine;
        return;
    }
    const Property from(source, description);
    // A class's members lie at their offsets in both objects: their handles
    // are made here rather than looked up member by member.
    const bool direct = !description->IsArray();
    for (int32_t i = 0; i < n; ++i) {
        PropertyInfo* member = description->children[i];
        if ((member->flags & PropertyFlag::kNoSnapshot) || PropertyType::IsObjectRef(member->type) ||
            member->type == PropertyType::kMethod || kept.Has(i)) {
            continue;
        }
        const Property mine = direct ? Property(this, member, whole.location + member->offset) : whole.Child(i);
        const Property theirs = direct ? Property(source, member, from.location + member->offset) : from.Child(i);
        // The description is this object's own: its connections are the
        // member's.
        const PropertyInfo* list = direct ? member : mine.CurrentInfo();
        if (list && list->connections) {
            mine.Assign(theirs);
            continue;
        }
        if (CopyPlainValue(mine, theirs)) {
            continue;
        }
        // A member with neither a getter nor a place of its own (offset 0
        // holds no member of an object) has no value to compare.
        const bool getter = (member->flags & PropertyFlag::kGetter) != 0;
        const bool held = direct && (getter || member->offset != 0) &&
                          (getter ? HoldsValueOf(mine, theirs) : HoldsStoredValueOf(mine, theirs));
        if (!held) {
            mine.Assign(theirs);
        }
    }
}
