/*
 * Collects what the rooms submit, then draws it in a fixed order. Render walks the camera's views;
 * shapes come in through Submit, which filters them, and Queue, which puts them in a shader's
 * batch or a sorted list. Flush draws and empties these queues. Queued items point at their matrix
 * and group, so both must stay alive until the flush, and the pools are recycled after it. The
 * parallax pass changes just the matrix that goes into the queue.
 */
#include "render/RenderScene.h"

#include <cmath>

#include "object/ClassOrder.h"
#include "object/PropertyInfo.h"
#include "scene/Container.h"
#include "scene/RoomView.h"
#include "scene/Shape.h"

RenderScene::RenderScene(const RenderScene& other)
    : PassRenderer(other),
      shaderOverride(other.shaderOverride),
      Shadows(other.Shadows),
      Opaque(other.Opaque),
      Transparent(other.Transparent) {}

RenderScene::~RenderScene() {
    // Both lists are moved to the free list first, so the one loop below deletes all the records.
    FreeList(translucent);
    FreeList(transparent);
    while (freeRecords) {
        SortedRecord* next = freeRecords->next;
        delete freeRecords;
        freeRecords = next;
    }
}

Class* RenderScene::StaticClass() {
    ClassOrder::Ensure();
    static Class record("RenderScene", sizeof(RenderScene), PassRenderer::StaticClass(),
                        &CreateInstanceOf<RenderScene>, &CopyInstanceOf<RenderScene>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        record.SetCategory("Render");
        new PropertyInfo("Camera", T::kObject, 0, MemberOffset(&RenderScene::camera), &record,
                         Camera::StaticClass());
        new PropertyInfo("Shader", T::kObject, 0, MemberOffset(&RenderScene::shaderOverride), &record,
                         Material::StaticClass());
        new PropertyInfo("Shadows", T::kObject, 0, MemberOffset(&RenderScene::Shadows), &record,
                         PassRenderer::StaticClass());
        new PropertyInfo("Opaque", T::kBit + 0, 0, MemberOffset(&RenderScene::Opaque), &record);
        new PropertyInfo("Transparent", T::kBit + 0, 0, MemberOffset(&RenderScene::Transparent), &record);
    }
    return &record;
}

void RenderScene::Render(intptr_t) {
    if (Target) {
        Target->Bind();
    }
    if (!camera) {
        camera = CurrentCamera();
    }
    if (camera) {
        // The update may rebuild the views: they are read after it.
        const Ref<Camera> viewing = camera;
        viewing->Update();
        // The local reference keeps the camera and this array alive even if drawing replaces the
        // pass's camera.
        const Array<RoomView>& views = viewing->views;
        for (int32_t i = views.Count() - 1; i >= 0; --i) {
            // Drawing a room may shorten the array. If 3 views become 1 while view 2 draws, index
            // 1 is skipped and 0 still drawn.
            if (i >= views.Count()) {
                continue;
            }
            const RoomView& view = views[i];
            roomView = &view;
            if ((view.flags & RoomView::kDraw) && view.room) {
                frustum = &view.frustum;
                DrawRoom(view);
            }
        }
    }
    // Has to precede the resets below: the queued items still point at groups that RecycleGroups
    // takes back.
    Flush();
    roomView = nullptr;
    frustum = nullptr;
    group = nullptr;
    RecycleGroups();
}

void RenderScene::DrawRoom(const RoomView& view) {
    view.room->Draw(*this, IdentityMatrix);
}

void RenderScene::BeginGroup(const Ref<Object>& key) {
    if (group && group->view == roomView && group->key == key.Get()) {
        return;
    }
    RenderGroup* begun = AllocateGroup();
    begun->view = roomView;
    begun->key = key.Get();
    group = begun;
}

float RenderScene::DepthOf(const Matrix& world) {
    const Camera* current = CurrentCamera();
    if (!current) {
        return 0.0f;
    }
    const Matrix& view = current->view;
    // Dot product of the translation with the view matrix's third axis. The view's own translation
    // is left out, so depth counts from the world origin, not the camera; that shifts all depths
    // equally and leaves the sorting unchanged.
    return world.m[12] * view.m[2] + world.m[13] * view.m[6] + world.m[14] * view.m[10];
}

bool RenderScene::Accepts(Shape* shape, Shader* shader) const {
    if (!shader || !shape || !Admits(shape->flags)) {
        return false;
    }
    // Bit 0 alone decides, the same bit the "Opaque" and "Transparent" properties are declared
    // with.
    return shader->IsTransparent() ? (Transparent & 1) != 0 : (Opaque & 1) != 0;
}

void RenderScene::Submit(Shape* shape, Object* shader, const Matrix& world, int32_t part) {
    Shader* drawing = Material::ShaderOf(shader);
    if (!Accepts(shape, drawing)) {
        return;
    }
    // Only transparent items are sorted, so only they need their depth.
    Queue(shape, drawing, world, part, drawing->IsTransparent() ? DepthOf(world) : 0.0f);
}

