#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "NodeTesting.h"
#include "RenderTesting.h"
#include "core/ByteBuffer.h"
#include "persist/XMLObjectStream.h"
#include "render/FrustumVisitor.h"
#include "render/Materials.h"
#include "render/RenderDiagnostics.h"
#include "scene/ListContainer.h"
#include "scene/Physics.h"
#include "scene/RoomView.h"

namespace {

// A box frustum: x and y from -1 to 1, z from 0 to 10.
Frustum BoxFrustum() {
    Frustum box;
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of the index picks the far end, bit 1 the right side, bit 2 the bottom: corner 3
        // is (1, 1, 10) and corner 4 is (-1, -1, 0).
        box.corner[i] = {i & 2 ? 1.0f : -1.0f, i & 4 ? -1.0f : 1.0f, i & 1 ? 10.0f : 0.0f};
    }
    box.BuildPlanes();
    return box;
}

TEST(FrustumVisitorTest, KeepsSpheresThatReachTheMovedFrustum) {
    const Frustum source = BoxFrustum();
    FrustumVisitor visitor(&source);
    EXPECT_EQ(visitor.QueryKind(), Visitor::kFrustum);
    Matrix moved = IdentityMatrix;
    moved.m[12] = 5.0f;
    visitor.SetTransform(moved);

    struct Case {
        const char* name;
        float x;
        float radius;
        bool kept;
    };
    // After the move the frustum spans x from 4 to 6.
    const Case cases[] = {
        {"inside", 5.0f, 0.5f, true},
        {"touching a plane", 7.0f, 1.0f, true},
        {"outside a plane", 7.5f, 1.0f, false},
        {"inside before the move", 0.0f, 0.5f, false},
    };
    const Ref<Node> node = new Node();
    for (const Case& test : cases) {
        node->world.matrix = IdentityMatrix;
        node->world.matrix.m[12] = test.x;
        // Halfway along the frustum's depth of 0 to 10, so x alone decides. At x 7 a radius of 1
        // just reaches the side at 6 and is kept; at 7.5 it ends at 6.5 and is not.
        node->world.matrix.m[14] = 5.0f;
        node->radius = test.radius;
        EXPECT_EQ(visitor.InFrustum(node), test.kept) << test.name;
    }
}

// A collision shape that submits itself with the shader it is handed.
class CollisionShape : public Shape {
public:
    CollisionShape(const char* label_, uint32_t flags_) : Shape(0), label(label_) { flags = flags_; }
    void Render(DrawRecord&) override {}
    void ComputeVolume() override { radius = 1.0f; }
    // The extra argument carries the shader as a pointer in an integer, so whoever draws the shape
    // must pass an Object there.
    void DrawTransformed(Renderer& renderer, const Matrix& matrix, int32_t, intptr_t extra) override {
        renderer.Submit(this, reinterpret_cast<Object*>(extra), matrix, 0);
    }
    std::string label;
};

std::string Describe(const Colour& c) {
    // The stream's default six digits round away float error, so 0.7f is logged as "0.7" and can
    // be compared as text.
    std::ostringstream out;
    out << c.r << " " << c.g << " " << c.b << " " << c.a;
    return out.str();
}

// The line shader a back end would register: its draws go to the draw log as
// "<shape> <colour>".
class TestWireframe : public WireframeShader {
public:
    static Class* record;
    Class* GetClass() const override { return record; }
    void Draw(Renderer&, RenderItem* items, int32_t count, Shader*) override {
        for (int32_t i = 0; i < count; ++i) {
            // The cast is unchecked: it holds because the shapes these tests put in the room are
            // CollisionShapes.
            DrawLog().push_back(static_cast<CollisionShape*>(items[i].geometry)->label + " " + Describe(colour));
        }
    }
};

Class* TestWireframe::record = nullptr;

class RenderDiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        DrawLog().clear();
        saved = CurrentCamera();
        camera = new StillCamera();
        CurrentCamera() = camera.Get();
    }
    void TearDown() override {
        CurrentCamera() = saved;
        // The test's own references to the pass and its shader have gone by now, so the class
        // record is deleted after them.
        delete TestWireframe::record;
        TestWireframe::record = nullptr;
        DrawLog().clear();
    }

    static void RegisterWireframe() {
        // Registered under the name "WireframeShader" but creating a TestWireframe. It must be
        // called before the pass is created: the tests find collisionShader already set, or still
        // null, straight after CreateByName.
        TestWireframe::record = new Class("WireframeShader", sizeof(TestWireframe), WireframeShader::StaticClass(),
                                          &CreateInstanceOf<TestWireframe>, &CopyInstanceOf<TestWireframe>);
    }

    // A node under the room holding one shape.
    static Node* Holding(ListContainer* room, const char* label, uint32_t shapeFlags) {
        Node* node = MakeNode(label, room);
        node->AddComponent(new CollisionShape(label, shapeFlags | ComponentFlag::kShape), true);
        return node;
    }

    Ref<Camera> saved;
    Ref<StillCamera> camera;
};

