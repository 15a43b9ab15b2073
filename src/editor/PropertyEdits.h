#pragma once

#include "core/Quaternion.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector.h"
#include "editor/Edit.h"
#include "object/Object.h"
#include "object/Property.h"

// A property of an object set to a value: the record holds the handle, a
// reference to its object, and the other value.
template <class T>
class EditProperty : public Edit {
public:
    EditProperty(const Property& handle_, const T& value_) : handle(handle_), held(handle_.object), value(value_) {}

    void Undo() override { this->Do(); }

protected:
    Property handle;
    Ref<Object> held;
    T value;
};

// Any property, through its text form.
class EditString : public EditProperty<String> {
public:
    using EditProperty::EditProperty;
    void Do() override;
};

// A Real, an Angle in degrees, or any other type as a whole number (the
// value rounded by adding 0.5 and truncating toward zero).
class EditReal : public EditProperty<float> {
public:
    using EditProperty::EditProperty;
    void Do() override;
};

// A Vector, or the x and y of a pair of floats; other types read as zeros
// and are not written.
class EditVector : public EditProperty<Vector> {
public:
    using EditProperty::EditProperty;
    void Do() override;
};

// A Quaternion; other types read as the identity and are not written.
class EditQuaternion : public EditProperty<Quaternion> {
public:
    using EditProperty::EditProperty;
    void Do() override;
};

// A single object reference. Through a node's "Parent" it puts the node into
// a container, or (with none) takes it out of the scene, and back.
class EditObject : public EditProperty<Ref<Object>> {
public:
    using EditProperty::EditProperty;
    void Do() override;
};
