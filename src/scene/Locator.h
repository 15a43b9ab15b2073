#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "scene/Node.h"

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
