/*
 * Gives a parametric shape its generated mesh on first need and keeps that mesh in step with the
 * shape's numbers. Render and VisitGeometry go through EnsureMesh, which borrows the mesh of an
 * equal shape in the process-wide list or makes a new one. A change of the numbers ends in
 * Invalidate, which drops the mesh so that the next use looks or builds again. A shape joins the
 * list as it gets its mesh and must leave it before the mesh reference is cleared.
 */
#include "geometry/ParametricShape.h"

#include <cmath>
#include <cstring>

#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/Message.h"
#include "scene/Renderer.h"

namespace {

PropertyInfo* centreInfo = nullptr;

// The shapes that hold a generated mesh, oldest first; not counted. Never
// destroyed: shapes held by other process-wide objects leave it during exit.
// Its storage goes whenever it empties.
Array<ParametricShape*>& MeshCache() {
    static Array<ParametricShape*>* cache = new Array<ParametricShape*>();
    return *cache;
}

// The subtraction is done in double. From 0.5 upward, neighbouring floats lie more than 5e-8
// apart, so only identical coordinates match there. A coordinate that is not a number never
// matches.
bool SameCentre(const Vector& a, const Vector& b) {
    return std::fabs(static_cast<double>(a.x) - b.x) < 5e-8 && std::fabs(static_cast<double>(a.y) - b.y) < 5e-8 &&
           std::fabs(static_cast<double>(a.z) - b.z) < 5e-8;
}

}  // namespace

// The copy starts with a null mesh and so outside the list; its first EnsureMesh normally finds
// the source's mesh there.
ParametricShape::ParametricShape(const ParametricShape& other)
    : Shape(other), centre(other.centre), material(other.material) {}

ParametricShape::~ParametricShape() {
    LeaveCache();
}

Class* ParametricShape::StaticClass() {
    ClassOrder::Ensure();
    static Class record("ParametricShape", sizeof(ParametricShape), Shape::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        centreInfo = new PropertyInfo("Centre", PropertyType::kVector, PropertyFlag::kSetter,
                                      MemberOffset(&ParametricShape::centre), &record);
    }
    return &record;
}

// The value must point at a whole Vector. Centre is handled here because the mesh has it built
// into its vertices, so a bare store would leave the old picture.
void ParametricShape::SetProperty(const Property& handle, const void* value) {
    if (handle.Is(centreInfo)) {
        std::memcpy(&centre, value, sizeof(centre));
        Invalidate(true);
        return;
    }
    Shape::SetProperty(handle, value);
}

void ParametricShape::Invalidate(bool moved) {
    // The radius comes first, so that whoever hears the announcement finds the new one.
    ComputeVolume();
    const bool solidMove = moved && HasFlags(ComponentFlag::kSolid);
    ShapeShift::Send(this, solidMove ? ChangeReason::kBodyMoved : ChangeReason::kKidMoved);
    // This has to precede the reset: LeaveCache does nothing once the mesh is null, and the list
    // would keep a pointer to this shape even after its destruction.
    LeaveCache();
    mesh = nullptr;
}

void ParametricShape::LeaveCache() {
    if (!mesh) {
        return;
    }
    Array<ParametricShape*>& cache = MeshCache();
    const int32_t n = cache.Count();
    const int32_t at = cache.Find(this);
    if (at < 0) {
        return;
    }
    // The last entry fills the gap, so nothing is shifted: taking B out of A, B, C, D leaves A, D,
    // C.
    cache[at] = cache[n - 1];
    if (n == 1) {
        cache.Clear();
    } else {
        cache.Resize((n - 1) * static_cast<int32_t>(sizeof(ParametricShape*)));
    }
}

int32_t ParametricShape::MeshCacheCount() {
    return MeshCache().Count();
}

// 2.9 gives 2, -1.7 gives -1 and 0.5 gives 0. A message of another type gives 0, and so does a
// factor that is not a number, since the comparison then fails.
float ParametricShape::ResizeFactor(Message* message) {
    const UberMessage* uber = dynamic_cast<const UberMessage*>(message);
    const float factor = uber ? uber->GetReal(0) : 0.0f;
    // Truncated toward zero; what no integer holds scales by 0.
    return std::fabs(factor) < 2147483520.0f ? std::trunc(factor) : 0.0f;
}

int32_t ParametricShape::PassOn(Message* message) {
    const int32_t taken = Shape::Receive(message);
    return mesh ? (mesh->Receive(message) | taken) : taken;
}

void ParametricShape::Draw(Renderer& renderer, const Matrix& world) {
    renderer.Submit(this, material.Get(), world, 0);
}

// A non-null extra is the address of an object to draw with in place of the shape's own material.
void ParametricShape::DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t, intptr_t extra) {
    Object* shader = reinterpret_cast<Object*>(extra);
    renderer.Submit(this, shader ? shader : material.Get(), matrix, 0);
}

void ParametricShape::Render(DrawRecord& record) {
    EnsureMesh();
    if (mesh) {
        mesh->Render(record);
    }
}

void ParametricShape::VisitGeometry(GeometryVisitor& visitor, const Matrix& world) {
    EnsureMesh();
    if (mesh) {
        mesh->VisitGeometry(visitor, world);
    }
}

uint32_t ParametricShape::VertexFormat() const {
    // Position | Normal until there is a mesh.
    return mesh ? mesh->VertexFormat() : (2u | 4u);
}

void ParametricShape::EnsureMesh() {
    if (mesh) {
        return;
    }
    Array<ParametricShape*>& cache = MeshCache();
    const Class* record = GetClass();
    for (int32_t i = 0; i < cache.Count(); ++i) {
        ParametricShape* other = cache[i];
        // The class test must come first, because SameNumbers expects a shape of the same class.
        if (other->GetClass() == record && SameCentre(other->centre, centre) && SameNumbers(*other)) {
            mesh = other->mesh;
            cache.Append(this);
            return;
        }
    }
    // When no mesh could be made the shape stays out of the list, and the next call tries again.
    mesh = MakeMesh();
    if (mesh) {
        cache.Append(this);
    }
}
