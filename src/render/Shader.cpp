/*
 * Gives shaders harmless defaults: nothing is drawn, no vertex components are requested and no
 * texture is offered.
 */
#include "render/Shader.h"

Shader::~Shader() = default;

void Shader::Draw(Renderer&, RenderItem*, int32_t, Shader*) {}

void Shader::UpdateFlags() {}

void Shader::SetTint(const Colour&) {}

uint32_t Shader::VertexFormat(uint32_t) {
    return 0;
}

Texture* Shader::GetTexture(int32_t) {
    return nullptr;
}
