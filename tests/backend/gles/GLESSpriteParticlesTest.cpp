/*
 * Checks how particle records become textured quads. A recording subclass copies the arrays of
 * each batch before the base class draws them, so tests can compare corners, texture coordinates
 * and indices, and some read pixels back as well. MakeSystem builds zeroed records with the chosen
 * channels, the tests write values straight into them, and Render sends the shape through a draw
 * record. SetUp comes first with one pixel per unit and no depth test, so expected numbers can be
 * worked out by hand and overlap depends on draw order alone. Submission is checked apart, with a
 * renderer that only lists what it receives.
 */
#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "backend/gles/GLESSpriteParticles.h"
#include "backend/gles/GLStateCache.h"
#include "backend/gles/GLTest.h"
#include "core/CosineTable.h"
#include "core/Matrix.h"
#include "geometry/Sprite.h"
#include "object/Class.h"
#include "particles/Particle.h"
#include "particles/ParticleSystem.h"
#include "render/Material.h"
#include "scene/Renderer.h"
#include "scene/RoomView.h"

namespace {

namespace C = ParticleChannel;

// Keeps a copy of every batch handed to GL, then draws it.
class RecordingParticles : public GLESSpriteParticles {
public:
    // One particle takes four vertices: 12 position floats, 8 texture coordinates, 16 colour
    // floats and 6 indices. An empty colours vector means that the batch had no colour array.
    struct Drawn {
        std::vector<float> positions;
        std::vector<float> uvs;
        std::vector<float> colours;
        std::vector<uint16_t> indices;
        int32_t count;
    };

    // Vertex v of particle k of draw d.
    Vector Corner(size_t d, int32_t k, int32_t v) const {
        // Twelve floats per particle and three per vertex: particle 1, vertex 2 starts at float
        // 18.
        const float* p = draws[d].positions.data() + 12 * k + 3 * v;
        return {p[0], p[1], p[2]};
    }