TEST_F(RenderDiagnosticsTest, WithoutALineShaderNothingIsBoundOrDrawn) {
    const Ref<RenderDiagnostics> pass =
        static_cast<RenderDiagnostics*>(Class::CreateByName(String::Wrap("RenderDiagnostics")));
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->GetClass()->GetParent(), PassRenderer::StaticClass());
    EXPECT_FALSE(pass->collisionShader);
    pass->Target = static_cast<RenderTarget*>(Class::CreateByName(String::Wrap("RenderTarget")));
    pass->In(0);
    EXPECT_TRUE(DrawLog().empty());
}

TEST_F(RenderDiagnosticsTest, EachCollisionShapeIsDrawnInTheColourOfWhatMovesIt) {
    RegisterWireframe();
    const Ref<RenderDiagnostics> pass =
        static_cast<RenderDiagnostics*>(Class::CreateByName(String::Wrap("RenderDiagnostics")));
    ASSERT_TRUE(pass && pass->collisionShader);
    // A copy shares the line shader.
    const Ref<RenderDiagnostics> copy = static_cast<RenderDiagnostics*>(pass->GetClass()->GetCopy()(pass));
    EXPECT_EQ(copy->collisionShader.Get(), pass->collisionShader.Get());

    const Ref<ListContainer> room = new ListContainer();
    const Ref<Physics> moving = new Physics();
    const Ref<Physics> resting = new Physics();
    // This flag on the physics is what tells the resting node from the moving one, whose physics
    // keeps its flags as constructed.
    resting->physicsFlags = PhysicsFlag::kEnabled;
    Node* movingNode = Holding(room, "moving", ComponentFlag::kSolid);
    Node* restingNode = Holding(room, "resting", ComponentFlag::kSolid | ComponentFlag::kVisible);
    Holding(room, "fixed", ComponentFlag::kSolid);
    Holding(room, "sensor", ComponentFlag::kSensor);
    Holding(room, "scenery", ComponentFlag::kVisible);
    movingNode->physics = moving;
    restingNode->physics = resting;
    camera->views.SetCount(1);
    camera->views[0] = RoomView();
    camera->views[0].room = room;

    // The shader's black counts as half-transparent white.
    pass->In(0);
    std::vector<std::string> drawn = DrawLog();
    // Sorted so that the expectation does not depend on the order of submission.
    std::sort(drawn.begin(), drawn.end());
    // "scenery" is missing because it is neither solid nor a sensor. A solid without physics comes
    // out grey, and the alpha of 0.5 comes from the base colour.
    EXPECT_EQ(drawn, (std::vector<std::string>{"fixed 0.7 0.7 0.7 0.5", "moving 1 0.3 0.3 0.5",
                                               "resting 0.3 0.3 1 0.5", "sensor 1 0.3 1 0.5"}));
    // The invisible shapes were visible only while they were submitted.
    const Shape* invisible = static_cast<const Shape*>(movingNode->FindShape());
    EXPECT_EQ(invisible->flags & ComponentFlag::kVisible, 0u);
    EXPECT_EQ(pass->group, nullptr);

    // A coloured shader is the base as it is.
    static_cast<TestWireframe*>(pass->collisionShader.Get())->colour = {0.5f, 1.0f, 0.5f, 1.0f};
    DrawLog().clear();
    pass->In(0);
    drawn = DrawLog();
    std::sort(drawn.begin(), drawn.end());
    // The base is multiplied by the moving tint (1, 0.3, 0.3): 0.5 x 1, 1 x 0.3 and 0.5 x 0.3 give
    // 0.5 0.3 0.15, with the base's alpha of 1. Index 1 is "moving", after "fixed" in the sorted
    // list.
    EXPECT_EQ(drawn[1], "moving 0.5 0.3 0.15 1");

    // Locals are destroyed in reverse order, both physics references before the room's, so the
    // nodes are detached while the physics objects are still held.
    movingNode->physics = nullptr;
    restingNode->physics = nullptr;
}

Ref<Object> ReadText(const std::string& text) {
    // One byte more than the text is allocated, but the length set below leaves it out:
    // "<ShadowDiscs/>" and its newline take 15 bytes of 16.
    ByteBuffer* buffer = ByteBuffer::Allocate(static_cast<int32_t>(text.size()) + 1, false);
    std::memcpy(buffer->Data(), text.data(), text.size());
    buffer->SetLength(static_cast<int32_t>(text.size()));
    const Ref<ByteBuffer> held = buffer;
    const Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->OpenBuffer(buffer, ObjectStream::kRead);
    return stream->ReadObject(Property::Empty());
}

TEST(ShadowPassesTest, DataCannotMakeTheShadowPasses) {
    for (const char* name : {"ShadowDiscs", "ShadowVolumes", "DepthMapShadows"}) {
        // A fresh capture for each name, so the count of one covers that name's read alone. The
        // class itself is still found by name below, so the refusal is not for want of a class.
        LogCapture log;
        EXPECT_FALSE(ReadText(std::string("<") + name + "/>\n")) << name;
        EXPECT_EQ(log.Count(std::string("Unable to create an Object of type ") + name), 1) << name;
        EXPECT_TRUE(Class::Find(String::Wrap(name), true)) << name;
    }
}

}  // namespace
