/*
 * Measures what one animation tick of 100 skeletons costs, and sets beside it a hand-written loop
 * over flat arrays. KeyValue and ParentOf feed both sides, so they sample the same keys over the
 * same bone tree. The engine side builds its skeletons first, then moves the shared engine clock
 * on and updates each of them; the plain side keeps its own time and works out keys, blend and
 * matrices itself. Both count skeletons as items, so their rates compare directly.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "object/Clock.h"
#include "skeleton/Bone.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonAnimator.h"

namespace {

constexpr int32_t kSkeletons = 100;
constexpr int32_t kBones = 60;
constexpr int32_t kKeys = 10;
constexpr int32_t kKeyMs = 100;
constexpr int32_t kFrameMs = 16;
// Three overlapping animations: each moves 40 of the 60 bones.
constexpr int32_t kAnimations = 3;
// The spans are bones 0 to 39, 10 to 49 and 20 to 59, so bones 20 to 39 are moved by all three. A
// start plus kMoved must not pass kBones, since the plain loop indexes its pose arrays by that
// sum.
constexpr int32_t kFirstBone[kAnimations] = {0, 10, 20};
constexpr int32_t kMoved = 40;

// Key k of bone b: a position and a rotation about z.
void KeyValue(int32_t animation, int32_t k, int32_t b, float value[7]) {
    const float turn = 0.01f * static_cast<float>((k + b + animation) % 7);
    value[0] = 0.5f;
    value[1] = 0.01f * static_cast<float>(k);
    value[2] = 0.0f;
    value[3] = 0.0f;
    value[4] = 0.0f;
    value[5] = turn;
    // Approximates the cosine for a small turn, which keeps the quaternion close to unit length:
    // the largest turn, 0.06, gives 0.9982.
    value[6] = 1.0f - turn * turn * 0.5f;
}

// Bone i hangs under bone i - 1, then every tenth starts a branch at bone 0.
int32_t ParentOf(int32_t b) {
    // Bone 20 gives 0 and bone 21 gives 20. A parent's index is always below its child's, and the
    // plain loop relies on that.
    return b == 0 ? -1 : (b % 10 == 0 ? 0 : b - 1);
}

Ref<Skeleton> MakeSkeleton() {
    Ref<Skeleton> skeleton = new Skeleton();
    skeleton->SetBoneCount(kBones);
    for (int32_t b = 1; b < kBones; ++b) {
        Bone::AddChild(skeleton->GetBone(ParentOf(b)), skeleton->GetBone(b));
    }
    return skeleton;
}

void Fill(SkeletonAnimator* animator) {
    for (int32_t a = 0; a < kAnimations; ++a) {
        SkeletonAnimation* animation = animator->AddAnimation();
        // The three animations share this id, so the single Play call by id covers them.
        animation->id = Signal("Run");
        // Bit 0 of the channels is the node-motion channel: left clear.
        animation->channels = 2 << a;
        BoneCurve curve;
        curve.channels = NodeAnimation::kPosition | NodeAnimation::kRotation;
        for (int32_t t = 0; t < kMoved; ++t) {
            curve.targets.Append(animator->TargetSlot(kFirstBone[a] + t));
        }
        // Sized after the channels and targets are set, as each key must hold 40 targets of 7
        // floats, 280 in all.
        curve.curve.Resize(kKeys, curve.ValueSize());
        curve.curve.loop = kKeys;
        for (int32_t k = 0; k < kKeys; ++k) {
            curve.curve.SetDuration(k, kKeyMs);
            float* values = reinterpret_cast<float*>(curve.curve.Key(k) + 4);
            for (int32_t t = 0; t < kMoved; ++t) {
                // Target t takes floats 7t to 7t + 6, in the order the targets were appended,
                // position before rotation.
                KeyValue(a, k, kFirstBone[a] + t, values + 7 * t);
            }
        }
        animation->OwnCurves().push_back(curve);
    }
}

// One tick of 100 skeletons of 60 bones, each playing three overlapping
// looping animations: sampling, posing and the bones' matrices.
void BM_SkeletonAnimatorTick(benchmark::State& state) {
    std::vector<Ref<Skeleton>> skeletons;
    for (int32_t s = 0; s < kSkeletons; ++s) {
        Ref<Skeleton> skeleton = MakeSkeleton();
        Ref<SkeletonAnimator> animator = new SkeletonAnimator();
        Fill(animator.Get());
        skeleton->AddComponent(animator.Get(), true);
        animator->Play(Signal("Run"), 1.0f, nullptr);
        skeletons.push_back(skeleton);
    }
    // The clock is shared by the whole process; it is put back after the loop so that later
    // benchmarks start from the same time.
    const int32_t start = EngineClock()->Time;
    for (auto _ : state) {
        EngineClock()->Time += kFrameMs;
        for (const Ref<Skeleton>& skeleton : skeletons) {
            benchmark::DoNotOptimize(skeleton->Update());
        }
    }
    EngineClock()->Time = start;
    state.SetItemsProcessed(state.iterations() * kSkeletons);
}
BENCHMARK(BM_SkeletonAnimatorTick);

// The peer: the same keys in plain arrays, the same lerp and slerp into an
// array of poses and the same matrix products, in one loop.
void BM_PlainPoseLoopTick(benchmark::State& state) {
    std::vector<float> keys(static_cast<size_t>(kAnimations * kKeys * kMoved * 7));
    for (int32_t a = 0; a < kAnimations; ++a) {
        for (int32_t k = 0; k < kKeys; ++k) {
            for (int32_t t = 0; t < kMoved; ++t) {
                // Laid out by animation, then key, then target: animation 1, key 2, target 3
                // starts at float ((10 + 2) * 40 + 3) * 7 = 3381.
                KeyValue(a, k, kFirstBone[a] + t, &keys[static_cast<size_t>(((a * kKeys + k) * kMoved + t) * 7)]);
            }
        }
    }
    std::vector<Vector> positions(static_cast<size_t>(kSkeletons * kBones), ZeroVector);
    std::vector<Quaternion> rotations(static_cast<size_t>(kSkeletons * kBones), IdentityQuaternion);
    std::vector<Matrix> locals(static_cast<size_t>(kSkeletons * kBones), IdentityMatrix);
    int32_t time = 0;
    for (auto _ : state) {
        time += kFrameMs;
        // At 944 ms this gives key 9, next key 0 and f = 0.44, so the last key blends back into
        // the first.
        const int32_t k = (time / kKeyMs) % kKeys;
        const int32_t next = (k + 1) % kKeys;
        const float f = static_cast<float>(time % kKeyMs) / static_cast<float>(kKeyMs);
        for (int32_t s = 0; s < kSkeletons; ++s) {
            Vector* p = &positions[static_cast<size_t>(s * kBones)];
            Quaternion* q = &rotations[static_cast<size_t>(s * kBones)];
            for (int32_t a = 0; a < kAnimations; ++a) {
                const float* from = &keys[static_cast<size_t>((a * kKeys + k) * kMoved * 7)];
                const float* to = &keys[static_cast<size_t>((a * kKeys + next) * kMoved * 7)];
                for (int32_t t = 0; t < kMoved; ++t) {
                    const int32_t b = kFirstBone[a] + t;
                    Vector p0, p1;
                    Quaternion q0, q1;
                    std::memcpy(&p0, from + 7 * t, sizeof(p0));
                    std::memcpy(&p1, to + 7 * t, sizeof(p1));
                    std::memcpy(&q0, from + 7 * t + 3, sizeof(q0));
                    std::memcpy(&q1, to + 7 * t + 3, sizeof(q1));
                    // Where the spans overlap, the later animation overwrites the earlier: bone 25
                    // ends with the pose of the third.
                    p[b] = p0 + (p1 - p0) * f;
                    q0.Slerp(q1, f, q[b]);
                }
            }
            Matrix* m = &locals[static_cast<size_t>(s * kBones)];
            for (int32_t b = 0; b < kBones; ++b) {
                const Matrix placed = PlacementMatrix(q[b], p[b]);
                const int32_t parent = ParentOf(b);
                // Bone 0 takes the identity as its parent; the others multiply by the parent's
                // finished product, so the bones must be walked in ascending order.
                placed.MultiplyAffine(parent < 0 ? IdentityMatrix : m[parent], m[b]);
            }
        }
        benchmark::DoNotOptimize(locals.data());
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons);
}
BENCHMARK(BM_PlainPoseLoopTick);

}  // namespace