    std::vector<Drawn> draws;

protected:
    void DrawBatch(const Batch& batch) override {
        Drawn draw;
        draw.count = batch.count;
        draw.positions.assign(batch.positions, batch.positions + 12 * batch.count);
        draw.uvs.assign(batch.uvs, batch.uvs + 8 * batch.count);
        if (batch.colours) {
            draw.colours.assign(batch.colours, batch.colours + 16 * batch.count);
        }
        draw.indices.assign(batch.indices, batch.indices + 6 * batch.count);
        draws.push_back(std::move(draw));
        // The real draw still has to happen, since several tests read the screen afterwards.
        GLESSpriteParticles::DrawBatch(batch);
    }
};

// Stands in for the renderer and draws nothing. The world matrix is kept by address, so a test can
// tell whether the caller's own matrix was passed on; that matrix must outlive the list.
class Submissions : public Renderer {
public:
    struct Item {
        Shape* shape;
        Object* shader;
        const Matrix* world;
        int32_t part;
    };
    void Submit(Shape* shape, Object* shader, const Matrix& world, int32_t part) override {
        items.push_back({shape, shader, &world, part});
    }
    std::vector<Item> items;
};

// The extents are half sizes. The two v values differ from the u values, so swapped or flipped
// texture coordinates show up in a comparison.
Ref<Sprite> MakeSprite(float halfWidth, float halfHeight) {
    Ref<Sprite> sprite = new Sprite();
    sprite->extents = {halfWidth, halfHeight};
    sprite->uv0 = {0.0f, 0.25f};
    sprite->uv1 = {1.0f, 0.75f};
    return sprite;
}

// The small tolerance absorbs rounding from rotations and view transforms.
void ExpectNear(const Vector& got, const Vector& want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

class GLESSpriteParticlesTest : public GLTest {
protected:
    void SetUp() override {
        InitCosineTable();
        GLTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        shape = new RecordingParticles();
        // One pixel per unit, y up, the origin at the screen's centre.
        GLStateCache& cache = GLStateCache::Get();
        cache.SetMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        // glOrthof multiplies the current matrix, so the identity has to be loaded first. Depths
        // between -100 and 100 stay visible.
        glOrthof(-GLContext::kWidth / 2.0f, GLContext::kWidth / 2.0f, -GLContext::kHeight / 2.0f,
                 GLContext::kHeight / 2.0f, -100.0f, 100.0f);
        cache.SetMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // State goes through the cache so that its record agrees with GL. With depth test and
        // blending off, the last quad drawn at a pixel decides its exact colour.
        cache.SetLighting(false);
        cache.SetTexturing(false);
        cache.SetDepthTest(false);
        cache.SetBlend(false);
        cache.SetCullFace(false);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // n zeroed records of the channels (Position among them), drawn by the
    // shape.
    void MakeSystem(uint32_t channels, int32_t n) {
        // The order matters: the channels fix the record size, and the system needs its particle
        // type before it can allocate records of that size.
        type = new Particle();
        type->SetChannels(channels);
        system = new ParticleSystem();
        system->SetParticle(type);
        if (n > 0) {
            ASSERT_NE(system->Allocate(n), nullptr);
        }
        // Channels a test leaves alone read as zero. With n = 0 nothing was allocated and the
        // range is empty.
        std::fill(system->Records(), system->Records() + static_cast<size_t>(n) * type->Size(), uint8_t{0});
        shape->SetSystem(system.Get());
    }

    // Gives the address of one channel inside one record. The channel must be among those passed
    // to MakeSystem.
    float* Channel(int32_t record, uint32_t channel) { return system->At(record, type->ChannelOffset(channel)); }
    // The sprite number is stored as an integer in the record, hence the cast of the float
    // pointer.
    void SetShape(int32_t record, int32_t index) { *reinterpret_cast<int32_t*>(Channel(record, C::kShape)) = index; }

    // Without a group there is no view, so view space is the same as world space.
    void Render(const Matrix& world = IdentityMatrix, RenderGroup* group = nullptr) {
        DrawRecord item{&world, group, -1, 0, shape.Get()};
        shape->Render(item);
    }

    // The pixel at (x, y) units from the centre, y up.
    static void PixelAt(int32_t x, int32_t y, uint8_t rgba[4]) {
        // ReadPixel counts rows from the top, so y is subtracted.
        GLContext::ReadPixel(GLContext::kWidth / 2 + x, GLContext::kHeight / 2 - y, rgba);
    }

    Ref<RecordingParticles> shape;
    Ref<Particle> type;
    Ref<ParticleSystem> system;
};

TEST_F(GLESSpriteParticlesTest, DataNamingSpriteParticlesMakesTheGLClassAndItsCopiesToo) {
    Ref<Object> made = Class::CreateByName(String::Wrap("SpriteParticles"));
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetClass(), GLESSpriteParticles::StaticClass());
    GLESSpriteParticles* original = static_cast<GLESSpriteParticles*>(made.Get());
    original->AddSprite(MakeSprite(1.0f, 1.0f));
    Ref<Object> copy = made->Clone(0);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetClass(), GLESSpriteParticles::StaticClass());
    // The clone refers to the same sprite array buffer instead of a copy of it.
    EXPECT_EQ(static_cast<GLESSpriteParticles*>(copy.Get())->Sprites().GetBuffer(), original->Sprites().GetBuffer());
}

TEST_F(GLESSpriteParticlesTest, DrawQueuesTheWholeSystemOnceWithTheFirstSpritesMaterial) {
    MakeSystem(C::kPosition, 3);
    Ref<Sprite> first = MakeSprite(1.0f, 1.0f);
    Ref<Material> material = new Material();
    first->SetMaterial(material, 0);
    shape->AddSprite(first);
    shape->AddSprite(MakeSprite(1.0f, 1.0f));
    Ref<Material> given = new Material();
    Matrix world = IdentityMatrix;
    world.m[12] = 4.0f;

    Submissions pass;
    shape->Draw(pass, world);
    // The last argument carries a shader pointer as an integer. Zero, as in the next call, falls
    // back to the first sprite's material.
    shape->DrawTransformed(pass, world, 1, reinterpret_cast<intptr_t>(given.Get()));
    shape->DrawTransformed(pass, world, 1, 0);
    ASSERT_EQ(pass.items.size(), 3u);
    const Object* shaders[] = {material.Get(), given.Get(), material.Get()};
    for (size_t i = 0; i < pass.items.size(); ++i) {
        EXPECT_EQ(pass.items[i].shape, shape.Get()) << i;
        EXPECT_EQ(pass.items[i].shader, shaders[i]) << i;
        EXPECT_EQ(pass.items[i].world, &world) << i;
        // A part of -1 stands for the whole shape, so three particles still give one item per
        // call.
        EXPECT_EQ(pass.items[i].part, -1) << i;
    }

    // Without sprites there is no material: the renderer queues nothing.
    Ref<RecordingParticles> bare = new RecordingParticles();
    Submissions empty;
    bare->Draw(empty, world);
    ASSERT_EQ(empty.items.size(), 1u);
    // The shape does submit an item, with a null shader; leaving it out is up to the renderer.
    EXPECT_EQ(empty.items[0].shader, nullptr);
}

TEST_F(GLESSpriteParticlesTest, EachRecordBecomesAQuadAroundItsPositionSizedAndColouredByItsChannels) {
    MakeSystem(C::kPosition | C::kSize | C::kColour, 2);
    Ref<Sprite> sprite = MakeSprite(2.0f, 1.0f);
    // The centre offset is not scaled by the particle's size: with size 4, record 0 moves from -20
    // to -19.5, while its half width grows from 2 to 8.
    sprite->centre = {0.5f, 0.0f, 0.0f};
    shape->AddSprite(sprite);
    const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    const float green[4] = {0.0f, 1.0f, 0.0f, 0.5f};
    Channel(0, C::kPosition)[0] = -20.0f;
    *Channel(0, C::kSize) = 4.0f;
    std::copy(red, red + 4, Channel(0, C::kColour));
    Channel(1, C::kPosition)[0] = 20.0f;
    Channel(1, C::kPosition)[2] = 3.0f;
    *Channel(1, C::kSize) = 2.0f;
    std::copy(green, green + 4, Channel(1, C::kColour));
    Render();

    ASSERT_EQ(shape->draws.size(), 1u);
    const RecordingParticles::Drawn& draw = shape->draws[0];
    ASSERT_EQ(draw.count, 2);
    // Record 0: centre (-19.5, 0, 0), half sizes 8 by 4.
    ExpectNear(shape->Corner(0, 0, 0), {-11.5f, -4.0f, 0.0f});
    // Corners run bottom right, bottom left, top left, top right. For record 0 the x values are
    // -19.5 + 8 = -11.5 and -19.5 - 8 = -27.5.
    ExpectNear(shape->Corner(0, 0, 1), {-27.5f, -4.0f, 0.0f});
    ExpectNear(shape->Corner(0, 0, 2), {-27.5f, 4.0f, 0.0f});
    ExpectNear(shape->Corner(0, 0, 3), {-11.5f, 4.0f, 0.0f});
    // Record 1: centre (20.5, 0, 3), half sizes 4 by 2.
    ExpectNear(shape->Corner(0, 1, 0), {24.5f, -2.0f, 3.0f});
    ExpectNear(shape->Corner(0, 1, 2), {16.5f, 2.0f, 3.0f});
    // Listed in corner order, so the bottom right corner takes u = 0 and v = 0.75.
    const std::vector<float> uvs = {0, 0.75f, 1, 0.75f, 1, 0.25f, 0, 0.25f};
    EXPECT_EQ(std::vector<float>(draw.uvs.begin(), draw.uvs.begin() + 8), uvs);
    EXPECT_EQ(std::vector<float>(draw.uvs.begin() + 8, draw.uvs.end()), uvs);
    // A quad is the triangles 0, 1, 2 and 0, 2, 3; the second particle's indices are 4 higher.
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // The record's colour is repeated on its four vertices, so flat shading, which takes a
    // triangle's colour from one vertex, gives the whole quad that colour.
    for (int32_t v = 0; v < 4; ++v) {
        EXPECT_EQ(std::vector<float>(draw.colours.begin() + 4 * v, draw.colours.begin() + 4 * v + 4),
                  std::vector<float>(red, red + 4));
        EXPECT_EQ(std::vector<float>(draw.colours.begin() + 16 + 4 * v, draw.colours.begin() + 20 + 4 * v),
                  std::vector<float>(green, green + 4));
    }
    GLfloat normal[4] = {};
    glGetFloatv(GL_CURRENT_NORMAL, normal);
    EXPECT_FLOAT_EQ(normal[2], 1.0f);
    GLint shading = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shading);
    EXPECT_EQ(shading, GL_FLAT);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));

    uint8_t pixel[4];
    PixelAt(-20, 0, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    PixelAt(20, 0, pixel);
    // Green has alpha 0.5 but arrives at full strength, because blending is off.
    EXPECT_EQ(pixel[1], 255);
    // The origin lies in the gap between the quads, which end at -11.5 and begin at 16.5.
    PixelAt(0, 0, pixel);
    EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);
}

