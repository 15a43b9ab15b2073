#include "backend/gles/GLESSpriteParticles.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstring>

#include "backend/gles/GLStateCache.h"
#include "core/Angle.h"
#include "core/ByteBuffer.h"
#include "core/Console.h"
#include "core/CosineTable.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "geometry/Sprite.h"
#include "object/Class.h"
#include "particles/ParticleSystem.h"
#include "scene/Renderer.h"
#include "scene/RoomView.h"

namespace {

// Per particle: four positions, four texture coordinates and six indices;
// four colours when the records carry them; a sort item when sorted.
constexpr int64_t kQuadBytes = 4 * 3 * sizeof(float) + 4 * 2 * sizeof(float) + 6 * sizeof(uint16_t);
constexpr int64_t kColourBytes = 4 * 4 * sizeof(float);

struct SortItem {
    int32_t record;
    float key;
};

// Farther first, so that blending lays the nearer particles over the ones
// behind them; then record index: a strict order whatever the keys, so equal
// keys keep record order and the sort stays sound. A key that is not a number
// goes after every key that is.
bool DrawnBefore(const SortItem& a, const SortItem& b) {
    if (a.key > b.key) {
        return true;
    }
    if (b.key > a.key) {
        return false;
    }
    const bool aNumber = a.key == a.key;
    const bool bNumber = b.key == b.key;
    if (aNumber != bNumber) {
        return aNumber;
    }
    return a.record < b.record;
}

// Where a type's channels lie in its records; 0 for a channel it lacks
// (Position, at 0, is always there when anything is drawn).
struct ChannelOffsets {
    int32_t orientation;
    int32_t size;
    int32_t colour;
    int32_t shape;

    explicit ChannelOffsets(const Particle& type)
        : orientation(type.OffsetOrStart(ParticleChannel::kOrientation)),
          size(type.OffsetOrStart(ParticleChannel::kSize)),
          colour(type.OffsetOrStart(ParticleChannel::kColour)),
          shape(type.OffsetOrStart(ParticleChannel::kShape)) {}
};

// The scratch arrays of one batch, carved out of one pooled buffer.
struct Scratch {
    float* positions;
    float* uvs;
    uint16_t* indices;
    float* colours;
    SortItem* order;
};

// Particle k of the batch from record r: its quad laid out around the
// record's centre in view space, then taken back into model space.
void PlaceQuad(ParticleSystem& system, int32_t r, const Sprite& sprite, const ChannelOffsets& at,
               const Matrix& toView, const Matrix& fromView, const Scratch& scratch, int32_t k) {
    const float* position = system.At(r, 0);
    const float scale = at.size ? *system.At(r, at.size) : 1.0f;
    const float halfX = sprite.extents.x * scale;
    const float halfY = sprite.extents.y * scale;
    // Unturned, the corners run (+, -), (-, -), (-, +), (+, +).
    float cosine = 1.0f;
    float sine = 0.0f;
    if (at.orientation) {
        const Angle turn = DegreesToAngle(*system.At(r, at.orientation));
        cosine = TableCos(turn);
        sine = TableSin(turn);
    }
    const float n1 = halfX * cosine;
    const float o1 = halfY * sine;
    const float p1 = halfY * cosine;
    const float q1 = halfX * sine;
    const float offsets[4][2] = {
        {n1 + o1, -p1 + q1}, {-n1 + o1, -p1 - q1}, {-n1 - o1, p1 - q1}, {n1 - o1, p1 + q1}};
    const Vector centre = {position[0] + sprite.centre.x, position[1] + sprite.centre.y,
                           position[2] + sprite.centre.z};
    Vector c;
    toView.Transform(centre, c);
    float* corner = scratch.positions + 12 * k;
    for (int32_t v = 0; v < 4; ++v) {
        Vector back;
        fromView.Transform({c.x + offsets[v][0], c.y + offsets[v][1], c.z}, back);
        corner[3 * v] = back.x;
        corner[3 * v + 1] = back.y;
        corner[3 * v + 2] = back.z;
    }
    const float uv[8] = {sprite.uv0.x, sprite.uv1.y, sprite.uv1.x, sprite.uv1.y,
                         sprite.uv1.x, sprite.uv0.y, sprite.uv0.x, sprite.uv0.y};
    std::memcpy(scratch.uvs + 8 * k, uv, sizeof(uv));
    const uint16_t first = static_cast<uint16_t>(4 * k);
    const uint16_t quad[6] = {first,
                              static_cast<uint16_t>(first + 1),
                              static_cast<uint16_t>(first + 2),
                              first,
                              static_cast<uint16_t>(first + 2),
                              static_cast<uint16_t>(first + 3)};
    std::memcpy(scratch.indices + 6 * k, quad, sizeof(quad));
    if (at.colour) {
        const float* colour = system.At(r, at.colour);
        for (int32_t v = 0; v < 4; ++v) {
            std::memcpy(scratch.colours + 16 * k + 4 * v, colour, 4 * sizeof(float));
        }
    }
}

}  // namespace

