/*
 * Writes curves to the text form (cog) and the binary form (jug), reads them back, and checks both
 * what survives and what is logged. Damaged text is put together from strings, while damaged
 * binary comes from Curve subclasses whose Serialise writes what a real curve wouldn't. A
 * LogCapture is set up before each damaged read, so the error lines can be counted for that case
 * alone. Elements placed after a damaged one show whether the reader went on from the right place.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../LogCapture.h"
#include "ShapeTesting.h"
#include "geometry/Curve.h"
#include "object/ObjectStream.h"

namespace {

Ref<Curve> ThreePoints() {
    Ref<Curve> curve = new Curve();
    curve->SetChannels(Curve::kPosition | Curve::kTangents);
    // A value is 36 bytes: a position and two handles of 12 bytes each.
    curve->Resize(3, 36);
    for (int32_t i = 0; i < 3; ++i) {
        const float k = static_cast<float>(i);
        // The components follow different rules, so an exchanged axis or handle shows up after
        // reading. Small whole numbers and halves also survive the text form exactly, which allows
        // exact comparison.
        curve->SetPoint(i, {k, 2.0f * k, -k});
        curve->SetHandles(i, {-0.5f, k, 0.0f}, {0.5f, 0.0f, k});
    }
    return curve;
}

void ExpectSamePoints(const Curve& a, const Curve& b) {
    // Stops here on different counts, so the loop never asks b for a point it lacks.
    ASSERT_EQ(a.PointCount(), b.PointCount());
    for (int32_t i = 0; i < a.PointCount(); ++i) {
        EXPECT_EQ(a.Point(i).x, b.Point(i).x);
        EXPECT_EQ(a.Point(i).y, b.Point(i).y);
        EXPECT_EQ(a.Point(i).z, b.Point(i).z);
        // The one component of each handle that changes from point to point: both equal i.
        EXPECT_EQ(a.InHandle(i).y, b.InHandle(i).y);
        EXPECT_EQ(a.OutHandle(i).z, b.OutHandle(i).z);
    }
}

// What a damaged "Points" group leaves: the points that fit, one logged line.
void ExpectReadOnce(const LogCapture& log, const Curve* curve, int32_t read, float lastX, const char* logged) {
    ASSERT_TRUE(curve) << logged;
    EXPECT_EQ(curve->PointCount(), read) << logged;
    // With no points read there is no last one to ask for, and lastX is ignored.
    if (read > 0) {
        EXPECT_EQ(curve->Point(read - 1).x, lastX) << logged;
    }
    // One error in all and one line with the expected text, so the damage is reported neither
    // twice nor along with a second complaint.
    EXPECT_EQ(log.Count("**ERR** "), 1) << logged;
    EXPECT_EQ(log.Count(logged), 1) << logged;
}

}  // namespace

TEST(CurveFiles, PointsRoundTripThroughBothForms) {
    Ref<Curve> curve = ThreePoints();
    const std::string text = CogText(curve);
    Ref<Curve> fromCog = ObjectCast<Curve>(ReadCog(text).Get());
    ASSERT_TRUE(fromCog);
    EXPECT_EQ(fromCog->Channels(), 3);
    ExpectSamePoints(*curve, *fromCog);

    Ref<Curve> fromJug = ObjectCast<Curve>(ReadJug(JugBytes(curve)).Get());
    ASSERT_TRUE(fromJug);
    EXPECT_EQ(fromJug->Channels(), 3);
    ExpectSamePoints(*curve, *fromJug);
}

namespace {

Ref<Curve> CurveFromCog(const char* points) {
    // With the position channel alone a point holds three reals. The caller's elements come after
    // the channels, so the layout is known when they are read.
    const std::string text =
        std::string("<Curve id=\"0\">\n\t<Channels>Position</Channels>\n") + points + "</Curve>\n";
    // The object read is held by a temporary that lasts until the returned reference has been made
    // from it.
    return ObjectCast<Curve>(ReadCog(text).Get());
}

}  // namespace

TEST(CurveFiles, DamagedPointsReadWhatFitsAndLogOnce) {
    struct Case {
        const char* points;
        const char* logged;
        int32_t count;
        float lastX;
    };
    // A point with too many reals keeps its first three, so 4,5,6,7,8 ends the curve with x = 4.
    // Too low a count cuts the list, too high a one is brought down to the points found, and an
    // impossible one leaves the curve with none.
    const Case cases[] = {
        // A point of more reals than it holds.
        {"<Points length=\"2\"><Point length=\"3\">1,2,3</Point><Point length=\"5\">4,5,6,7,8</Point></Points>\n",
         "holds more than", 2, 4.0f},
        // More points than the count.
        {"<Points length=\"1\"><Point length=\"3\">1,2,3</Point><Point length=\"3\">4,5,6</Point>"
         "<Point length=\"3\">7,8,9</Point></Points>\n",
         "more \"Point\" elements", 1, 1.0f},
        // A count beyond the points given: only those are kept.
        {"<Points length=\"690976\"><Point length=\"3\">1,2,3</Point><Point length=\"3\">4,5,6</Point></Points>\n",
         "2 \"Point\" elements for the count 690976", 2, 4.0f},
        // A count no buffer holds.
        {"<Points length=\"2000000000\"><Point length=\"3\">1,2,3</Point></Points>\n",
         "Curve::Read Points count out of range: 2000000000", 0, 0.0f},
        {"<Points length=\"-4\"><Point length=\"3\">1,2,3</Point></Points>\n", "Curve::Read Points count out of range: -4",
         0, 0.0f},
    };
    for (const Case& c : cases) {
        // A new capture per case, started before the read, so the counts begin at nothing.
        LogCapture log;
        Ref<Curve> curve = CurveFromCog(c.points);
        ExpectReadOnce(log, curve, c.count, c.lastX, c.logged);
    }
}

TEST(CurveFiles, TheSamplerTimesTheKeys) {
    Ref<Curve> curve = CurveFromCog(
        "<Points length=\"3\"><Point length=\"3\">1,2,3</Point><Point length=\"3\">4,5,6</Point>"
        "<Point length=\"3\">7,8,9</Point></Points>\n"
        "<Sampler length=\"3\"><FPS>10</FPS><Loop>1</Loop></Sampler>\n");
    ASSERT_TRUE(curve);
    ASSERT_EQ(curve->PointCount(), 3);
    // At a rate of 10 the expected duration is 99, one less than 1000 / 10.
    EXPECT_EQ(curve->Keys().Duration(0), 99);
    EXPECT_EQ(curve->Keys().Duration(2), 99);
    EXPECT_EQ(curve->Keys().loop, 1);
    // The sampler comes after the points here and sets the timing of the same keys; the point
    // values must come through untouched.
    EXPECT_EQ(curve->Point(2).x, 7.0f);

    curve = CurveFromCog(
        "<Points length=\"2\"><Point length=\"3\">1,2,3</Point><Point length=\"3\">4,5,6</Point></Points>\n"
        "<Sampler length=\"2\"><Time length=\"2\">30,70</Time></Sampler>\n");
    ASSERT_TRUE(curve);
    // Listed times are taken key by key as they stand.
    EXPECT_EQ(curve->Keys().Duration(0), 30);
    EXPECT_EQ(curve->Keys().Duration(1), 70);
    EXPECT_EQ(curve->Point(1).y, 5.0f);

    // A sampler with nothing inside leaves what follows it to the curve.
    for (const char* sampler : {"<Sampler length=\"2\"/>\n", "<Sampler length=\"2\">\n</Sampler>\n"}) {
        // The joined string lives until the end of this statement, and CurveFromCog copies the
        // text before it returns.
        curve = CurveFromCog((std::string(sampler) +
                              "<Points length=\"2\"><Point length=\"3\">1,2,3</Point><Point length=\"3\">4,5,6</Point>"
                              "</Points>\n")
                                 .c_str());
        ASSERT_TRUE(curve) << sampler;
        ASSERT_EQ(curve->PointCount(), 2) << sampler;
        EXPECT_EQ(curve->Point(1).y, 5.0f) << sampler;
    }
}

namespace {

// A curve of position only that writes its points damaged: under the
// class name "Curve", with a count and points as given.
class DamagedCurve : public Curve {
public:
    // The count written and the points written are independent of each other, which is what makes
    // the damage possible.
    DamagedCurve(int32_t count_, std::vector<std::vector<float>> points_) : count(count_), points(points_) {
        SetChannels(kPosition);
    }
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override {
        // Goes to the Shape version and past Curve's own, so that the group below is the single
        // "Points" group in the output.
        Shape::Serialise(stream, prototype, description);
        ObjectStream::GroupState group(*stream, String::Wrap("Points"), count);
        for (const std::vector<float>& p : points) {
            // The length comes from the vector, so a point may hold more reals than the position
            // channel has room for.
            stream->WriteReals(String::Wrap("Point"), p.data(), static_cast<int32_t>(p.size()), 4, 1);
        }
        stream->EndGroup(group);
    }
    int32_t count;
    std::vector<std::vector<float>> points;
};

}  // namespace

TEST(CurveFiles, DamagedBinaryPointsReadWhatFitsAndLogOnce) {
    struct Case {
        int32_t count;
        std::vector<std::vector<float>> points;
        const char* logged;
        int32_t read;
        float lastX;
    };
    // The same damage as in the text cases for an overlong point, too many points and an
    // impossible count, with the same results expected.
    const Case cases[] = {
        {2, {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f, 7.0f, 8.0f}}, "holds more than", 2, 4.0f},
        {1, {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {7.0f, 8.0f, 9.0f}}, "more \"Point\" elements", 1, 1.0f},
        {2000000000, {{1.0f, 2.0f, 3.0f}}, "Curve::Read Points count out of range: 2000000000", 0, 0.0f},
    };
    for (const Case& c : cases) {
        Ref<DamagedCurve> written = new DamagedCurve(c.count, c.points);
        // The bytes are made before the capture starts, so what is logged while writing isn't
        // counted.
        const std::string bytes = JugBytes(written);
        LogCapture log;
        Ref<Curve> curve = ObjectCast<Curve>(ReadJug(bytes).Get());
        ExpectReadOnce(log, curve, c.read, c.lastX, c.logged);
    }
}

namespace {

// A curve whose sampler claims the key count given, timed by a rate, before
// two points.
class SamplerCurve : public Curve {
public:
    explicit SamplerCurve(int32_t count_) : count(count_) { SetChannels(kPosition); }
    void Serialise(ObjectStream* stream, Object* prototype, PropertyInfo* description) override {
        // As in DamagedCurve, Curve's own writing is passed over and the two groups below take its
        // place.
        Shape::Serialise(stream, prototype, description);
        ObjectStream::GroupState sampler(*stream, String::Wrap("Sampler"), count);
        // A single rate stands for all keys, so the file stays short however large the claimed
        // count is.
        stream->WriteReal(String::Wrap("FPS"), 30.0f, true);
        stream->EndGroup(sampler);
        const float points[2][3] = {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}};
        ObjectStream::GroupState group(*stream, String::Wrap("Points"), 2);
        for (const float* p : points) {
            stream->WriteReals(String::Wrap("Point"), p, 3, 4, 1);
        }
        stream->EndGroup(group);
    }
    int32_t count;
};

}  // namespace

// Each key takes a byte of the file after its count at least: a count of
// 976,671 in a short file made as many keys and took seconds to read.
TEST(CurveFiles, ASamplerCountTheFileCannotHoldIsRefusedInBothForms) {
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "jug" : "cog");
        Ref<SamplerCurve> written = new SamplerCurve(976671);
        // This capture starts before the writing, so the exact match below also demands that
        // writing logs nothing.
        LogCapture log;
        Ref<Curve> curve = ObjectCast<Curve>(binary ? ReadJug(JugBytes(written)).Get() : ReadCog(CogText(written)).Get());
        ASSERT_TRUE(curve);
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                                   "**ERR** AnimationCurve::ReadSampler count 976671 is more than the input left holds"}));
        // The points after the refused sampler are read.
        ASSERT_EQ(curve->PointCount(), 2);
        EXPECT_EQ(curve->Point(1).y, 5.0f);
    }
    // A count the file holds is kept.
    Ref<SamplerCurve> fits = new SamplerCurve(2);
    Ref<Curve> curve = ObjectCast<Curve>(ReadJug(JugBytes(fits)).Get());
    ASSERT_TRUE(curve);
    ASSERT_EQ(curve->PointCount(), 2);
    // Two keys fit in what is left of the input. At a rate of 30 each lasts 1000 / 30, cut to 33.
    EXPECT_EQ(curve->Keys().Duration(1), 33);
}

// A count written as a plain integer was passed whole by reading it:
// passing the element once more took the next one, and entering it read the
// curve's own elements as the sampler's.
TEST(CurveFiles, APlainIntegerWhereAListBelongsIsRefusedAndTheNextElementRead) {
    // In the first case the plain integer stands in a "Points" element of its own, followed by a
    // proper one. The refused element must not keep the second from being read.
    const struct {
        const char* element;
        const char* logged;
    } cases[] = {
        {"<Points>-5</Points>\n", "**ERR** Curve::Read Points a single integer -5 where a list belongs"},
        {"<Sampler>-5</Sampler>\n", "**ERR** AnimationCurve::ReadSampler a single integer -5 where a list belongs"},
        {"<Sampler>7</Sampler>\n", "**ERR** AnimationCurve::ReadSampler a single integer 7 where a list belongs"},
        {"<Sampler length=\"-5\"/>\n", "**ERR** AnimationCurve::ReadSampler count out of range: -5"},
    };
    for (const auto& c : cases) {
        LogCapture log;
        Ref<Curve> curve = CurveFromCog((std::string(c.element) +
                                         "<Points length=\"2\"><Point length=\"3\">1,2,3</Point>"
                                         "<Point length=\"3\">4,5,6</Point></Points>\n"
                                         "<Name>after</Name>\n")
                                            .c_str());
        ASSERT_TRUE(curve) << c.element;
        // Compares the whole log, so a single extra line fails the case.
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.logged}) << c.element;
        ASSERT_EQ(curve->PointCount(), 2) << c.element;
        EXPECT_EQ(curve->Point(1).y, 5.0f) << c.element;
        // The name is the last element. Reading it shows that the reader was still in step after
        // both the refused element and the points.
        EXPECT_EQ(Text(curve->GetName()), "after") << c.element;
    }
}