TEST_F(GLESSpriteParticlesTest, TheQuadFacesTheCameraWhateverTheTransformAndView) {
    MakeSystem(C::kPosition, 1);
    shape->AddSprite(MakeSprite(2.0f, 1.0f));
    Channel(0, C::kPosition)[1] = 1.0f;
    // The item turned a quarter about x and moved; the view turned a quarter
    // about y.
    Matrix world = IdentityMatrix;
    // Points are rows, so this turn sends y to z. The particle at (0, 1, 0) lands at (5, 0, 1) in
    // the world, and the view below, which sends z to x and x to -z, takes it to (1, 0, -5).
    world.m[5] = 0.0f;
    world.m[6] = 1.0f;
    world.m[9] = -1.0f;
    world.m[10] = 0.0f;
    world.m[12] = 5.0f;
    RoomView view;
    view.view.m[0] = 0.0f;
    view.view.m[2] = -1.0f;
    view.view.m[8] = 1.0f;
    view.view.m[10] = 0.0f;
    RenderGroup group{&view, nullptr};
    Render(world, &group);

    ASSERT_EQ(shape->draws.size(), 1u);
    Matrix toView;
    world.MultiplyAffine(view.view, toView);
    Vector centre;
    toView.Transform({0.0f, 1.0f, 0.0f}, centre);
    // The offsets are plain x and y steps in view space, which is what facing the camera means
    // here. Around (1, 0, -5) the first corner is (3, -1, -5).
    const Vector expected[4] = {{centre.x + 2, centre.y - 1, centre.z},
                                {centre.x - 2, centre.y - 1, centre.z},
                                {centre.x - 2, centre.y + 1, centre.z},
                                {centre.x + 2, centre.y + 1, centre.z}};
    for (int32_t v = 0; v < 4; ++v) {
        Vector seen;
        // Batch positions are in the item's own space, so they need both transforms before they
        // can be compared in view space.
        toView.Transform(shape->Corner(0, 0, v), seen);
        ExpectNear(seen, expected[v]);
    }
}

