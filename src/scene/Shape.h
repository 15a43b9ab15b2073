#pragma once

#include <cstdint>

#include "core/String.h"
#include "scene/Compound.h"
#include "scene/Message.h"

struct DrawRecord;

// The geometric component: every drawable or collidable piece of geometry is
// a shape held as a part of a node. A shape tells the scene when its bits
// change, through a ShapeShift message to the current world.
class Shape : public Compound {
public:
    // Flags 0xA02 (visible, shape, modifier bit following its parts).
    explicit Shape(int32_t kind_);
    // Flags, radius, kind and name are copied; no parts.
    Shape(const Shape& other);
    ~Shape() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void SetProperty(const Property& handle, const void* value) override;
    intptr_t GetProperty(const Property& handle, intptr_t* word) override;
    // Shared when sharable and no real copy is asked for; a given copy is
    // returned as it is.
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override;
    // An empty lone material slot and a name that is only the class name are
    // not written.
    void Write(const Property& handle, ObjectStream* stream, const Property* prototype) override;
    // Its own name, else the class name.
    String GetName() const override;
    // Offered to every part; true when any took it.
    int32_t Receive(Message* message) override;
    // Only a shape without parts may be shared.
    bool IsSharable() const override;
    // A solid shape leaves the former body and joins the new one.
    void SetPhysics(Physics* newPhysics, Physics* former, Node* node) override;
    // The modifier bit follows the parts; a change is announced.
    bool ComponentChanged(Component* component, int32_t reason) override;

    virtual void SetName(const String& text);
    // Draws the shape from the record the renderer hands over.
    virtual void Render(DrawRecord& record) = 0;
    virtual uint32_t VertexFormat() const;
    virtual int32_t MaterialCount() const;
    // Materials belong to the rendering layer: the scene holds them as
    // objects of the class the "Material" list refers to.
    virtual Object* GetMaterial(int32_t index) const;
    virtual void SetMaterial(Object* material, int32_t index);
    // The materials' class, which registers itself here as the referenced
    // class of every shape's "Material" list.
    static void SetMaterialClass(Class* record);

    // The collision kind: selects the pair routine in the collider's table.
    int32_t kind = 0;
    String name;
};

// The notice that a shape changed (id 19): subject the shape, destination
// the current world, first argument the change reason.
class ShapeShift : public UberMessage {
public:
    ShapeShift(Shape* shape, Object* world, int32_t reason);

    // Delivered at once to the current world, unless objects are being read
    // or nobody holds the shape yet.
    static void Send(Shape* shape, int32_t reason);
    // Send with reason 4: the shape's own bits changed.
    static void SendChanged(Shape* shape);
};
