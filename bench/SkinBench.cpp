/*
 * Times the bending of a mesh over a chain of bones, once through the engine's deformer and once
 * through a written-out loop. Chain, VertexAt and InfluencesOf give both sides the same pose,
 * vertices and weights. Setup is not timed: the engine side commits the mesh, adds the influences,
 * then binds and attaches the deformer, while the plain side uses inverse matrices to prepare
 * records in bone space. The pose then stays fixed, so each iteration repeats the same work, and
 * items are counted in vertices.
 */
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "geometry/Mesh.h"
#include "geometry/VertexFormat.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkinDeformer.h"

namespace {

constexpr int32_t kVertices = 5000;
constexpr int32_t kBones = 30;
constexpr int32_t kInfluences = 2;

// A chain of bones, each turned a little about z and 0.5 along x from its
// parent.
Ref<Skeleton> Chain() {
    Ref<Skeleton> skeleton = new Skeleton();
    skeleton->SetBoneCount(kBones);
    for (int32_t i = 1; i < kBones; ++i) {
        Bone::AddChild(skeleton->GetBone(i - 1), skeleton->GetBone(i));
    }
    for (int32_t i = 0; i < kBones; ++i) {
        skeleton->GetBone(i)->position = {0.5f, 0.0f, 0.0f};
        // About 0.04 radians, as z is the sine of half the angle. The turns add up along the
        // chain, so the last of the 30 bones stands at about 1.2 radians.
        skeleton->GetBone(i)->rotation = {0.0f, 0.0f, 0.02f, 0.9998f};
    }
    // Must come after the positions and rotations are set: the plain loop reads the bones'
    // matrices as soon as this function returns.
    skeleton->PoseRoots();
    return skeleton;
}

Vector VertexAt(int32_t v) {
    // Rows of 100 vertices: vertex 250 lies at x = 7.5, y = 0.04. The sheet is 14.85 long, close
    // to the 15 that thirty bone offsets of 0.5 make.
    return {static_cast<float>(v % 100) * 0.15f, static_cast<float>(v / 100) * 0.02f, 0.1f};
}

// The two bones and weights of vertex v.
void InfluencesOf(int32_t v, int32_t bones[kInfluences], float weights[kInfluences]) {
    bones[0] = v % kBones;
    // The remainder wraps round the chain, so vertex 29 hangs on bones 29 and 0. The two weights
    // must sum to 1, or the blended positions would be scaled.
    bones[1] = (v + 1) % kBones;
    weights[0] = 0.75f;
    weights[1] = 0.25f;
}

// The skin deformer bending a mesh of 5000 vertices, two influences each,
// over 30 bones: one deformation per iteration.
void BM_SkinDeformer(benchmark::State& state) {
    Ref<Skeleton> skeleton = Chain();
    Ref<Mesh> mesh = new SingleIndexMesh();
    mesh->SetVertexFormat(Format::kPosition | Format::kNormal, kVertices);
    int32_t positionStride = 0;
    int32_t normalStride = 0;
    uint8_t* positions = mesh->EditElement(Format::kPositionElement, positionStride);
    uint8_t* normals = mesh->EditElement(Format::kNormalElement, normalStride);
    const Vector up = {0.0f, 0.0f, 1.0f};
    for (int32_t v = 0; v < kVertices; ++v) {
        const Vector p = VertexAt(v);
        // Stepping by the stride that EditElement filled in keeps the writes right however the
        // elements are spaced.
        std::memcpy(positions + static_cast<size_t>(v) * positionStride, &p, sizeof(p));
        std::memcpy(normals + static_cast<size_t>(v) * normalStride, &up, sizeof(up));
    }
    mesh->CommitVertexData(Format::kPosition | Format::kNormal, false);
    Ref<SkinDeformer> deformer = new SkinDeformer();
    for (int32_t b = 0; b < kBones; ++b) {
        // Reference b is bone b, so the records below can hold bone numbers as they are.
        deformer->BoneReferences().Append(b);
    }
    deformer->ReserveInfluences(InfluenceLayout::kByVertex, kVertices, kVertices * kInfluences);
    for (int32_t v = 0; v < kVertices; ++v) {
        // No vertex number is passed, so the order of this loop is what ties a group to its
        // vertex.
        SkinInfluence* records = deformer->AddVertexGroup(kInfluences);
        int32_t bones[kInfluences];
        float weights[kInfluences];
        InfluencesOf(v, bones, weights);
        for (int32_t i = 0; i < kInfluences; ++i) {
            records[i].bone = bones[i];
            records[i].weight = weights[i];
        }
    }
    deformer->Bind(skeleton);
    mesh->AddComponent(deformer, true);
    for (auto _ : state) {
        deformer->ModifyMesh(mesh);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinDeformer);

// The peer: the same transform-and-accumulate, written out, over plain arrays
// of records, matrices and vertices, with the influence count known.
struct Influence {
    int32_t bone;
    float weight;
    Vector position;
    // Already multiplied by the weight, unlike the position, so the timed loop just adds the
    // rotated normals.
    Vector normal;
};

void BM_SkinPlainLoop(benchmark::State& state) {
    Ref<Skeleton> skeleton = Chain();
    std::vector<Matrix> matrices(kBones);
    for (int32_t b = 0; b < kBones; ++b) {
        matrices[static_cast<size_t>(b)] = skeleton->GetBone(b)->local;
    }
    std::vector<Influence> influences(static_cast<size_t>(kVertices) * kInfluences);
    for (int32_t v = 0; v < kVertices; ++v) {
        int32_t bones[kInfluences];
        float weights[kInfluences];
        InfluencesOf(v, bones, weights);
        for (int32_t i = 0; i < kInfluences; ++i) {
            Influence& record = influences[static_cast<size_t>(v * kInfluences + i)];
            Matrix inverse = IdentityMatrix;
            // Takes the vertex into the bone's space, so that the bone's own matrix in the timed
            // loop carries it back to where it was.
            matrices[static_cast<size_t>(bones[i])].Inverse(inverse);
            record.bone = bones[i];
            record.weight = weights[i];
            inverse.Transform(VertexAt(v), record.position);
            inverse.Rotate({0.0f, 0.0f, weights[i]}, record.normal);
        }
    }
    std::vector<Vector> positions(kVertices);
    std::vector<Vector> normals(kVertices);
    for (auto _ : state) {
        const Influence* record = influences.data();
        for (int32_t v = 0; v < kVertices; ++v, record += kInfluences) {
            Vector position = ZeroVector;
            Vector normal = ZeroVector;
            for (int32_t i = 0; i < kInfluences; ++i) {
                const float* m = matrices[static_cast<size_t>(record[i].bone)].m;
                const Vector& p = record[i].position;
                const Vector& n = record[i].normal;
                const float w = record[i].weight;
                // The translation in m[12] to m[14] is weighted along with the rest; shares of
                // 0.75 and 0.25 make up one whole offset.
                position.x += (p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12]) * w;
                position.y += (p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13]) * w;
                position.z += (p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]) * w;
                normal.x += n.x * m[0] + n.y * m[4] + n.z * m[8];
                normal.y += n.x * m[1] + n.y * m[5] + n.z * m[9];
                normal.z += n.x * m[2] + n.y * m[6] + n.z * m[10];
            }
            positions[static_cast<size_t>(v)] = position;
            normals[static_cast<size_t>(v)] = normal;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinPlainLoop);

}  // namespace
