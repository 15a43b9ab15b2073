#pragma once

#include <cstdint>

// The GL states the back end last handed to GL. Every drawing operation states
// the complete set of states it needs through these setters; a state reaches
// GL only when it differs from the one recorded (for the pairs, when either
// member differs). Nothing else changes these states, so the record stays
// true for as long as the context lives. Values are GL's own enumerants.
//
// One record for the process, for the one GL context the main loop draws
// with. Reset puts the record at the values OpenGLES::Init gives GL.
class GLStateCache {
public:
    // Matches no GL enumerant: the first request of such a state reaches GL.
    static constexpr uint32_t kUnset = 0xFFFFFFFFu;

    static GLStateCache& Get();

    // The record of a context whose state OpenGLES::Init has just set.
    void Reset();

    void SetDepthTest(bool on);
    void SetMatrixMode(uint32_t mode);
    void SetCullFace(bool on);
    void SetBlendFunc(uint32_t source, uint32_t destination);
    void SetShadeModel(uint32_t model);
    void SetDepthWrites(bool on);
    void SetFrontFace(uint32_t face);
    void SetAlphaFunc(uint32_t function, float reference);
    void SetLighting(bool on);
    void SetAlphaTest(bool on);
    void SetBlend(bool on);
    void SetTexturing(bool on);
    void SetColourMaterial(bool on);
    void SetVertexArray(bool on);
    void SetColourArray(bool on);
    void SetNormalArray(bool on);
    void SetTexCoordArray(bool on);

    bool DepthWrites() const { return depthWrites; }
    uint32_t MatrixMode() const { return matrixMode; }
    // The GL calls the setters made since the record was made or reset.
    int64_t CallCount() const { return calls; }

private:
    GLStateCache() { Reset(); }
    void Capability(bool& recorded, bool on, uint32_t capability);
    void ClientState(bool& recorded, bool on, uint32_t array);

    bool depthTest = true;
    uint32_t matrixMode = kUnset;
    bool cullFace = true;
    uint32_t blendSource = 0;
    uint32_t blendDestination = 0;
    uint32_t shadeModel = 0;
    bool depthWrites = true;
    uint32_t frontFace = 0;
    uint32_t alphaFunction = kUnset;
    float alphaReference = 0.0f;
    bool lighting = false;
    bool alphaTest = false;
    bool blend = false;
    bool texturing = false;
    bool colourMaterial = false;
    bool vertexArray = false;
    bool colourArray = false;
    bool normalArray = false;
    bool texCoordArray = false;
    int64_t calls = 0;
};
