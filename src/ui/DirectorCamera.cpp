/*
 * Keeps a director on one camera at a time, leaving the old one before the new one is recorded.
 */
#include "ui/DirectorCamera.h"

#include "core/Ref.h"
#include "scene/Camera.h"

void DirectorCamera::Attach(Component* director, Compound* owner) {
    Camera* newCamera = ObjectCast<Camera>(owner);
    if (!newCamera || newCamera == camera) {
        return;
    }
    // Held: the old camera may hold the director's last other reference.
    const Ref<Component> keep(director);
    Leave(director);
    camera = newCamera;
}

void DirectorCamera::Detach(const Compound* owner) {
    if (camera && owner == static_cast<const Compound*>(camera)) {
        camera = nullptr;
    }
}

void DirectorCamera::Leave(Component* director) {
    if (Camera* old = camera) {
        // Cleared before the removal, so a Detach arriving during it finds no camera to forget.
        camera = nullptr;
        old->RemoveComponent(director);
    }
}