Class* GLESSpriteParticles::StaticClass() {
    return ClassRecordOf<GLESSpriteParticles>("SpriteParticles", SpriteParticles::StaticClass(),
                                              &CreateInstanceOf<GLESSpriteParticles>,
                                              &CopyInstanceOf<GLESSpriteParticles>);
}

void GLESSpriteParticles::Queue(Renderer& renderer, const Matrix& matrix, Object* shader) {
    if (!shader && !Sprites().IsEmpty()) {
        shader = static_cast<const Sprite*>(Sprites()[0].Get())->GetMaterial(0);
    }
    renderer.Submit(this, shader, matrix, -1);
}

void GLESSpriteParticles::Draw(Renderer& renderer, const Matrix& world) {
    Queue(renderer, world, nullptr);
}

void GLESSpriteParticles::DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t, intptr_t extra) {
    Queue(renderer, matrix, reinterpret_cast<Object*>(extra));
}

void GLESSpriteParticles::Render(DrawRecord& item) {
    Particle* type = system ? system->Type() : nullptr;
    const int32_t n = type ? system->Count() : 0;
    const Array<Ref<Object>>& list = Sprites();
    // Records without a position would be read past their end.
    if (n <= 0 || list.IsEmpty() || !type->Has(ParticleChannel::kPosition)) {
        return;
    }
    const ChannelOffsets at(*type);
    const bool sorted = (flags & kDepthSort) != 0;
    const int32_t perBatch = std::min(n, kBatch);
    const int64_t bytes = perBatch * (kQuadBytes + (at.colour ? kColourBytes : 0)) +
                          (sorted ? static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(SortItem)) : 0);
    if (bytes >= ByteBuffer::kMaxSize) {
        Log() << "**ERR** " << "GLESSpriteParticles::Render(): " << n << " particles are too many to draw" << EndLine;
        return;
    }
    // Back to the pool when the holder goes.
    const Ref<ByteBuffer> buffer = ByteBuffer::Allocate(static_cast<int32_t>(bytes), false);
    uint8_t* next = buffer->Data();
    Scratch scratch{};
    scratch.positions = reinterpret_cast<float*>(next);
    next += perBatch * 4 * 3 * sizeof(float);
    scratch.uvs = reinterpret_cast<float*>(next);
    next += perBatch * 4 * 2 * sizeof(float);
    scratch.indices = reinterpret_cast<uint16_t*>(next);
    next += perBatch * 6 * sizeof(uint16_t);
    if (at.colour) {
        scratch.colours = reinterpret_cast<float*>(next);
        next += perBatch * kColourBytes;
    }
    scratch.order = sorted ? reinterpret_cast<SortItem*>(next) : nullptr;

    // Into view space and back again: the quads are laid out facing the
    // camera, then drawn under the model-view the shader set.
    const Matrix& view = item.group && item.group->view ? item.group->view->view : IdentityMatrix;
    Matrix toView;
    item.matrix->MultiplyAffine(view, toView);
    Matrix fromView;
    toView.Inverse(fromView);

    if (sorted) {
        // The key is the depth in front of the camera: the eye-space z of
        // the position (points are rows, so column 2 of the matrix).
        for (int32_t i = 0; i < n; ++i) {
            const float* p = system->At(i, 0);
            scratch.order[i] = {i, p[0] * toView.m[2] + p[1] * toView.m[6] + p[2] * toView.m[10] + toView.m[14]};
        }
        std::sort(scratch.order, scratch.order + n, DrawnBefore);
    }

    GLStateCache& cache = GLStateCache::Get();
    if (at.colour) {
        cache.SetColourArray(true);
    }
    Vector normal;
    fromView.Rotate({0.0f, 0.0f, 1.0f}, normal);
    glNormal3f(normal.x, normal.y, normal.z);
    cache.SetVertexArray(true);
    cache.SetNormalArray(false);
    cache.SetTexCoordArray(true);
    cache.SetShadeModel(GL_FLAT);

    int32_t k = 0;
    for (int32_t e = 0; e < n; ++e) {
        const int32_t r = sorted ? scratch.order[e].record : e;
        int32_t shape = 0;
        if (at.shape) {
            std::memcpy(&shape, system->At(r, at.shape), sizeof(shape));
        }
        if (shape < 0 || shape >= list.Count()) {
            continue;
        }
        PlaceQuad(*system, r, *static_cast<const Sprite*>(list[shape].Get()), at, toView, fromView, scratch, k);
        if (++k == perBatch) {
            DrawBatch({scratch.positions, scratch.uvs, scratch.colours, scratch.indices, k});
            k = 0;
        }
    }
    if (k > 0) {
        DrawBatch({scratch.positions, scratch.uvs, scratch.colours, scratch.indices, k});
    }
}

void GLESSpriteParticles::DrawBatch(const Batch& batch) {
    if (batch.colours) {
        glColorPointer(4, GL_FLOAT, 4 * sizeof(float), batch.colours);
    }
    glVertexPointer(3, GL_FLOAT, 3 * sizeof(float), batch.positions);
    glTexCoordPointer(2, GL_FLOAT, 2 * sizeof(float), batch.uvs);
    glDrawElements(GL_TRIANGLES, 6 * batch.count, GL_UNSIGNED_SHORT, batch.indices);
}
