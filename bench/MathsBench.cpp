/*
 * Times the matrix and angle routines on small fixed inputs. The helpers build placements, points
 * and angles from plain formulas, so every run works on the same numbers, and each benchmark makes
 * its inputs before its loop starts. Results go through DoNotOptimize, without which the compiler
 * could drop the work. The benchmarks over arrays report items per second, which lets the table
 * and library sines be compared directly.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/Angle.h"
#include "core/CosineTable.h"
#include "core/Matrix.h"
#include "core/Quaternion.h"

namespace {

// The length of the input arrays and also the item count per pass, so the loops and
// SetItemsProcessed must both go on using it.
constexpr int kCount = 1024;

// Makes a turn from the quaternion and then writes the translation into row 3: seed 2 gives (2, 4,
// -2). At seed 1 the squares 0.01, 0.49, 0.04 and 0.46 add up to 1, a unit quaternion.
Matrix SomePlacement(float seed) {
    Matrix m;
    (Quaternion{0.1f * seed, 0.7f, -0.2f, 0.6782330f}).ToMatrix(m);
    m.SetRow(3, {seed, 2.0f * seed, -seed});
    return m;
}

std::vector<Vector> SomePoints() {
    std::vector<Vector> points(kCount);
    for (int i = 0; i < kCount; ++i) {
        points[i] = {0.01f * i, 1.0f - 0.002f * i, 0.5f};
    }
    return points;
}

std::vector<Angle> SomeAngles() {
    std::vector<Angle> angles(kCount);
    for (int i = 0; i < kCount; ++i) {
        // The product is worked out in int, up to 1023 * 977 = 999,471, before the cast to Angle.
        angles[i] = static_cast<Angle>(i * 977);
    }
    return angles;
}

using MatrixProduct = void (Matrix::*)(const Matrix&, Matrix&) const;

// Takes the product as a member pointer, so both forms run the same loop on the same matrices and
// differ only in the method called.
void BM_MatrixProduct(benchmark::State& state, MatrixProduct product) {
    Matrix a = SomePlacement(1.0f);
    const Matrix b = SomePlacement(2.0f);
    Matrix out;
    for (auto _ : state) {
        // The matrix is not const, so the compiler must assume it may change here and cannot move
        // the product out of the loop.
        benchmark::DoNotOptimize(a);
        (a.*product)(b, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK_CAPTURE(BM_MatrixProduct, Multiply, &Matrix::Multiply);
BENCHMARK_CAPTURE(BM_MatrixProduct, MultiplyAffine, &Matrix::MultiplyAffine);

void BM_MatrixInverse(benchmark::State& state) {
    Matrix m = SomePlacement(1.0f);
    Matrix out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m);
        m.Inverse(out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_MatrixInverse);

// Per vertex: a thousand points through one placement.
void BM_MatrixTransformPoints(benchmark::State& state) {
    const Matrix m = SomePlacement(1.0f);
    const std::vector<Vector> points = SomePoints();
    std::vector<Vector> out(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            m.Transform(points[i], out[i]);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MatrixTransformPoints);

// Vertex blending: two weighted bones per point.
void BM_MatrixTransformAccumulate(benchmark::State& state) {
    const Matrix a = SomePlacement(1.0f);
    const Matrix b = SomePlacement(2.0f);
    const std::vector<Vector> points = SomePoints();
    std::vector<Vector> out(kCount);
    for (auto _ : state) {
        for (int i = 0; i < kCount; ++i) {
            // TransformAccumulate adds to what the output holds, so each point starts from zero;
            // otherwise the sums would carry over from pass to pass. The weights 0.25 and 0.75 add
            // up to 1.
            out[i] = ZeroVector;
            a.TransformAccumulate(points[i], out[i], 0.25f);
            b.TransformAccumulate(points[i], out[i], 0.75f);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MatrixTransformAccumulate);

void BM_TableSinCos(benchmark::State& state) {
    // The table must be filled before TableSin and TableCos read it. Doing it here leaves the
    // filling out of the time.
    InitCosineTable();
    const std::vector<Angle> angles = SomeAngles();
    for (auto _ : state) {
        float sum = 0.0f;
        for (Angle a : angles) {
            sum += TableSin(a) + TableCos(a);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TableSinCos);

// The same angles through the maths library, converted to radians as the
// table's users would have to.
void BM_LibrarySinCos(benchmark::State& state) {
    const std::vector<Angle> angles = SomeAngles();
    for (auto _ : state) {
        float sum = 0.0f;
        for (Angle a : angles) {
            // The conversion stays inside the timed loop, since it is part of the price of using
            // the library.
            const float radians = AngleToRadians(a);
            sum += sinf(radians) + cosf(radians);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_LibrarySinCos);

}  // namespace
