#include "core/Angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/CosineTable.h"
#include "core/MathsTesting.h"
#include "core/Matrix.h"

namespace {

TEST(AngleTest, Conversions) {
    struct Case {
        float degrees;
        Angle angle;
    } from_degrees[] = {
        {0, 0}, {90, 16384}, {180, 32767}, {-90, -16383}, {-180, -32766}, {1, 182}, {45, 8192},
        // Past a half turn the low 16 bits wrap.
        {270, -16385}, {360, -2}, {720, -4},
    };
    for (const Case& c : from_degrees) {
        EXPECT_EQ(DegreesToAngle(c.degrees), c.angle) << c.degrees;
    }

    struct Units {
        float units;
        Angle angle;
    } from_units[] = {
        {100.4f, 100}, {100.7f, 101},
        // Truncation toward zero after the + 0.5: negatives come out up to one unit high.
        {-100.7f, -100}, {-100.2f, -99},
        {32767.6f, -32768}, {65536.0f, 0},
        // Values beyond 32 bits and non-numbers from data must not trap.
        {3e9f, 24064}, {-3e9f, -24064},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
    };
    for (const Units& c : from_units) {
        EXPECT_EQ(AngleFromUnits(c.units), c.angle) << c.units;
    }

    EXPECT_EQ(RadiansToAngle(1.5707964f), 16384);
    EXPECT_EQ(RadiansToAngle(-3.1415927f), -32766);
    EXPECT_NEAR(AngleToDegrees(16384), 90.0027f, 1e-4f);
    EXPECT_FLOAT_EQ(AngleToDegrees(-32767), -180.0f);
    EXPECT_NEAR(AngleToRadians(32767), 3.1415927f, 1e-6f);
}

class CosineTableTest : public ::testing::Test {
protected:
    void SetUp() override { InitCosineTable(); }
};

TEST_F(CosineTableTest, LookupsReadTheRightEntries) {
    EXPECT_EQ(TableCos(0), 1.0f);
    // sin 0 is entry 3072, cos 270 degrees: close to, but not exactly, 0.
    EXPECT_EQ(TableSin(0), CosineTable[3072]);
    EXPECT_NEAR(TableSin(0), 0.0f, 1e-7f);
    EXPECT_EQ(TableSin(16384), CosineTable[0]);
    EXPECT_EQ(TableSin(16384), 1.0f);
    EXPECT_EQ(TableCos(-16384), CosineTable[3072]);
    EXPECT_EQ(TableSin(-16384), CosineTable[2048]);
    EXPECT_EQ(TableSin(-16384), -1.0f);

    // One entry covers 16 units.
    EXPECT_EQ(TableCos(8), CosineTable[0]);
    EXPECT_EQ(TableCos(15), CosineTable[0]);
    EXPECT_EQ(TableCos(16), CosineTable[1]);
    // A signed and an unsigned reading, or any wider phase, find the same entry.
    EXPECT_EQ(TableCos(static_cast<Angle>(-1)), TableCos(65535));
    EXPECT_EQ(TableSin(static_cast<Angle>(-20000)), TableSin(-20000 + 3 * 65536));
}

TEST_F(CosineTableTest, AgreesWithTheMathsLibraryToOneEntry) {
    const float step = 6.2831853f / 4096;
    for (int a = -32768; a < 32768; a += 7) {
        const float radians = static_cast<float>(a) * (3.1415927f / 32768.0f);
        EXPECT_NEAR(TableCos(a), std::cos(radians), step) << a;
        EXPECT_NEAR(TableSin(a), std::sin(radians), step) << a;
    }
}

TEST_F(CosineTableTest, EulerToMatrix) {
    // Only the nine rotation elements are written.
    Matrix m;
    for (float& e : m.m) {
        e = 7.0f;
    }
    (EulerAngles{0, 0, 0}).ToMatrix(m);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(m(r, c), (r < 3 && c < 3) ? IdentityMatrix(r, c) : 7.0f, 1e-6f) << r << ", " << c;
        }
    }

    struct Case {
        EulerAngles angles;
        Vector row0, row1, row2;
    } cases[] = {
        {{16384, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{0, 0, 16384}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        // The middle angle is applied negated: Ry(-a).
        {{0, 16384, 0}, {0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        c.angles.ToMatrix(m);
        EXPECT_TRUE(Near(m.Row(0), c.row0, 1e-6f)) << c.angles.x << " " << c.angles.y << " " << c.angles.z;
        EXPECT_TRUE(Near(m.Row(1), c.row1, 1e-6f));
        EXPECT_TRUE(Near(m.Row(2), c.row2, 1e-6f));
    }

    // z first, then x, then -y.
    Matrix expected = IdentityMatrix;
    Matrix step = IdentityMatrix;
    m = IdentityMatrix;
    (EulerAngles{0, 0, 5000}).ToMatrix(expected);
    (EulerAngles{-3000, 0, 0}).ToMatrix(step);
    expected.Multiply(step, expected);
    (EulerAngles{0, 12000, 0}).ToMatrix(step);
    expected.Multiply(step, expected);
    (EulerAngles{-3000, 12000, 5000}).ToMatrix(m);
    EXPECT_TRUE(Near(m, expected, 1e-6f));
}

TEST_F(CosineTableTest, EulerRoundTripNegatesTheMiddleAngle) {
    struct Case {
        EulerAngles in;
        EulerAngles out;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0, -4096, 0}, {0, 4096, 0}},
        {{4096, 0, 0}, {4096, 0, 0}},
        {{0, 0, -20000}, {0, 0, -20000}},
        {{1000, 2000, 3000}, {1000, -2000, 3000}},
        {{-12000, -25000, 31000}, {-12000, 25000, 31000}},
    };
    for (const Case& c : cases) {
        Matrix m = IdentityMatrix;
        c.in.ToMatrix(m);
        EulerAngles back;
        back.FromMatrix(m);
        // The table's resolution is 16 units.
        EXPECT_NEAR(back.x, c.out.x, 16) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_NEAR(back.y, c.out.y, 16) << c.in.x << " " << c.in.y << " " << c.in.z;
        EXPECT_NEAR(back.z, c.out.z, 16) << c.in.x << " " << c.in.y << " " << c.in.z;
    }

    // An element rounded a hair past 1 still reads as a quarter turn.
    Matrix m = IdentityMatrix;
    m(2, 1) = -1.0000001f;
    m(1, 1) = 0.0f;
    m(2, 2) = 0.0f;
    EulerAngles e;
    e.FromMatrix(m);
    EXPECT_EQ(e.x, 16384);
}

}  // namespace
