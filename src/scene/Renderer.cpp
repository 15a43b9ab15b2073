#include "scene/Renderer.h"

#include "object/Object.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/RoomView.h"

Renderer::Renderer()
    : groupPool(static_cast<int32_t>(sizeof(RenderGroup))), matrixPool(static_cast<int32_t>(sizeof(Matrix))) {}

Renderer::~Renderer() = default;

void Renderer::BeginGroup(const Ref<Object>&) {}

bool Renderer::IsInFront(const Node* node) const {
    const Camera* camera = CurrentCamera();
    if (!camera || camera->Portals() != Camera::PortalMode::kMultiRoom || !roomView || !node) {
        return true;
    }
    // The node's z axis (third row of its world matrix) turned by the view's
    // rotation alone: an eye-space z of 0 or less faces the camera.
    const Matrix& world = node->WorldMatrix();
    const Matrix& view = roomView->view;
    const float z = world.m[8] * view.m[2] + world.m[9] * view.m[6] + world.m[10] * view.m[10];
    return z <= 0.0f;
}

void Renderer::Submit(Shape*, Object*, const Matrix&, int32_t) {}

void Renderer::Flush() {
    RecycleMatrices();
}