TEST_F(GLESSpriteParticlesTest, OrientationTurnsTheQuadInViewSpaceByDegrees) {
    MakeSystem(C::kPosition | C::kOrientation | C::kColour, 1);
    shape->AddSprite(MakeSprite(20.0f, 5.0f));
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::copy(white, white + 4, Channel(0, C::kColour));
    const Vector unturned[4] = {{20, -5, 0}, {-20, -5, 0}, {-20, 5, 0}, {20, 5, 0}};
    // A quarter turn counterclockwise: each corner's (x, y) becomes (-y, x);
    // clockwise, (y, -x).
    const Vector quarter[4] = {{5, 20, 0}, {5, -20, 0}, {-5, -20, 0}, {-5, 20, 0}};
    // Checked on the first corner, (20, -5): the counterclockwise turn gives (5, 20) and the
    // clockwise one (-5, -20).
    const Vector back[4] = {{-5, -20, 0}, {-5, 20, 0}, {5, 20, 0}, {5, -20, 0}};
    struct Case {
        float degrees;
        const Vector* corners;
        bool wide;
    };
    for (const Case& c : {Case{0.0f, unturned, true}, Case{90.0f, quarter, false}, Case{-90.0f, back, false}}) {
        SCOPED_TRACE(c.degrees);
        *Channel(0, C::kOrientation) = c.degrees;
        // The recorded draws and the screen both have to be emptied, or the quad of the case
        // before would still be found.
        shape->draws.clear();
        glClear(GL_COLOR_BUFFER_BIT);
        Render();
        ASSERT_EQ(shape->draws.size(), 1u);
        for (int32_t v = 0; v < 4; ++v) {
            ExpectNear(shape->Corner(0, 0, v), c.corners[v]);
        }
        uint8_t across[4];
        uint8_t up[4];
        // The quad is 40 by 10. A point 15 to the right is inside it only when unturned, and a
        // point 15 up only after a quarter turn.
        PixelAt(15, 0, across);
        PixelAt(0, 15, up);
        EXPECT_EQ(across[0], c.wide ? 255 : 0);
        EXPECT_EQ(up[0], c.wide ? 0 : 255);
    }
}

