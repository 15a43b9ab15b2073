#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Angle.h"
#include "core/BitField.h"
#include "core/Colour.h"
#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Vector.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Object.h"
#include "object/Property.h"

// A class with one property of every stored type, named objects and lists
// of kids: the fixture of the property tests.
class Gadget : public Object {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    String GetName() const override { return name; }

    static int32_t OnIn(const Property& handle, intptr_t argument);

    String name;
    int32_t count = 0;
    float real = 0.0f;
    Angle angle = 0;
    Vector position = {0.0f, 0.0f, 0.0f};
    Vector2 range = {0.0f, 0.0f};
    Quaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t packed = 0;
    Colour colour = {0.0f, 0.0f, 0.0f, 0.0f};
    int32_t mode = 0;
    uint32_t bits = 0;
    int32_t cell[2] = {0, 0};
    int32_t box[3] = {0, 0, 0};
    Matrix matrix = IdentityMatrix;
    Property link;
    Array<int32_t> numbers;
    Array<float> data;
    Array<String> labels;
    Array<Vector> points;
    Array<Ref<Object>> kids;
    Ref<Object> target;
    Ref<Object> parent;
    BitField flags;
    int32_t inCalls = 0;
};

// Derives from Gadget and adds one property.
class Widget : public Gadget {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    int32_t extra = 0;
};

// A class unrelated to Gadget, for class checks.
class Stranger : public Object {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};

// A class whose values live behind its accessors: it records each call.
class Keeper : public Object {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;

    struct Call {
        std::string name;
        intptr_t location;
        int64_t value;
    };
    std::vector<Call> sets;
    int32_t level = 0;
    Vector heading = {0.0f, 0.0f, 0.0f};
    String title;
    std::vector<int32_t> values;
    int32_t notified = 0;  // a directly stored value with the notify flag
};

// A Gadget that counts its destructions.
class Counted : public Gadget {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    ~Counted() override { ++destroyed; }
    static int destroyed;
};

// The container family: "TestContainer" is the abstract base's name, and
// three creatable classes register under it; "TestHole" derives from the
// voxel one. TestList registers last and creates by the name.
class TestContainer : public Object {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};
class TestVoxel : public TestContainer {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};
class TestHole : public TestVoxel {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};
class TestOctree : public TestContainer {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};
class TestList : public TestContainer {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};

// A generic class and its back end registered under its own name.
class TestSound : public Object {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};
class TestBackEndSound : public TestSound {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};

// A Gadget that reports what happens to it: its "Take" method and the
// owner hook of its notified "Watched" property append its name to a shared
// order and run an optional action; it counts the connection changes it
// hears. "Friend" refers to an unrelated class, "Secret" stays out of
// snapshots and property copies, "Always" is written even when zero.
class Listener : public Gadget {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    void ConnectionChanged(Connection*) override { ++changes; }
    bool IsTransient() const override { return transient; }

    static int32_t OnTake(const Property& handle, intptr_t argument);
    // Names in the order their methods and hooks ran.
    static std::vector<std::string> order;

    int32_t watched = 0;
    int32_t secret = 0;
    int32_t always = 0;
    Ref<Object> pal;
    int32_t answer = 1;  // what Take returns
    int32_t changes = 0;
    bool transient = false;
    std::function<void()> action;
};

// A small class for dumps: a name, a size, the next twig, an owner that
// lives elsewhere and a few numbers.
class Twig : public Object {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    String GetName() const override { return name; }

    String name;
    float size = 0.0f;
    Ref<Object> next;
    Ref<Object> owner;
    Array<int32_t> numbers;
};

// Stands for the scene's node in the dump: a class named "Node". Abstract,
// so that it takes creation by that name from no one.
class TestNode : public Twig {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};
