#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "render/Material.h"
#include "render/RenderPass.h"

// The pass that draws what a camera sees, room by room. Opaque items are
// batched per shader and each batch drawn in one call; transparent items go
// into two lists sorted back to front and are drawn one by one, around an
// optional shadow renderer.
class RenderScene : public PassRenderer {
public:
    RenderScene() = default;
    // Target, camera, masks, override, shadows and the two switches; the
    // queues start empty.
    RenderScene(const RenderScene& other);
    RenderScene& operator=(const RenderScene&) = delete;
    // Frees the sorted records.
    ~RenderScene() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Binds the target, takes the current camera when it has none (and keeps
    // it), updates the camera and draws its room views, last first, then
    // flushes.
    void Render(intptr_t argument) override;
    // Keeps the current group while its view and key stay the same.
    void BeginGroup(const Ref<Object>& key) override;
    void Submit(Shape* shape, Object* shader, const Matrix& world, int32_t part) override;
    // Opaque batches (last used shader first), translucent items back to
    // front, the shadows, transparent items back to front.
    void Flush() override;

    // The depth of a world matrix's translation along the current camera's
    // view direction; larger is farther. 0 without a current camera.
    static float DepthOf(const Matrix& world);

    Ref<Material> shaderOverride;
    Ref<PassRenderer> Shadows;
    int32_t Opaque = 1;
    int32_t Transparent = 1;

protected:
    // Draws one room view that is marked for drawing and has a room, with
    // the view and its frustum current: the room draws itself.
    virtual void DrawRoom(const RoomView& view);
    // The queuing shared by the scene passes: the masks, then the opaque or
    // the transparent path, with the depth already known.
    void Queue(Shape* shape, Shader* shader, const Matrix& world, int32_t part, float depth);
    // Which path a drawable takes; none when it is dropped.
    bool Accepts(Shape* shape, Shader* shader) const;

private:
    // A transparent item and what sorts it; a pointer to it serves as one
    // RenderItem.
    struct SortedRecord {
        RenderItem item;
        Shader* shader;
        float depth;
        SortedRecord* next;
    };

    static void Insert(SortedRecord*& head, SortedRecord* record);
    // Draws a list one record per call; answers the last shader that drew.
    Shader* DrawList(SortedRecord* head, Shader* previous);
    void FreeList(SortedRecord*& head);

    Array<Shader*> usedShaders;
    SortedRecord* translucent = nullptr;
    SortedRecord* transparent = nullptr;
    SortedRecord* freeRecords = nullptr;
};

// A scene pass that shifts geometry sideways in proportion to its depth and
// to where the camera looks, for layered backgrounds.
class RenderSceneWithParallax : public RenderScene {
public:
    RenderSceneWithParallax() = default;
    RenderSceneWithParallax(const RenderSceneWithParallax& other) = default;
    ~RenderSceneWithParallax() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void Submit(Shape* shape, Object* shader, const Matrix& world, int32_t part) override;

    Vector2 Parallax = {0.0f, 0.0f};
    // Depth magnitudes up to which nothing moves.
    Vector2 Threshold = {0.0f, 0.0f};
};
