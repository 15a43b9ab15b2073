/*
 * Filters GL state changes: each setter compares the request with a recorded value and, when they
 * differ, stores it, counts a call and passes it to GL. The on/off states share two helpers,
 * Capability and ClientState, except depth writes, while modes and pairs compare their own fields.
 * GL is never asked for its state, so a change made around the setters leaves the record wrong
 * until Reset, which rewrites the record without touching GL.
 */
#include "backend/gles/GLStateCache.h"

#include <GLES/gl.h>

GLStateCache& GLStateCache::Get() {
    // Made on the first call. The constructor only runs Reset, which makes no GL call, so this
    // works before a context exists.
    static GLStateCache cache;
    return cache;
}

void GLStateCache::Reset() {
    depthTest = true;
    matrixMode = kUnset;
    cullFace = true;
    // A pair no operation asks for: the first request always reaches GL.
    blendSource = GL_SRC_ALPHA;
    blendDestination = GL_SRC_ALPHA;
    shadeModel = GL_SMOOTH;
    depthWrites = true;
    frontFace = GL_CW;
    alphaFunction = kUnset;
    alphaReference = 0.0f;
    lighting = false;
    alphaTest = false;
    blend = false;
    texturing = false;
    colourMaterial = false;
    vertexArray = false;
    colourArray = false;
    normalArray = false;
    texCoordArray = false;
    calls = 0;
}

// The recorded argument is the field itself, so it must be the one that belongs to the capability.
// After Reset, SetBlend(true) calls glEnable and takes calls from 0 to 1; a second SetBlend(true)
// returns at the comparison.
void GLStateCache::Capability(bool& recorded, bool on, uint32_t capability) {
    if (recorded == on) {
        return;
    }
    recorded = on;
    ++calls;
    if (on) {
        glEnable(capability);
    } else {
        glDisable(capability);
    }
}

// Vertex arrays are client state, which GL switches through its own pair of functions, not
// glEnable and glDisable.
void GLStateCache::ClientState(bool& recorded, bool on, uint32_t array) {
    if (recorded == on) {
        return;
    }
    recorded = on;
    ++calls;
    if (on) {
        glEnableClientState(array);
    } else {
        glDisableClientState(array);
    }
}

void GLStateCache::SetDepthTest(bool on) {
    Capability(depthTest, on, GL_DEPTH_TEST);
}

void GLStateCache::SetMatrixMode(uint32_t mode) {
    if (matrixMode != mode) {
        matrixMode = mode;
        ++calls;
        glMatrixMode(mode);
    }
}

void GLStateCache::SetCullFace(bool on) {
    Capability(cullFace, on, GL_CULL_FACE);
}

void GLStateCache::SetBlendFunc(uint32_t source, uint32_t destination) {
    if (blendSource != source || blendDestination != destination) {
        blendSource = source;
        blendDestination = destination;
        ++calls;
        glBlendFunc(source, destination);
    }
}

void GLStateCache::SetShadeModel(uint32_t model) {
    if (shadeModel != model) {
        shadeModel = model;
        ++calls;
        glShadeModel(model);
    }
}

void GLStateCache::SetDepthWrites(bool on) {
    if (depthWrites != on) {
        depthWrites = on;
        ++calls;
        glDepthMask(on ? GL_TRUE : GL_FALSE);
    }
}

void GLStateCache::SetFrontFace(uint32_t face) {
    if (frontFace != face) {
        frontFace = face;
        ++calls;
        glFrontFace(face);
    }
}

void GLStateCache::SetAlphaFunc(uint32_t function, float reference) {
    // After Reset the function is kUnset, so even a first request with reference 0.0 gets through.
    if (alphaFunction != function || alphaReference != reference) {
        alphaFunction = function;
        alphaReference = reference;
        ++calls;
        glAlphaFunc(function, reference);
    }
}

void GLStateCache::SetLighting(bool on) {
    Capability(lighting, on, GL_LIGHTING);
}

void GLStateCache::SetAlphaTest(bool on) {
    Capability(alphaTest, on, GL_ALPHA_TEST);
}

void GLStateCache::SetBlend(bool on) {
    Capability(blend, on, GL_BLEND);
}

// GL keeps this switch per texture unit but one flag is recorded, so the same unit must be active
// at every call.
void GLStateCache::SetTexturing(bool on) {
    Capability(texturing, on, GL_TEXTURE_2D);
}

void GLStateCache::SetColourMaterial(bool on) {
    Capability(colourMaterial, on, GL_COLOR_MATERIAL);
}

void GLStateCache::SetVertexArray(bool on) {
    ClientState(vertexArray, on, GL_VERTEX_ARRAY);
}

void GLStateCache::SetColourArray(bool on) {
    ClientState(colourArray, on, GL_COLOR_ARRAY);
}

void GLStateCache::SetNormalArray(bool on) {
    ClientState(normalArray, on, GL_NORMAL_ARRAY);
}

void GLStateCache::SetTexCoordArray(bool on) {
    ClientState(texCoordArray, on, GL_TEXTURE_COORD_ARRAY);
}
