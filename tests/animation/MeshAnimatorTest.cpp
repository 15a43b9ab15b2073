/*
 * Blends key data into a mesh's vertices and checks what arrives there. A curve lists vertices and
 * holds, for each key, a duration and one record per vertex; the animator keeps a record for each
 * playing animation. The fixture's curves have floats that encode key, record and place, so
 * expected results can be worked out by hand. A test calls Play first, then Tick, which moves the
 * engine clock and has the animator update the mesh, and reads the vertices, the log or the
 * messages a listener heard. The last tests save curves and load them again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../LogCapture.h"
#include "../NodeTesting.h"
#include "../geometry/ShapeTesting.h"
#include "animation/MeshAnimator.h"
#include "geometry/Mesh.h"
#include "geometry/VertexFormat.h"
#include "object/Clock.h"
#include "scene/Message.h"

namespace {

// Counts its commits.
class CountingMesh : public SingleIndexMesh {
public:
    void CommitVertexData(uint32_t changed, bool remap) override {
        ++commits;
        SingleIndexMesh::CommitVertexData(changed, remap);
    }
    int32_t commits = 0;
};

// Hears end messages.
class Ear : public Object {
public:
    int32_t Receive(Message* message) override {
        UberMessage* uber = dynamic_cast<UberMessage*>(message);
        heard.push_back({message->id, uber ? uber->GetInt(0) : -1});
        return 1;
    }
    std::vector<std::pair<int32_t, int32_t>> heard;
};

class MeshAnimation_ : public ::testing::Test {
protected:
    void SetUp() override {
        saved = EngineClock()->Time;
        mesh = new CountingMesh();
        mesh->SetVertexFormat(Format::kPosition | Format::kUV0, 10);
        animator = new MeshAnimator();
    }
    void TearDown() override {
        animator = nullptr;
        mesh = nullptr;
        EngineClock()->Time = saved;
    }
    // A curve over the vertices: two keys 100 ms apart, floats of key k
    // for vertex record r and float j at 100 k + 10 r + j.
    MeshAnimationCurve* AddCurve(MeshAnimation* a, uint32_t format, std::vector<int32_t> vertices, int32_t loop = 0) {
        MeshAnimationCurve* curve = a->AddCurve();
        curve->format = format;
        for (int32_t v : vertices) {
            curve->vertices.Append(v);
        }
        // Kept apart from the list: a curve can have a count and no list, and then drives the
        // vertices from 0 up to the count.
        curve->vertexCount = static_cast<int32_t>(vertices.size());
        const int32_t stride = Format::Stride(format);
        curve->Resize(2, stride * curve->vertexCount);
        curve->SetDuration(0, 0);
        curve->SetDuration(1, 100);
        curve->loop = loop;
        for (int32_t k = 0; k < 2; ++k) {
            // A key need not start on a 4-byte boundary.
            uint8_t* values = curve->Key(k) + 4;
            // The first four bytes of a key hold its duration and are skipped. If the stride is no
            // multiple of 4, the division drops any odd bytes at the end and floats run across
            // record borders.
            for (int32_t i = 0; i < curve->ValueBytes() / 4; ++i) {
                // The byte offset 4 i divided by the stride gives the record, and the remainder
                // gives the float within it. With 20-byte records, i = 8 is byte 32: record 1,
                // float 12 / 4 = 3, so key 1 holds 100 + 10 + 3 = 113.
                const float value = static_cast<float>(100 * k + 10 * (i * 4 / stride) + (i * 4 % stride) / 4);
                std::memcpy(values + 4 * i, &value, sizeof value);
            }
        }
        return curve;
    }
    MeshAnimation* Add(const char* id, int32_t channels, int32_t priority) {
        // Animations are told apart by id and channels: the same id with other channels adds a
        // second one.
        MeshAnimation* a = animator->FindOrAddAnimation(Signal(id), 0, channels, -1, false);
        a->priority = priority;
        return a;
    }
    Vector Position(int32_t v) {
        int32_t stride = 0;
        const uint8_t* p = mesh->GetElement(Format::kPositionElement, stride);
        Vector out;
        // Copied out, as a vertex need not start on a 4-byte boundary.
        std::memcpy(&out, p + stride * v, sizeof(out));
        return out;
    }
    bool Tick(int32_t ms) {
        // The animator measures time on the engine clock, so the clock must move before the
        // update.
        EngineClock()->Time += ms;
        return animator->ModifyMesh(mesh.Get());
    }

    int32_t saved = 0;
    Ref<CountingMesh> mesh;
    Ref<MeshAnimator> animator;
};

}  // namespace

TEST_F(MeshAnimation_, VerticesBlendBetweenTheirKeys) {
    AddCurve(Add("Run", 1, 0), Format::kPosition, {4, 7});
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    EXPECT_FALSE(Tick(0));
    // 25 + 15 = 40 of the 100 between the keys, a weight of 0.4 for the later key and 0.6 for the
    // earlier.
    Tick(25);
    Tick(15);
    // Vertex 4 is record 0: a = (0, 1, 2), b = (100, 101, 102).
    EXPECT_FLOAT_EQ(Position(4).x, 40.0f);
    EXPECT_FLOAT_EQ(Position(4).z, 0.4f * 102.0f + 0.6f * 2.0f);
    EXPECT_FLOAT_EQ(Position(7).x, 0.4f * 110.0f + 0.6f * 10.0f);
    EXPECT_EQ(Position(5).x, 0.0f);
    EXPECT_GT(mesh->commits, 0);
}

TEST_F(MeshAnimation_, PositionAndUVKeepTwentyBytesAVertex) {
    // In the mesh the UVs follow the positions, or a normal the curve does
    // not drive lies between them and stays as it was.
    for (const uint32_t meshFormat :
         {Format::kPosition | Format::kUV0, Format::kPosition | Format::kNormal | Format::kUV0}) {
        mesh = new CountingMesh();
        mesh->SetVertexFormat(meshFormat, 10);
        animator = new MeshAnimator();
        MeshAnimationCurve* curve = AddCurve(Add("Run", 1, 0), Format::kPosition | Format::kUV0, {1});
        EXPECT_EQ(curve->VertexStride(), 20);
        ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
        Tick(50);
        int32_t stride = 0;
        const uint8_t* uv = mesh->GetElement(Format::kUV0Element, stride);
        float v[2];
        std::memcpy(v, uv + stride, sizeof(v));
        // The UV floats are the record's fourth and fifth.
        EXPECT_FLOAT_EQ(v[0], 0.5f * 103.0f + 0.5f * 3.0f) << meshFormat;
        EXPECT_FLOAT_EQ(v[1], 0.5f * 104.0f + 0.5f * 4.0f) << meshFormat;
        EXPECT_FLOAT_EQ(Position(1).z, 0.5f * 102.0f + 0.5f * 2.0f) << meshFormat;
        // A mesh without normals has no such element to read, so these checks are for the second
        // format.
        if (const uint8_t* normals = mesh->GetElement(Format::kNormalElement, stride)) {
            float n[3];
            std::memcpy(n, normals + stride, sizeof(n));
            EXPECT_EQ(n[0], 0.0f);
            EXPECT_EQ(n[2], 0.0f);
        }
    }
}

TEST_F(MeshAnimation_, FloatColoursAreLoggedWhileTheRestAnimates) {
    mesh->SetVertexFormat(Format::kPosition | Format::kRGBA0, 10);
    AddCurve(Add("Run", 1, 0), Format::kPosition | Format::kRGBA0, {2});
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    LogCapture log;
    Tick(50);
    Tick(10);
    // The error is logged once an update, hence twice for two ticks. The position still moves, to
    // 0.6 of the way.
    EXPECT_EQ(log.Count("**ERR** Arbitrary sized MeshAnimation channels not supported"), 2);
    EXPECT_FLOAT_EQ(Position(2).x, 60.0f);
}

TEST_F(MeshAnimation_, PositionsNextToAnIndex16AnimateWhereverTheyLie) {
    // Packed with no gaps: 14-byte vertices in the mesh and in the keys, whose
    // three vertices make 46-byte keys, so floats lie on 2-byte boundaries.
    mesh = new CountingMesh();
    mesh->SetVertexFormat(Format::kPosition | Format::kIndex16, 10);
    animator = new MeshAnimator();
    const uint32_t format = Format::kPosition | Format::kIndex16;
    MeshAnimationCurve* curve = AddCurve(Add("Run", 1, 0), format, {1, 2, 5});
    ASSERT_EQ(curve->VertexStride(), 14);
    // Key k, record r: position (100 k + r, 2 r, 3 r), index 1000 k + 10 r + 1.
    for (int32_t k = 0; k < 2; ++k) {
        for (int32_t r = 0; r < 3; ++r) {
            // Overwrites the pattern from AddCurve, which fills whole floats without regard to the
            // index at byte 12 of a record.
            uint8_t* record = curve->Key(k) + 4 + 14 * r;
            const float p[3] = {100.0f * k + r, 2.0f * r, 3.0f * r};
            const uint16_t index = static_cast<uint16_t>(1000 * k + 10 * r + 1);
            std::memcpy(record, p, sizeof p);
            std::memcpy(record + 12, &index, sizeof index);
        }
    }
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    Tick(30);
    const float t = 0.3f;
    const int32_t vertices[3] = {1, 2, 5};
    for (int32_t r = 0; r < 3; ++r) {
        const Vector p = Position(vertices[r]);
        // Compared exactly, so the expected value repeats the blend term by term: for record 1,
        // 0.3 x 101 + 0.7 x 1 = 31.
        EXPECT_EQ(p.x, t * (100.0f + r) + (1.0f - t) * r) << r;
        EXPECT_EQ(p.y, t * (2.0f * r) + (1.0f - t) * (2.0f * r)) << r;
        int32_t stride = 0;
        const uint8_t* at = mesh->GetElement(Format::kIndex16Element, stride);
        ASSERT_EQ(stride, 14);
        uint16_t index = 0;
        std::memcpy(&index, at + stride * vertices[r], sizeof index);
        // The index blends as a float and the cast then cuts off the fraction; the blends lie near
        // 301, 311 and 321 for the three records.
        EXPECT_EQ(index, static_cast<uint16_t>(t * (1001.0f + 10 * r) + (1.0f - t) * (1.0f + 10 * r))) << r;
    }
    EXPECT_EQ(Position(3).x, 0.0f);

    // Stored and read back wherever the keys lie: their durations, and the
    // whole reals of each key, (14 / 4) x 3 of them. Reals that straddle an
    // index are no numbers as text: ".cog" keeps the first record's position,
    // ".jug" every real's bytes.
    curve->SetDuration(1, 70);
    for (const bool cog : {true, false}) {
        const std::string form = cog ? CogText(animator.Get()) : JugBytes(animator.Get());
        Ref<MeshAnimator> back = ObjectCast<MeshAnimator>((cog ? ReadCog(form) : ReadJug(form)).Get());
        ASSERT_TRUE(back);
        const MeshAnimationCurve* read = back->GetMeshAnimation(0)->GetMeshCurve(0);
        ASSERT_EQ(read->KeyCount(), 2);
        EXPECT_EQ(read->Duration(1), 70) << cog;
        // Nine floats are 36 of a key's 42 value bytes. The last 6 are not compared, since the
        // file keeps whole reals only. From text, the first 3 floats, 12 bytes, are compared.
        const size_t kept = (cog ? 3 : 9) * sizeof(float);
        EXPECT_EQ(std::memcmp(read->Key(1) + 4, curve->Key(1) + 4, kept), 0) << cog;
    }
}

TEST_F(MeshAnimation_, PriorityDecidesOnSharedChannels) {
    Ref<Ear> ear = new Ear();
    AddCurve(Add("Run", 1, 0), Format::kPosition, {0});
    AddCurve(Add("Jump", 1, 1), Format::kPosition, {1});
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, ear.Get()));
    ASSERT_TRUE(animator->Play(Signal("Jump"), 1.0f, nullptr));
    // Starting Jump on the shared channel ends Run at once, with no tick in between, and Run's
    // recipient hears of it.
    ASSERT_EQ(ear->heard.size(), 1u);
    EXPECT_EQ(ear->heard[0].first, MeshAnimator::kEndedMessage);
    EXPECT_EQ(ear->heard[0].second, Signal("Run").index);
    // The lower one is held back while the higher plays.
    EXPECT_FALSE(animator->Play(Signal("Run"), 1.0f, nullptr));
    EXPECT_EQ(animator->RecordCount(), 1);
}

TEST_F(MeshAnimation_, EveryAnimationOfTheIdStartsAndTheFirstTakesTheRecipient) {
    Ref<Ear> ear = new Ear();
    AddCurve(Add("Run", 1, 0), Format::kPosition, {0});
    // Channels 1 and 2 share no bit, so the two animations can run side by side under one id.
    AddCurve(Add("Run", 2, 0), Format::kPosition, {1});
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, ear.Get()));
    ASSERT_EQ(animator->RecordCount(), 2);
    int32_t withRecipient = 0;
    for (int32_t i = 0; i < 2; ++i) {
        withRecipient += animator->Record(i).recipient ? 1 : 0;
    }
    // One recipient for the pair means one end message for one Play, not one for each animation.
    EXPECT_EQ(withRecipient, 1);
    // The end is heard one update after the last key.
    Tick(100);
    // At exactly 100 the last key is reached but the records stay; the next update finds the time
    // past it and ends both.
    EXPECT_TRUE(ear->heard.empty());
    Tick(10);
    ASSERT_EQ(ear->heard.size(), 1u);
    EXPECT_EQ(ear->heard[0].first, MeshAnimator::kEndedMessage);
    EXPECT_EQ(animator->RecordCount(), 0);
}

TEST_F(MeshAnimation_, StopTellsTheRecipientAtOnce) {
    Ref<Ear> ear = new Ear();
    AddCurve(Add("Run", 1, 0), Format::kPosition, {0}, 2);
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, ear.Get()));
    // Five periods of 100 go by, so a curve that did not loop would have ended.
    Tick(500);
    EXPECT_TRUE(ear->heard.empty());
    animator->Stop(Signal("Run"));
    EXPECT_EQ(ear->heard.size(), 1u);
    EXPECT_EQ(animator->RecordCount(), 0);
}

TEST_F(MeshAnimation_, AttachPlaysIdleOnAMeshOnly) {
    AddCurve(Add("Idle", 1, 0), Format::kPosition, {0});
    // Copied before the attach, which starts Idle on the original, so the copy begins with no
    // records.
    Ref<MeshAnimator> copy = static_cast<MeshAnimator*>(MeshAnimator::CreateCopy(animator.Get()));
    mesh->AddComponent(animator.Get(), true);
    EXPECT_EQ(animator->RecordCount(), 1);
    Ref<Node> node = MakeNode("Plain");
    EXPECT_TRUE(node->AddComponent(copy.Get(), true));
    EXPECT_EQ(copy->RecordCount(), 0);
}

TEST_F(MeshAnimation_, VerticesBeyondTheMeshAreSkipped) {
    // The mesh has ten vertices, so 12 has no place in it, while 3 must still be written.
    AddCurve(Add("Run", 1, 0), Format::kPosition, {3, 12});
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    Tick(50);
    EXPECT_FLOAT_EQ(Position(3).x, 50.0f);
}

TEST_F(MeshAnimation_, ACurveWithoutAVertexListDrivesTheFirstVertices) {
    MeshAnimationCurve* curve = AddCurve(Add("Run", 1, 0), Format::kPosition, {9, 9});
    // The vertex count stays 2, so records 0 and 1 go to vertices 0 and 1: halfway, (0 + 100) / 2
    // = 50 and (10 + 110) / 2 = 60. Vertex 9, listed before, is left as it was.
    curve->vertices.Clear();
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    Tick(50);
    EXPECT_FLOAT_EQ(Position(0).x, 50.0f);
    EXPECT_FLOAT_EQ(Position(1).x, 60.0f);
    EXPECT_EQ(Position(9).x, 0.0f);
}

TEST_F(MeshAnimation_, ABlendInWritesNothing) {
    MeshAnimation* a = Add("Run", 1, 0);
    // At 50 the animation is still within its blend time of 100, when nothing goes to the mesh.
    a->blendTime = 100;
    AddCurve(a, Format::kPosition, {0});
    ASSERT_TRUE(animator->Play(Signal("Run"), 1.0f, nullptr));
    Tick(50);
    EXPECT_EQ(Position(0).x, 0.0f);
}

TEST_F(MeshAnimation_, CurvesRoundTripThroughTheFile) {
    AddCurve(Add("Run", 1, 0), Format::kPosition | Format::kUV0, {4, 7, 8});
    const std::string text = CogText(animator.Get());
    EXPECT_NE(text.find("<Vertices length=\"3\">"), std::string::npos) << text;
    // Three vertices of five floats make 15 values a key.
    EXPECT_NE(text.find("<KeyFrame length=\"15\">"), std::string::npos) << text;
    for (const std::string& form : {text, JugBytes(animator.Get())}) {
        Ref<MeshAnimator> back = ObjectCast<MeshAnimator>((form == text ? ReadCog(form) : ReadJug(form)).Get());
        ASSERT_TRUE(back);
        ASSERT_EQ(back->AnimationCount(), 1);
        MeshAnimation* a = back->GetMeshAnimation(0);
        EXPECT_EQ(a->id, Signal("Run"));
        ASSERT_EQ(a->CurveCount(), 1);
        MeshAnimationCurve* curve = a->GetMeshCurve(0);
        EXPECT_EQ(curve->vertexCount, 3);
        EXPECT_EQ(curve->format, Format::kPosition | Format::kUV0);
        ASSERT_EQ(curve->KeyCount(), 2);
        const MeshAnimationCurve* mine = animator->GetMeshAnimation(0)->GetMeshCurve(0);
        // Comparing the whole key array covers the durations as well as the values.
        EXPECT_EQ(std::memcmp(curve->keys.Data(), mine->keys.Data(), static_cast<size_t>(mine->keys.Length())), 0);
    }
}

// Every vertex of a key takes a byte of the key frames after the sampler at
// least: a vertex count past that made keys of hundreds of megabytes out of
// a few bytes.
TEST_F(MeshAnimation_, AVertexCountTheFileCannotHoldLeavesTheCurveWithoutKeys) {
    AddCurve(Add("Run", 1, 0), Format::kPosition | Format::kUV0, {4, 7, 8});
    std::string text = CogText(animator.Get());
    const std::string vertices = "<Vertices length=\"3\">4,7,8</Vertices>";
    const size_t at = text.find(vertices);
    ASSERT_NE(at, std::string::npos) << text;
    // Swaps the list of three for a bare count. At 20 bytes a vertex, one key would need
    // 100,000,000 bytes, far more than the text holds.
    text.replace(at, vertices.size(), "<NumVertices>5000000</NumVertices>");
    LogCapture log;
    Ref<MeshAnimator> back = ObjectCast<MeshAnimator>(ReadCog(text).Get());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->AnimationCount(), 1);
    // The animation and its curve still load; just the keys are left out, and one line is logged.
    ASSERT_EQ(back->GetMeshAnimation(0)->CurveCount(), 1);
    EXPECT_EQ(back->GetMeshAnimation(0)->GetMeshCurve(0)->KeyCount(), 0);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{
                               "**ERR** MeshAnimator::Read 5000000 vertices a key are more than the input left holds"});
}