TEST_F(GLESSpriteParticlesTest, DepthSortDrawsFarthestFirstAndEqualDepthsInRecordOrder) {
    MakeSystem(C::kPosition | C::kColour, 4);
    shape->AddSprite(MakeSprite(10.0f, 10.0f));
    shape->flags |= SpriteParticles::kDepthSort;
    // Depths 5 and 3 overlapping at the centre; two more of depth 1 apart.
    const float z[4] = {5.0f, 3.0f, 1.0f, 1.0f};
    const float x[4] = {0.0f, 0.0f, -40.0f, 40.0f};
    const float colours[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    for (int32_t i = 0; i < 4; ++i) {
        Channel(i, C::kPosition)[0] = x[i];
        Channel(i, C::kPosition)[2] = z[i];
        std::copy(colours[i], colours[i] + 4, Channel(i, C::kColour));
    }
    Render();
    ASSERT_EQ(shape->draws.size(), 1u);
    // Drawn order: records 0, 1, then 2 and 3 (equal depths, record order).
    EXPECT_FLOAT_EQ(shape->Corner(0, 0, 0).z, 5.0f);
    EXPECT_FLOAT_EQ(shape->Corner(0, 1, 0).z, 3.0f);
    // Quads are told apart by x: the corner lies 10 right of the centre, so records 2 and 3 show
    // -30 and 50.
    EXPECT_FLOAT_EQ(shape->Corner(0, 2, 0).x, -30.0f);
    EXPECT_FLOAT_EQ(shape->Corner(0, 3, 0).x, 50.0f);
    // Without a depth test the later quad covers the earlier: the nearer one.
    uint8_t pixel[4];
    PixelAt(0, 0, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);

    // The depth is taken in view space: a view turned half about y reverses it.
    RoomView view;
    // Negating x and z makes the view depths -5, -3, -1 and -1. The largest is the farthest, so
    // records 2 and 3 come first, then 1, then 0. The corners still show their untransformed z.
    view.view.m[0] = -1.0f;
    view.view.m[10] = -1.0f;
    RenderGroup group{&view, nullptr};
    shape->draws.clear();
    Render(IdentityMatrix, &group);
    ASSERT_EQ(shape->draws.size(), 1u);
    EXPECT_FLOAT_EQ(shape->Corner(0, 0, 0).z, 1.0f);
    EXPECT_FLOAT_EQ(shape->Corner(0, 2, 0).z, 3.0f);
    EXPECT_FLOAT_EQ(shape->Corner(0, 3, 0).z, 5.0f);

    // A depth that is no number goes last.
    Channel(1, C::kPosition)[2] = std::nanf("");
    shape->draws.clear();
    Render();
    // A NaN answers false to any ordering comparison, so it cannot be placed by a plain depth
    // compare. The drawn order is records 0, 2, 3 and then 1.
    EXPECT_FLOAT_EQ(shape->Corner(0, 0, 0).z, 5.0f);
    EXPECT_TRUE(std::isnan(shape->Corner(0, 3, 0).z));
    Channel(1, C::kPosition)[2] = 3.0f;

    // Unsorted, record order.
    shape->flags &= ~SpriteParticles::kDepthSort;
    shape->draws.clear();
    Render();
    EXPECT_FLOAT_EQ(shape->Corner(0, 0, 0).z, 5.0f);
    EXPECT_FLOAT_EQ(shape->Corner(0, 3, 0).x, 50.0f);
}

TEST_F(GLESSpriteParticlesTest, BlendedParticlesAreDrawnFarthestFirstUnderAnyView) {
    MakeSystem(C::kPosition, 3);
    shape->AddSprite(MakeSprite(0.5f, 0.5f));
    shape->flags |= SpriteParticles::kDepthSort;
    // A view turned an eighth about y (points are rows): depth = (x + z) / sqrt 2.
    constexpr float kHalfRoot = 0.70710678f;
    RoomView turned;
    turned.view.m[0] = kHalfRoot;
    turned.view.m[2] = kHalfRoot;
    turned.view.m[8] = -kHalfRoot;
    turned.view.m[10] = kHalfRoot;
    struct Case {
        RenderGroup* group;
        // The position of the particles at depths 1, 2 and 3, in records
        // 1, 2 and 0.
        Vector at[3];
    };
    RenderGroup group{&turned, nullptr};
    // This is the square root of 2, about 1.414: a point at x = r has depth (r + 0) / sqrt 2 = 1,
    // and the others follow as 2 and 3.
    const float r = 1.0f / kHalfRoot;
    const Case cases[] = {
        {nullptr, {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 3.0f}}},
        {&group, {{r, 0.0f, 0.0f}, {0.0f, 0.0f, 2.0f * r}, {3.0f * r, 0.0f, 0.0f}}},
    };
    for (const Case& c : cases) {
        // The depths are spread so that record order would draw them as 3, 1, 2, and only sorting
        // yields 3, 2, 1.
        const int32_t records[3] = {1, 2, 0};
        for (int32_t d = 0; d < 3; ++d) {
            std::copy(&c.at[d].x, &c.at[d].x + 3, Channel(records[d], C::kPosition));
        }
        shape->draws.clear();
        Render(IdentityMatrix, c.group);
        ASSERT_EQ(shape->draws.size(), 1u);
        // Depths 3, 2 and 1 in turn: each quad's corners surround its position.
        for (int32_t k = 0; k < 3; ++k) {
            // The mean of the four corners is the quad's centre, which makes the check independent
            // of how the quad is turned towards the view.
            Vector centre = ZeroVector;
            for (int32_t v = 0; v < 4; ++v) {
                centre = centre + shape->Corner(0, k, v) * 0.25f;
            }
            // The table runs from near to far and the draws from far to near, hence the reversed
            // index: the first quad, k = 0, matches depth 3.
            ExpectNear(centre, c.at[2 - k]);
        }
    }
}

