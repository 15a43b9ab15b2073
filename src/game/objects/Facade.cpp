#include "game/objects/Facade.h"

#include <cmath>

#include "core/Console.h"
#include "geometry/Box.h"
#include "geometry/Curve.h"
#include "geometry/Mesh.h"
#include "object/Property.h"
#include "render/Materials.h"
#include "scene/Container.h"
#include "scene/Renderer.h"
#include "scene/Visitor.h"

namespace {

// Held from the first facade to the run's shut-down.
Ref<Object> facadeMaterial;

constexpr uint32_t kAllIndices = 0xFFFFFFFFu;

// Collects the "Facade" curves of static scenery as profiles, joining each
// new one into those it comes near. A box kept for each profile passes by
// the profiles too far away to join without measuring their segments; a
// joined profile lies within the two boxes.
class FacadeVisitor : public Visitor {
public:
    FacadeVisitor(const FacadeBounds& bounds_, Physics* scenery_, ProfileList& profiles_)
        : bounds(bounds_), scenery(scenery_), profiles(profiles_) {}

    // Moving objects (nodes with a body of their own) are passed by, with
    // all below them; static scenery the world adopted counts while shown.
    bool VisitNode(Node* node) override {
        if (!node->physics) {
            return true;
        }
        return node->physics == scenery && node->HasFlags(ComponentFlag::kVisible);
    }

    void VisitShape(Shape* shape, Node* node) override {
        const Curve* curve = ObjectCast<Curve>(shape);
        if (!curve || !curve->GetName().EqualsText("Facade")) {
            return;
        }
        const int32_t points = curve->PointCount();
        if (points > Facade::kMaxCurvePoints) {
            Log() << "**ERR** " << "Facade::Build leaving out a Facade curve of " << points << " points" << EndLine;
            return;
        }
        // No more points are gathered than one mesh can hold.
        if (points > Mesh::kMaxVertices - taken) {
            if (!full) {
                Log() << "**ERR** " << "Facade::Build outlines past " << Mesh::kMaxVertices << " points left out"
                      << EndLine;
                full = true;
            }
            return;
        }
        taken += points;
        Profile& made = profiles.Append();
        if (!made.FromCurve(*curve, node->WorldMatrix(), bounds)) {
            profiles.RemoveAt(profiles.Count() - 1);
            return;
        }
        boxes.Append(made.Box());
        // The new outline merges with every earlier one it comes near, and
        // each merge may reach further ones.
        int32_t current = profiles.Count() - 1;
        for (int32_t m = profiles.Count() - 1; m >= 0; --m) {
            if (m == current || boxes[m].FarFrom(boxes[current])) {
                continue;
            }
            if (profiles[m].Join(profiles[current])) {
                boxes[m].Include(boxes[current]);
                profiles.RemoveAt(current);
                boxes.RemoveAt(current);
                current = m;
            }
        }
    }

private:
    const FacadeBounds& bounds;
    Physics* scenery;
    ProfileList& profiles;
    Array<OutlineBox> boxes;
    int32_t taken = 0;
    bool full = false;
};

}  // namespace

Facade::Facade(Container* owningHole, Container* searched)
    : Shape(kKind), hole(owningHole), scene(searched ? searched : owningHole) {
    if (!facadeMaterial) {
        UberShader* made = ObjectCast<UberShader>(Class::CreateByName(String::Wrap("UberShader")));
        if (made) {
            made->renderFlags |= UberShader::kDisableLighting;
            made->colour = kEarthColour;
            made->UpdateFlags();
        }
        facadeMaterial = made;
    }
}

Facade::~Facade() {
    OutlineMesh = nullptr;
}

Object* Facade::FacadeMaterial() {
    return facadeMaterial.Get();
}

void Facade::ReleaseMaterial() {
    facadeMaterial = nullptr;
}

void Facade::Draw(Renderer& renderer, const Matrix& world) {
    renderer.Submit(this, facadeMaterial.Get(), world, 0);
}

void Facade::DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t, intptr_t extra) {
    Object* shader = reinterpret_cast<Object*>(extra);
    renderer.Submit(this, shader ? shader : facadeMaterial.Get(), matrix, 0);
}

void Facade::Render(DrawRecord& record) {
    if (!OutlineBuilt) {
        Build();
    }
    if (OutlineMesh) {
        OutlineMesh->Render(record);
    }
}

