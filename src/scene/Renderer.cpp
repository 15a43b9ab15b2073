#include "scene/Renderer.h"

#include "object/Object.h"

Renderer::~Renderer() {
    for (Matrix* block : blocks) {
        delete[] block;
    }
}

Matrix* Renderer::TakeMatrix() {
    const int32_t block = used / kBlock;
    if (block >= blocks.Count()) {
        blocks.Append(new Matrix[kBlock]);
    }
    Matrix* taken = &blocks[block][used % kBlock];
    ++used;
    return taken;
}

void Renderer::BeginGroup(const Ref<Object>&) {}

bool Renderer::IsInFront(const Node*) const {
    return true;
}

void Renderer::Submit(Shape*, Object*, const Matrix&, int32_t) {}
