#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "scene/Node.h"

class Curve;
class Shape;

// A marker node: a place in the scene with no geometry of its own (start and
// end points, regions, paths). Ordinary renderers pass it by, since it is not
// visible; where it is drawn or picked it shows the icon node of its class,
// loaded on first need. Visitors see it through VisitLocator, and its parts
// are not offered to them.
class Locator : public Node {
public:
    // Not visible; the locator flag set.
    Locator();
    // The source's flags, name and placement.
    Locator(const Locator& other) : Node(other) {}
    ~Locator() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // DrawTransformed at the world placement.
    void Draw(Renderer& renderer, const Matrix& world) override;
    // The class icon at the matrix; the locator takes the icon's radius.
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    // The query's ray against the class icon in the locator's space, whatever
    // the query's mask; a hit names the locator.
    bool RayCast(const RayQuery& localRay, RayQuery& query) override;
    // The icon's radius, at least a speck.
    void ComputeVolume() override;
    void Accept(Visitor& visitor) override;

    // The icon node of the object's class, loaded once; null when the class
    // has none.
    Node* Icon() const;
};

// A locator marking out a volume with a list of shapes. It draws nothing and
// is never hit.
class Region : public Locator {
public:
    Region();
    // No shapes: the object model's copy fills them in.
    Region(const Region& other);
    ~Region() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // Nothing: a region never gets "Shadows".
    void Setup(Object* owner) override;
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    bool RayCast(const RayQuery& localRay, RayQuery& query) override;

    Array<Ref<Shape>> shapes;
};

// A locator that owns a curve: drawn and picked through it, and placed at the
// centre of the curve's points.
class Path : public Locator {
public:
    Path();
    // No curve: the object model's copy, or Setup, gives it one.
    Path(const Path& other);
    ~Path() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // Makes a fresh curve, which adds itself to the path's parts, and
    // centres the path on it.
    void Setup(Object* owner) override;
    // A shape change of the curve is a change of the path's bounds.
    int32_t Receive(Message* message) override;
    // The curve at the matrix, whatever the renderer's masks.
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) override;
    // The curve decides, when its flags meet the query's mask.
    bool RayCast(const RayQuery& localRay, RayQuery& query) override;
    // Moves the path to the centre of the box around the curve's points,
    // the points the other way so that each keeps its place in the scene;
    // the radius reaches the farthest point. Without points the path keeps
    // its place and gets the radius 0.
    void ComputeVolume() override;

    Ref<Curve> curve;

private:
    // Set while the points move: each move is announced, and the notice
    // comes back to the path as a change of its bounds, which must not
    // centre the path again in the middle of it.
    bool centring = false;
};
