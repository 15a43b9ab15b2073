#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../NodeTesting.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "editor/Editor.h"
#include "scene/ListContainer.h"
#include "scene/Picking.h"
#include "scene/Shape.h"
#include "ui/Joystick.h"
#include "ui/Mouse.h"

// Shapes that declare sizes as the bounds measurement reads them: a block
// ("Width", "Height", "Depth", "Centre"), a slab (only "Width" and
// "Height") and a ball ("Radius").
class TestBlock : public Shape {
public:
    TestBlock() : Shape(0) {}
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    void Render(DrawRecord&) override {}

    float width = 1.0f;
    float height = 1.0f;
    float depth = 1.0f;
    Vector centre = ZeroVector;
};

class TestSlab : public Shape {
public:
    TestSlab() : Shape(0) {}
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    void Render(DrawRecord&) override {}

    float width = 0.0f;
    float height = 0.0f;
};

class TestBall : public Shape {
public:
    TestBall() : Shape(0) {}
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    void Render(DrawRecord&) override {}

    float radius = 0.0f;
};

// A node with a unit block, bounding radius 1, at the position.
Node* MakeBlockNode(const char* name, Node* parent, const Vector& position, const Vector& size = {1.0f, 1.0f, 1.0f});
void PlaceAt(Node* node, const Vector& position);
// Each coordinate within 1e-5.
void ExpectAt(const Vector& actual, const Vector& expected);

// A camera straight above the xy plane looking down -z: pixel (x, y) sees
// the world point (x, y) / kPixelsPerUnit, every ray starting at z = 10. A
// pick hits the nearest listed node within two pixels of the point.
class TopView : public PickView {
public:
    static constexpr float kPixelsPerUnit = 10.0f;

    void ScreenToRay(int32_t x, int32_t y, RayQuery& query) override;
    bool RayCast(RayQuery& query) override;
    void WorldToScreen(int32_t pixel[2], const Vector& point) const override;

    std::vector<Node*> pickable;
};

// A touch screen with the touches the test puts down.
class TestTouches : public TouchScreen {
public:
    int32_t TouchCount() const override { return count; }
    TouchPoint* Touch(int32_t) override { return &touch; }

    int32_t count = 1;
    TouchPoint touch;
};

class TestEditor : public Editor {
public:
    void Setup() override {}
    void ActivatePicked(Node* node) override { activated.push_back(node); }
    void EditStarted() override { ++started; }
    void EditFinished() override { ++finished; }
    void NodeMoved(Node* node) override { moved.push_back(node); }
    bool CanDropCopy(Node*) override { return dropCopies; }

    std::vector<std::string> Selected() const;

    std::vector<Node*> activated;
    std::vector<Node*> moved;
    int started = 0;
    int finished = 0;
    bool dropCopies = true;
};

// The devices, the view and an editor in the xy plane (EditPlane (0, 0, 1)),
// snapping off, with a room of its own made the camera's room.
class ToolFixture {
public:
    ToolFixture();
    ~ToolFixture();

    // The pointer at the pixel, with the buttons held (bit 0 primary, bit 1
    // secondary).
    void Point(int32_t x, int32_t y, int32_t buttons);
    void HoldModifier(bool held) { keyboard->SetHeld(224, held); }
    // How many records the undo list holds, and their flags, newest first.
    std::vector<int32_t> UndoFlags() const;
    // Blocks A, B and C at x = 1, 2 and 3, pickable, with the tool the
    // editor's.
    void PlaceThreeBlocks(Tool* tool);

    TopView view;
    Ref<Mouse> pointer;
    Ref<Keyboard> keyboard;
    Ref<TestEditor> editor;
    Ref<ListContainer> room;
    Node* a = nullptr;
    Node* b = nullptr;
    Node* c = nullptr;

private:
    int32_t screen[2];
};
