#pragma once

#include <string>

#include "core/Angle.h"
#include "core/BitField.h"
#include "core/Ref.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Object.h"
#include "object/Property.h"
#include "persist/XMLObjectStream.h"
// Text(String).
#include "PersistTesting.h"
#include "scene/Component.h"
#include "PropertyTesting.h"

// A class with a property of every stored type, a reference to another item,
// a list of kids, an owned inner item and a method and a signal for
// connections.
class Item : public Object {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    String GetName() const override { return name.IsEmpty() ? Object::GetName() : name; }

    static int32_t OnIn(const Property& handle, intptr_t argument);

    String name;
    int32_t count = 0;
    float real = 0.0f;
    Angle angle = 0;
    Vector position = {0.0f, 0.0f, 0.0f};
    Vector2 range = {0.0f, 0.0f};
    Quaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t packed = 0;
    int32_t cell[2] = {0, 0};
    int32_t box[3] = {0, 0, 0};
    Array<int32_t> numbers;
    Array<float> reals;
    Array<String> labels;
    Array<Vector> points;
    Array<Property> links;
    BitField tokens;
    Ref<Object> next;
    Ref<Object> inner;
    Array<Ref<Object>> kids;
    int32_t inCalls = 0;
};

// Derives from Item.
class Special : public Item {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};

// A class named "C" with a name and nothing else.
class NamedC : public Object {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    String GetName() const override { return name.IsEmpty() ? Object::GetName() : name; }

    String name;
};

// A scene part with a name and a value.
class Part : public Component {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    String GetName() const override { return name.IsEmpty() ? Component::GetName() : name; }

    String name;
    int32_t value = 0;
};

// Holds a part that reading fills in place rather than replacing it.
class Holder : public Object {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    Holder() : part(new Item()) {}

    int32_t value = 0;
    Ref<Object> part;
};

// A stream reading the text (copied into a buffer of its own).
Ref<XMLObjectStream> ReadingStream(const std::string& text);
// The text a stream in the mode writes for each object, closed.
std::string Written(Object* object, uint32_t extraMode = 0);
