/*
 * Registers the properties of shapes, keeps their modifier bit in step with their parts and tells
 * the current world when a shape changes. A property write arrives in SetProperty, which alters
 * the shape or only announces the change; the announcement is a ShapeShift built on the stack and
 * handed to the world at once. StaticClass fills in the property records that handles are compared
 * with, so it has to run before the property methods. The material methods are the empty defaults
 * of a shape without materials.
 */
#include "scene/Shape.h"

#include <cstring>

#include "object/ClassOrder.h"
#include "object/Property.h"
#include "object/ObjectStream.h"
#include "scene/Physics.h"
#include "scene/Container.h"

namespace {

// Null until StaticClass registers the class.
PropertyInfo* nameInfo = nullptr;
PropertyInfo* invisibleInfo = nullptr;
PropertyInfo* solidInfo = nullptr;
PropertyInfo* sensorInfo = nullptr;
PropertyInfo* shadowsInfo = nullptr;
PropertyInfo* materialInfo = nullptr;

// True for a handle to one slot of the "Material" list, as opposed to the list as a whole: the
// info of a slot names the list's info as its owner.
bool IsMaterialElement(const Property& handle) {
    return handle.info && handle.info->owner && handle.info->owner->SameAs(materialInfo) && handle.IsElement();
}

}  // namespace

Shape::Shape(int32_t kind_) : kind(kind_) {
    flags = ComponentFlag::kVisible | ComponentFlag::kFollowParts | ComponentFlag::kShape;
}

Shape::Shape(const Shape& other) : Compound(other), kind(other.kind), name(other.name) {}

Class* Shape::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Shape", sizeof(Shape), Compound::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        // Properties with these flags go through GetProperty and SetProperty instead of a member
        // offset. "Invisible" needs that because it is the inverse of the stored visible bit.
        const uint32_t accessor = F::kGetter | F::kSetter | F::kElementwise;
        record.SetPluralName("Shapes");
        record.AddClassFlags(F::kSharable);
        nameInfo = new PropertyInfo("Name", T::kString, accessor, 0, &record);
        invisibleInfo = new PropertyInfo("Invisible", T::kBit + 1, accessor, 0, &record);
        // "Solid", "Sensor" and "Shadows" name bits 2, 4 and 7 of the flags member directly. They
        // have no accessor, so SetProperty is left with announcing the change.
        solidInfo = new PropertyInfo("Solid", T::kBit + 2, F::kNotify, MemberOffset(&Shape::flags), &record);
        sensorInfo = new PropertyInfo("Sensor", T::kBit + 4, F::kNotify, MemberOffset(&Shape::flags), &record);
        shadowsInfo = new PropertyInfo("Shadows", T::kBit + 7, F::kNotify, MemberOffset(&Shape::flags), &record);
        // Any object until the materials' class registers itself as the
        // referenced class (SetMaterialClass).
        materialInfo =
            new PropertyInfo("Material", T::kObjectList, accessor, 0, &record, Object::StaticClass());
    }
    return &record;
}

void Shape::SetProperty(const Property& handle, const void* value) {
    if (IsMaterialElement(handle)) {
        // The value points to an object pointer. Null empties the slot; an object that is not of
        // the referenced class is ignored without an error.
        Object* given = *static_cast<Object* const*>(value);
        if (!given || given->IsA(materialInfo->referenced)) {
            SetMaterial(given, handle.ElementIndex());
        }
    } else if (handle.Is(materialInfo)) {
        // The count is the shape's own business.
    } else if (handle.Is(invisibleInfo)) {
        // The value is read as a 32-bit integer, and any nonzero one hides the shape. The visible
        // bit is set the other way round: 1 clears it, 0 sets it.
        int32_t invisible = 0;
        std::memcpy(&invisible, value, sizeof(invisible));
        if (invisible) {
            flags &= ~ComponentFlag::kVisible;
        } else {
            flags |= ComponentFlag::kVisible;
        }
        ShapeShift::SendChanged(this);
    } else if (handle.Is(solidInfo) || handle.Is(sensorInfo) || handle.Is(shadowsInfo)) {
        // The bit itself is not written here, since these properties map straight onto the flags
        // member.
        ShapeShift::SendChanged(this);
    } else if (handle.Is(nameInfo)) {
        SetName(*static_cast<const String*>(value));
    } else {
        Compound::SetProperty(handle, value);
    }
}

// Pointers, counts and bits are returned as the result itself. A name does not fit in a word, so
// it is assigned to the String whose address the caller put in the word, and that address is
// returned.
intptr_t Shape::GetProperty(const Property& handle, intptr_t* word) {
    if (IsMaterialElement(handle)) {
        return reinterpret_cast<intptr_t>(GetMaterial(handle.ElementIndex()));
    }
    if (handle.Is(materialInfo)) {
        return MaterialCount();
    }
    if (handle.Is(invisibleInfo)) {
        return HasFlags(ComponentFlag::kVisible) ? 0 : 1;
    }
    if (handle.Is(nameInfo)) {
        *reinterpret_cast<String*>(*word) = GetName();
        return *word;
    }
    return Compound::GetProperty(handle, word);
}