uint32_t Facade::VertexFormat() const {
    return Format::kPosition;
}

Box* Facade::VolumeBox(Object* hole) {
    if (!hole) {
        return nullptr;
    }
    const Property whole = Property::ForObject(hole);
    const int32_t n = whole.Count();
    for (int32_t i = 0; i < n; ++i) {
        const Property member = whole.Child(i);
        if (member.info && member.info->name.EqualsText("Volume")) {
            return ObjectCast<Box>(member.GetObject());
        }
    }
    return nullptr;
}

FacadeBounds Facade::Bounds() const {
    const Box* box = VolumeBox(hole);
    if (!box) {
        return {kUnboundedReach, -kUnboundedReach, -kUnboundedReach, kUnboundedReach};
    }
    // A damaged file's box may reach infinity (or give no number at all):
    // that edge is as far as a hole without a box goes, or the outlines
    // would be closed round corners at infinity.
    const auto reach = [](float edge, float unbounded) { return std::isfinite(edge) ? edge : unbounded; };
    return {reach(box->centre.y + box->half.y + kBoundsMargin, kUnboundedReach),
            reach(box->centre.y - box->half.y - kBoundsMargin, -kUnboundedReach),
            reach(box->centre.x - box->half.x - kBoundsMargin, -kUnboundedReach),
            reach(box->centre.x + box->half.x + kBoundsMargin, kUnboundedReach)};
}

void Facade::Build() {
    OutlineBuilt = true;
    const FacadeBounds bounds = Bounds();
    ProfileList profiles;
    if (scene) {
        FacadeVisitor visitor(bounds, scene->physics, profiles);
        scene->Accept(visitor);
    }

    // Closed and counted from the last to the first. 16-bit indices reach
    // 65536 vertices: the profiles that would pass that are left out, or
    // their indices would wrap onto the wrong vertices.
    int32_t vertexTotal = 0;
    int32_t indexTotal = 0;
    int32_t first = profiles.Count();
    for (int32_t i = profiles.Count() - 1; i >= 0; --i) {
        Profile& profile = profiles[i];
        profile.Close(bounds);
        if (profile.Triangles().IsEmpty()) {
            profile.Triangulate();
        }
        if (vertexTotal + profile.PointCount() > Mesh::kMaxVertices) {
            Log() << "**ERR** " << "Facade::Build outline clipped at " << Mesh::kMaxVertices << " vertices" << EndLine;
            break;
        }
        vertexTotal += profile.PointCount();
        indexTotal += profile.Triangles().Count();
        first = i;
    }
    if (vertexTotal == 0) {
        OutlineMesh = nullptr;
        return;
    }

    Ref<Mesh> made(ObjectCast<Mesh>(Mesh::StaticClass()->CreateInstance()));
    if (!made) {
        Log() << "**ERR** " << "Facade::Build unable to create a Mesh" << EndLine;
        OutlineMesh = nullptr;
        return;
    }
    made->AddSection(PrimitiveType::kTriIndex16, indexTotal / 3);
    made->SetVertexFormat(Format::kPosition, vertexTotal);
    int32_t stride = 0;
    uint8_t* vertices = made->EditElement(Format::kPositionElement, stride);
    uint16_t* indices = indexTotal > 0 ? made->EditIndexData(kAllIndices) : nullptr;
    if (!vertices || (indexTotal > 0 && !indices)) {
        Log() << "**ERR** " << "Facade::Build unable to fill a mesh of " << vertexTotal << " vertices" << EndLine;
        OutlineMesh = nullptr;
        return;
    }
    int32_t written = 0;
    int32_t indexAt = 0;
    for (int32_t i = profiles.Count() - 1; i >= first; --i) {
        const Profile& profile = profiles[i];
        for (const Vector2& p : profile.Outline()) {
            Vector* at = reinterpret_cast<Vector*>(vertices + static_cast<size_t>(written) * static_cast<size_t>(stride));
            *at = {p.x, p.y, kDepth};
            ++written;
        }
        const int32_t offset = written - profile.PointCount();
        for (const uint16_t index : profile.Triangles()) {
            indices[indexAt++] = static_cast<uint16_t>(index + offset);
        }
    }
    made->CommitIndices(kAllIndices);
    made->CommitVertexData(Format::kPosition, false);
    OutlineMesh = made;
}
