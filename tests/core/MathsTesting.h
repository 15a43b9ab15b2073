/*
 * Gives the maths tests one overloaded comparison that accepts a small absolute error in each
 * component. The vector and quaternion forms test their fields directly, the two-dimensional form
 * borrows the vector one, and both matrix forms walk their elements through a shared loop. A
 * failure carries the values, so a test can assert on the result without printing them itself.
 */
#pragma once

#include <gtest/gtest.h>

#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "core/Vector.h"

// Component-wise comparisons within a tolerance, with the values in the
// failure message.
inline ::testing::AssertionResult Near(const Vector& a, const Vector& b, float tolerance = 1e-5f) {
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

inline ::testing::AssertionResult Near(const Vector2& a, const Vector2& b, float tolerance = 1e-5f) {
    return Near(Vector{a.x, a.y, 0.0f}, Vector{b.x, b.y, 0.0f}, tolerance);
}

// The sign counts here: q and -q compare as different although they describe the same rotation.
inline ::testing::AssertionResult Near(const Quaternion& a, const Quaternion& b, float tolerance = 1e-5f) {
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance &&
        std::fabs(a.w - b.w) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

inline ::testing::AssertionResult NearElements(const float* a, const float* b, int n, float tolerance) {
    for (int i = 0; i < n; ++i) {
        // Written as a negated <= so that a NaN element fails; a plain > would be false for NaN
        // and let it pass.
        if (!(std::fabs(a[i] - b[i]) <= tolerance)) {
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near(const Matrix& a, const Matrix& b, float tolerance = 1e-5f) {
    return NearElements(a.m, b.m, 16, tolerance);
}

inline ::testing::AssertionResult Near(const Matrix3& a, const Matrix3& b, float tolerance = 1e-5f) {
    return NearElements(a.m, b.m, 9, tolerance);
}