Object* Shape::Copy(CopyMap& map, int32_t copyFlags, Object* copy) {
    if (copy) {
        return copy;
    }
    if ((copyFlags & CopyFlag::kReal) || !IsSharable()) {
        // Reached when a real copy is asked for or the shape cannot be shared, for instance
        // because it has parts. The real-copy flag is added so that the base class sees the same
        // request in both cases.
        return Compound::Copy(map, copyFlags | CopyFlag::kReal, nullptr);
    }
    // Sharing means that the original and the copied owner hold this same shape, so a later change
    // to it shows in both.
    return this;
}

void Shape::Write(const Property& handle, ObjectStream* stream, const Property* prototype) {
    if (handle.Is(materialInfo) && MaterialCount() == 1 && !GetMaterial(0)) {
        return;
    }
    // GetName falls back to the class name, so an unnamed shape is left out here, as is one
    // explicitly named after its class.
    if (handle.Is(nameInfo) && GetName().Equals(GetClass()->name)) {
        return;
    }
    Object::Write(handle, stream, prototype);
}

String Shape::GetName() const {
    return name.IsEmpty() ? Object::GetName() : name;
}

void Shape::SetName(const String& text) {
    name = text;
}

int32_t Shape::Receive(Message* message) {
    int32_t taken = 0;
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        // The count is read again because a part may remove others while it handles the message.
        // If the last of three parts removes two, index 1 is skipped and index 0 is still served.
        // A part that takes the message does not stop the walk.
        if (i < components.Count() && components[i]->Receive(message)) {
            taken = 1;
        }
    }
    return taken;
}

bool Shape::IsSharable() const {
    return components.IsEmpty() && Compound::IsSharable();
}

void Shape::SetPhysics(Physics* newPhysics, Physics* former, Node* node) {
    if (!HasFlags(ComponentFlag::kSolid)) {
        return;
    }
    // The former body lets go before the new one takes the shape. Either may be null, for a shape
    // that is only joining or only leaving.
    if (former) {
        former->DetachShape(node, this);
    }
    if (newPhysics) {
        newPhysics->AttachShape(node, this);
    }
}

bool Shape::ComponentChanged(Component* component, int32_t reason) {
    uint32_t compared = 0;
    if (reason == ChangeReason::kAdded) {
        // An added part can only contribute its own bits, so it is looked at alone. For other
        // reasons the flags of the listed parts are gathered afresh.
        compared = component ? component->flags : 0;
    } else {
        for (int32_t i = components.Count() - 1; i >= 0; --i) {
            compared |= components[i]->flags;
        }
    }
    const uint32_t before = flags;
    if (reason == ChangeReason::kAdded) {
        flags |= compared & ComponentFlag::kModifier;
    } else {
        // The bit is cleared before it is taken from the gathered flags, so it stays while a
        // listed part still carries it and goes with the last one.
        flags = (flags & ~ComponentFlag::kModifier) | (compared & ComponentFlag::kModifier);
    }
    const bool changed = before != compared;
    if (changed && reason != ChangeReason::kRemoved) {
        ShapeShift::SendChanged(this);
    }
    return changed;
}

uint32_t Shape::VertexFormat() const {
    return 0;
}

int32_t Shape::MaterialCount() const {
    return 0;
}

Object* Shape::GetMaterial(int32_t) const {
    return nullptr;
}

void Shape::SetMaterial(Object*, int32_t) {}

void Shape::SetMaterialClass(Class* record) {
    // Makes sure that materialInfo exists, whichever class registers first.
    StaticClass();
    materialInfo->referenced = record;
    // The list and its elements have separate records, so both must name the new class.
    // SetProperty checks objects against the list's record.
    if (PropertyInfo* element = materialInfo->Element()) {
        element->referenced = record;
    }
}

ShapeShift::ShapeShift(Shape* shape, Object* world, int32_t reason)
    : UberMessage(MessageIds::kShapeShift, shape, world) {
    SetInt(0, reason);
}

void ShapeShift::Send(Shape* shape, int32_t reason) {
    // The null test must come before the reference count is read.
    if (LoadingDepth != 0 || !shape || shape->GetRefCount() == 0) {
        return;
    }
    ShapeShift message(shape, CurrentWorld(), reason);
    // There may be no current world, and then the notice is dropped.
    if (message.destination) {
        message.destination->Receive(&message);
    }
}

void ShapeShift::SendChanged(Shape* shape) {
    Send(shape, ChangeReason::kChanged);
}