TEST_F(GLESSpriteParticlesTest, ManyParticlesAreDrawnInDrawsOfAtMost16384) {
    // Two full batches and a rest of 5 make 32773 records. With four vertices to a quad, 16384
    // quads use the 65536 vertices that a 16-bit index can reach.
    constexpr int32_t kCount = 2 * GLESSpriteParticles::kBatch + 5;
    MakeSystem(C::kPosition, kCount);
    shape->AddSprite(MakeSprite(0.5f, 0.5f));
    for (int32_t i = 0; i < kCount; ++i) {
        // The x position equals the record number, so a corner tells which record it came from.
        // All depths are equal, so the sorted pass must keep this order as well.
        Channel(i, C::kPosition)[0] = static_cast<float>(i);
    }
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted);
        shape->flags = sorted ? (shape->flags | SpriteParticles::kDepthSort) : (shape->flags & ~SpriteParticles::kDepthSort);
        shape->draws.clear();
        Render();
        ASSERT_EQ(shape->draws.size(), 3u);
        EXPECT_EQ(shape->draws[0].count, GLESSpriteParticles::kBatch);
        EXPECT_EQ(shape->draws[1].count, GLESSpriteParticles::kBatch);
        EXPECT_EQ(shape->draws[2].count, 5);
        for (const RecordingParticles::Drawn& draw : shape->draws) {
            EXPECT_EQ(draw.indices.front(), 0);
            // Indices start again at 0 in each batch. A full one ends at 4 * 16384 - 1 = 65535,
            // the largest 16-bit value.
            EXPECT_EQ(draw.indices.back(), 4 * draw.count - 1);
        }
        // Every record once, in order (equal keys keep it when sorted).
        EXPECT_FLOAT_EQ(shape->Corner(1, 0, 1).x, GLESSpriteParticles::kBatch - 0.5f);
        // Corner 1 is on the left, half a unit below the record number: particle 4 of the last
        // batch is record 32772, at x = 32771.5.
        EXPECT_FLOAT_EQ(shape->Corner(2, 4, 1).x, kCount - 1 - 0.5f);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLESSpriteParticlesTest, RecordsNamingNoSpriteAreSkippedAndNothingIsDrawnWithoutSprites) {
    MakeSystem(C::kPosition | C::kShape, 5);
    shape->AddSprite(MakeSprite(1.0f, 1.0f));
    shape->AddSprite(MakeSprite(3.0f, 3.0f));
    // With two sprites only 0 and 1 are valid, so 2 covers the first number past the end and -1 a
    // negative one.
    const int32_t names[5] = {0, 2, 1, -1, 1};
    for (int32_t i = 0; i < 5; ++i) {
        Channel(i, C::kPosition)[0] = 10.0f * i;
        SetShape(i, names[i]);
    }
    Render();
    ASSERT_EQ(shape->draws.size(), 1u);
    ASSERT_EQ(shape->draws[0].count, 3);
    // Records 0, 2 and 4, each with its own sprite, packed together.
    EXPECT_FLOAT_EQ(shape->Corner(0, 0, 0).x, 1.0f);
    // Record 2 sits at 20 and uses the sprite of half width 3, which gives 23. Record 4 gives 40 +
    // 3 = 43 in the same way.
    EXPECT_FLOAT_EQ(shape->Corner(0, 1, 0).x, 23.0f);
    EXPECT_FLOAT_EQ(shape->Corner(0, 2, 0).x, 43.0f);
    // Indices follow the packed quads, not the record numbers: three quads end at 4 * 3 - 1 = 11.
    EXPECT_EQ(shape->draws[0].indices.back(), 11);
    // These records have no colour channel, so the batch comes without a colour array.
    EXPECT_TRUE(shape->draws[0].colours.empty());

    // No sprite at all, or every record naming none: no draw.
    for (int32_t i = 0; i < 5; ++i) {
        SetShape(i, 7);
    }
    shape->draws.clear();
    Render();
    EXPECT_TRUE(shape->draws.empty());
    Ref<RecordingParticles> bare = new RecordingParticles();
    // The bare shape gets a system that does hold records, leaving the lack of sprites as the
    // reason nothing is drawn.
    bare->SetSystem(system.Get());
    DrawRecord item{&IdentityMatrix, nullptr, -1, 0, bare.Get()};
    bare->Render(item);
    EXPECT_TRUE(bare->draws.empty());
}

TEST_F(GLESSpriteParticlesTest, NothingIsDrawnWithoutRecordsOrPositions) {
    shape->AddSprite(MakeSprite(1.0f, 1.0f));
    Render();  // no system
    MakeSystem(C::kEnergy, 3);  // records of 4 bytes: no position to read
    Render();
    // Here the position channel exists but the system holds no records.
    MakeSystem(C::kPosition, 0);
    Render();
    // One check at the end covers the three renders, because recorded draws add up until they are
    // cleared.
    EXPECT_TRUE(shape->draws.empty());
}

}  // namespace
