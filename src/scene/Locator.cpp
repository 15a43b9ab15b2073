#include "scene/Locator.h"

#include <cmath>

#include "core/RayQuery.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/Container.h"
#include "scene/Message.h"
#include "scene/Shape.h"
#include "scene/Visitor.h"

namespace {

// The radius of a locator without an icon: small, but not 0, which would
// mean not computed yet.
constexpr float kSpeck = 5e-8f;

}  // namespace

// Locators.

Locator::Locator() {
    flags = (flags & ~ComponentFlag::kVisible) | ComponentFlag::kLocator;
}

Class* Locator::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Locator", sizeof(Locator), Node::StaticClass(), &Locator::Create, &Locator::CreateCopy);
    if (record.BeginRegistration()) {
        record.SetPluralName("Locator");
    }
    return &record;
}

Object* Locator::Create() {
    return new Locator();
}

Object* Locator::CreateCopy(const Object* source) {
    return new Locator(*static_cast<const Locator*>(source));
}

Node* Locator::Icon() const {
    Class* record = GetClass();
    // Loading is tried only while the record has no icon and does not report one as loaded, so a
    // class without an icon is not loaded again at every draw.
    if (!record->GetIcon() && !record->IconLoaded()) {
        record->LoadIcon();
    }
    Object* icon = record->GetIcon();
    return ObjectCast<Node>(icon);
}

void Locator::Draw(Renderer& renderer, const Matrix&) {
    DrawTransformed(renderer, world.matrix, 1, 0);
}

void Locator::DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t mode, intptr_t extra) {
    const Ref<Node> icon(Icon());
    if (!icon) {
        return;
    }
    // The icon's radius may become known only after this node was bounded. A container parent
    // keeps its own record of its kids' spheres, so it is told when the radius differs.
    if (radius != icon->radius) {
        radius = icon->radius;
        if (parent && parent->HasFlags(ComponentFlag::kContainer)) {
            static_cast<Container*>(parent)->KidResized(this);
        }
    }
    icon->DrawTransformed(renderer, matrix, mode, extra);
}

bool Locator::RayCast(const RayQuery&, RayQuery& query) {
    const Ref<Node> icon(Icon());
    if (!icon) {
        return false;
    }
    // The icon is tested with a copy of the query, and the caller's query is written only after a
    // hit, so a miss leaves it unchanged.
    RayQuery local = query;
    LocalRay(query, local);
    if (!icon->RayCast(local, local)) {
        return false;
    }
    query.hit = this;
    query.distance = local.distance;
    query.hitShape = local.hitShape;
    for (int32_t i = 0; i < 4; ++i) {
        query.hitIndex[i] = local.hitIndex[i];
    }
    return true;
}

void Locator::ComputeVolume() {
    radius = kSpeck;
    if (const Node* icon = Icon()) {
        if (icon->radius > radius) {
            radius = icon->radius;
        }
    }
}

void Locator::Accept(Visitor& visitor) {
    visitor.VisitLocator(this);
}

// Regions.

Region::Region() = default;

Region::Region(const Region& other) : Locator(other) {}

Region::~Region() {
    shapes.Clear();
}

Class* Region::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Region", sizeof(Region), Locator::StaticClass(), &Region::Create, &Region::CreateCopy);
    if (record.BeginRegistration()) {
        new PropertyInfo("Shape", PropertyType::kObjectList, 0, MemberOffset(&Region::shapes), &record,
                         Shape::StaticClass());
    }
    return &record;
}

Object* Region::Create() {
    return new Region();
}

Object* Region::CreateCopy(const Object* source) {
    return new Region(*static_cast<const Region*>(source));
}

void Region::Setup(Object*) {}

void Region::DrawTransformed(Renderer&, const Matrix&, int32_t, intptr_t) {}

bool Region::RayCast(const RayQuery&, RayQuery&) {
    return false;
}
