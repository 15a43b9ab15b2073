/*
 * Pins the exact text that vectors, matrices, rotations and frustums produce, both in the log and
 * as strings. Log cases write through the shared Log() while a LogCapture is alive, then compare
 * the finished lines it collected. String cases call the conversion functions directly and compare
 * their characters. The expected texts also fix how decimals are cut and how 16-bit angles become
 * degrees.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "core/Angle.h"
#include "core/Colour.h"
#include "core/Console.h"
#include "core/Frustum.h"
#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/String.h"
#include "core/Vector.h"

namespace {

// What one append wrote, as the finished line it ends up on.
template <class Append>
std::string OneLine(Append append) {
    // The capture has to exist before anything is appended, since its lines are what the helper
    // returns.
    LogCapture capture;
    append(Log());
    // The one-line appends do not end their line, so it is finished here. An append that broke the
    // line itself would yield a count other than one and show up as the bracketed marker.
    Log() << EndLine;
    const std::vector<std::string> lines = capture.Lines();
    return lines.size() == 1 ? lines[0] : "<" + std::to_string(lines.size()) + " lines>";
}

// Decimals are cut, not rounded: 2.675f is stored as about 2.67499995 and prints as 2.674. Angles
// use 180 / 32767 degrees per unit, so 16384 gives 90.00275, printed as 90.002, and -32767 gives
// exactly -180.
TEST(MathsTextTest, OneLineLogForms) {
    struct Case {
        std::string written;
        const char* expected;
    } cases[] = {
        {OneLine([](Console& c) { c.AppendVector({1, -0.5f, 2.675f}); }), "( 1.000, -0.500, 2.674)"},
        {OneLine([](Console& c) { c.AppendVector2({0.7f, -3}); }), "( 0.700, -3.000)"},
        {OneLine([](Console& c) { c.AppendQuaternion(IdentityQuaternion); }), "( 0.000, 0.000, 0.000, 1.000)"},
        {OneLine([](Console& c) { c.AppendReal4(1, 2, 3, -4); }), "( 1.000, 2.000, 3.000, -4.000)"},
        {OneLine([](Console& c) { c.AppendColour({1, 0.5f, 0.25f, 0}); }), "RGBA( 1.000, 0.500, 0.250, 0.000)"},
        {OneLine([](Console& c) { c.AppendEulerAngles({16384, 0, -32767}); }), "( 90.002, 0.000, -180.000)"},
        {OneLine([](Console& c) { c.AppendVectorPairAt({1, 2, 3}, {4, 5, 6}); }),
         "( 1.000, 2.000, 3.000 @4.000, 5.000, 6.000)"},
        {OneLine([](Console& c) { c.AppendVectorPair({1, 2, 3}, {4, 5, 6}); }),
         "( 1.000, 2.000, 3.000 | 4.000, 5.000, 6.000)"},
        {OneLine([](Console& c) { c.AppendVector2Real({1, 2}, -3); }), "( 1.000, 2.000 | -3.000)"},
        {OneLine([](Console& c) { c.AppendIntPair(3, -4); }), "( 3, -4)"},
        {OneLine([](Console& c) { c.AppendIntPairBraced(3, -4); }), "{ 3, -4}"},
        {OneLine([](Console& c) { c.AppendIntTriple(1, 0, -2147483647 - 1); }), "( 1, 0, -2147483648)"},
        {OneLine([](Console& c) { c.AppendRectagon(Rectagon{0, 16, 320, 240}); }), "320x240 @ 0, 16"},
        // The forms chain with the other appends.
        {OneLine([](Console& c) { c << "at " << Vector{1, 2, 3} << " turned " << EulerAngles{0, 8192, 0}; }),
         "at ( 1.000, 2.000, 3.000) turned ( 0.000, 45.001, 0.000)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.written, c.expected);
    }
}

TEST(MathsTextTest, MatrixLines) {
    LogCapture capture;
    // Matrix appends finish each row's line themselves, so no EndLine follows: four rows and then
    // three make the seven expected lines.
    Log().AppendMatrix(IdentityMatrix);
    const Matrix3 m3 = {{1, -2, 3, 0.5f, 0, 0, 0, 0, -1}};
    Log() << m3;
    const std::vector<std::string> expected = {
        "[ 1.000, 0.000, 0.000, 0.000 ]", "[ 0.000, 1.000, 0.000, 0.000 ]", "[ 0.000, 0.000, 1.000, 0.000 ]",
        "[ 0.000, 0.000, 0.000, 1.000 ]", "[ 1.000, -2.000, 3.000 ]",       "[ 0.500, 0.000, 0.000 ]",
        "[ 0.000, 0.000, -1.000 ]",
    };
    EXPECT_EQ(capture.Lines(), expected);
}

TEST(MathsTextTest, FrustumLines) {
    Frustum box;
    for (int i = 0; i < 8; ++i) {
        // The bits of the index place the corner: bit 0 picks z = 3 over 1, bit 1 picks x = 1 over
        // -1, bit 2 picks y = -1 over 1. Corner 5 is therefore (-1, -1, 3).
        box.corner[i] = {(i & 2) ? 1.0f : -1.0f, (i & 4) ? -1.0f : 1.0f, (i & 1) ? 3.0f : 1.0f};
    }
    box.BuildPlanes();

    LogCapture planes;
    Log().AppendFrustumPlanes(box);
    // Each group is an inward normal followed by its distance, with two planes to a line. The last
    // one, (0, 0, 1) with 1, keeps points with z >= 1.
    const std::vector<std::string> expectedPlanes = {
        "{0.000,-1.000,0.000,-1.000}, {0.000,1.000,0.000,-1.000}, ",
        "{-1.000,0.000,0.000,-1.000}, {1.000,0.000,0.000,-1.000}, ",
        "{0.000,0.000,-1.000,-3.000}, {0.000,0.000,1.000,1.000}",
    };
    EXPECT_EQ(planes.Lines(), expectedPlanes);

    Frustum numbered;
    for (int i = 0; i < 8; ++i) {
        // With x equal to the index, the text shows the order of the corners: the even ones first,
        // then the odd ones.
        numbered.corner[i] = {static_cast<float>(i), 0, 0};
    }
    LogCapture corners;
    Log().AppendFrustumCorners(numbered);
    const std::vector<std::string> expectedCorners = {
        "(( 0.000, 0.000, 0.000),( 2.000, 0.000, 0.000),( 4.000, 0.000, 0.000),( 6.000, 0.000, 0.000)) ->",
        "     -> (( 1.000, 0.000, 0.000),( 3.000, 0.000, 0.000),( 5.000, 0.000, 0.000),( 7.000, 0.000, 0.000))",
    };
    EXPECT_EQ(corners.Lines(), expectedCorners);
}

// One decimal is kept and the rest cut, so -3.99 prints as -3.9 and 0.25 as 0.2. FromRotation
// writes axis then angle: a w of 1 gives angle 0 but still shows the axis of x, y and z, and with
// no axis at all it falls back to (0, 1, 0).
TEST(MathsTextTest, BracedStrings) {
    const float h = 0.70710677f;
    struct Case {
        String made;
        const char* expected;
    } cases[] = {
        {String::FromVector2({1.5f, -0.2f}), "{ 1.5, -0.2}"},
        {String::FromVector({1, 2, -3.99f}), "{ 1.0, 2.0, -3.9}"},
        {String::FromQuaternion(IdentityQuaternion), "{ 0.0, 0.0, 0.0, 1.0}"},
        {String::FromColour({1, 0.5f, 0.25f, 0}), "{ 1.0, 0.5, 0.2, 0.0}"},
        // Axis put through the normalisation band, angle through 16-bit units.
        {String::FromRotation({0, h, 0, h}), "{ 0.000, 0.999, 0.000, 90.002}"},
        {String::FromRotation({0.5f, 0, 0, 1}), "{ 0.999, 0.000, 0.000, 0.000}"},
        {String::FromRotation(IdentityQuaternion), "{ 0.000, 1.000, 0.000, 0.000}"},
        {String::FromEuler(IdentityQuaternion), "euler( 0.0, 0.0, 0.0)"},
        // About z, about x, about y.
        {String::FromEuler({0, 0, h, h}), "euler( -89.9, 0.0, 0.0)"},
        {String::FromEuler({h, 0, 0, h}), "euler( 0.0, -89.9, 0.0)"},
        {String::FromEuler({0, h, 0, h}), "euler( 0.0, 0.0, -89.9)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(c.made.Text(), c.made.Length()), c.expected);
    }
}

}  // namespace