void RenderScene::Queue(Shape* shape, Shader* shader, const Matrix& world, int32_t part, float depth) {
    if (!shader->IsTransparent()) {
        // The override replaces opaque shaders only; whether an item is transparent was decided by
        // its own shader, which transparent items also keep.
        Shader* queuing = shaderOverride ? static_cast<Shader*>(shaderOverride.Get()) : shader;
        // An empty batch means the shader is not listed yet, so each shader enters usedShaders
        // once per flush.
        if (queuing->batch.IsEmpty()) {
            usedShaders.Append(queuing);
        }
        // Keeps the vertex components that the shape has and the shader wants: 0111 and 0101 give
        // 0101.
        const uint32_t components = shape->VertexFormat() & queuing->VertexFormat(Shader::kAllButPositions);
        // Stores the address of the matrix, not a copy, so a caller must not pass a temporary.
        queuing->batch.Append(RenderItem{&world, group, part, components, shape});
        return;
    }
    SortedRecord* record = freeRecords;
    if (record) {
        freeRecords = record->next;
    } else {
        record = new SortedRecord();
    }
    const uint32_t components = shape->VertexFormat() & shader->VertexFormat(Shader::kAllButPositions);
    record->item = RenderItem{&world, group, part, components, shape};
    record->shader = shader;
    record->depth = depth;
    Insert(shader->IsTranslucent() ? translucent : transparent, record);
}

void RenderScene::Insert(SortedRecord*& head, SortedRecord* record) {
    SortedRecord** at = &head;
    // Strictly greater, so a new record goes ahead of its equals: a 5 added to 9, 5, 2 passes the
    // 9 and lands before the old 5. Working on the link itself makes the head no special case.
    while (*at && (*at)->depth > record->depth) {
        at = &(*at)->next;
    }
    record->next = *at;
    *at = record;
}

Shader* RenderScene::DrawList(SortedRecord* head, Shader* previous) {
    for (SortedRecord* record = head; record; record = record->next) {
        record->shader->Draw(*this, &record->item, 1, previous);
        previous = record->shader;
    }
    return previous;
}

void RenderScene::FreeList(SortedRecord*& head) {
    // The walk to the last record needs at least one. After it the whole list is spliced onto the
    // free records in one step.
    if (!head) {
        return;
    }
    SortedRecord* last = head;
    while (last->next) {
        last = last->next;
    }
    last->next = freeRecords;
    freeRecords = head;
    head = nullptr;
}

void RenderScene::Flush() {
    for (int32_t i = usedShaders.Count() - 1; i >= 0; --i) {
        Shader* shader = usedShaders[i];
        shader->Draw(*this, shader->batch.Data(), shader->batch.Count(), nullptr);
        // Needed for the next frame too: with items left, Queue would take the shader as listed
        // and it would not be drawn.
        shader->batch.Resize(0);
    }
    usedShaders.Resize(0);
    Shader* previous = DrawList(translucent, nullptr);
    FreeList(translucent);
    if (Shadows) {
        // Calls Render and not In, so the shadow pass's "Out" is not fired from here.
        Shadows->Render(0);
        // The shadow pass has drawn since, so the last translucent shader is no longer the
        // previous one.
        previous = nullptr;
    }
    DrawList(transparent, previous);
    FreeList(transparent);
    // Last, because the items drawn above read their matrices through pointers, including those
    // the parallax pass allocated.
    RecycleMatrices();
}

Class* RenderSceneWithParallax::StaticClass() {
    ClassOrder::Ensure();
    static Class record("RenderSceneWithParallax", sizeof(RenderSceneWithParallax), RenderScene::StaticClass(),
                        &CreateInstanceOf<RenderSceneWithParallax>, &CopyInstanceOf<RenderSceneWithParallax>);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        record.SetCategory("Render");
        new PropertyInfo("Parallax", T::kVector2, 0, MemberOffset(&RenderSceneWithParallax::Parallax), &record);
        new PropertyInfo("Threshold", T::kVector2, 0, MemberOffset(&RenderSceneWithParallax::Threshold), &record);
    }
    return &record;
}

void RenderSceneWithParallax::Submit(Shape* shape, Object* shader, const Matrix& world, int32_t part) {
    Shader* drawing = Material::ShaderOf(shader);
    if (!Accepts(shape, drawing)) {
        return;
    }
    const float depth = DepthOf(world);
    const float magnitude = std::fabs(depth);
    const Camera* current = CurrentCamera();
    // Written as a negation so that a depth that is not a number also goes unshifted.
    if (!(magnitude > Threshold.x) || !current) {
        Queue(shape, drawing, world, part, depth);
        return;
    }
    // Taken from the pool because the queued item keeps its address until the flush; a local
    // matrix would be gone by then.
    Matrix* shifted = AllocateMatrix();
    *shifted = world;
    const Vector& lookAt = current->current.lookAt;
    // With Parallax.x 0.1, lookAt.x 0.5 and depth 10 the shift is 0.5; a negative depth shifts the
    // other way.
    shifted->m[12] += Parallax.x * lookAt.x * depth;
    // Nested in the first threshold, so y moves only where x does. With thresholds 4 and 20, depth
    // 10 shifts x alone.
    if (magnitude > Threshold.y) {
        shifted->m[13] += Parallax.y * lookAt.y * depth;
    }
    // Sorted by the depth from before the shift.
    Queue(shape, drawing, *shifted, part, depth);
}
