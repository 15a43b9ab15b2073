/*
 * Tests meshes whose vertex streams each have their own format, vertex count and index list. Both
 * tests start from the two-stream mesh of TwoStreams, then check that a change to one stream does
 * not reach the other, and that a change to a mesh does not reach its copy.
 */
#include <gtest/gtest.h>

#include "MeshTesting.h"
#include "core/Ref.h"
#include "geometry/MultiIndexMesh.h"

namespace {

// Positions in stream 0, texture coordinates in stream 1, each indexed by
// a list of its own.
Ref<MultiIndexMesh> TwoStreams() {
    Ref<MultiIndexMesh> mesh = new MultiIndexMesh();
    // One triangle, which gives each stream's index list 3 entries.
    mesh->AddSection(PrimitiveType::kTriIndex16, 1);
    mesh->SetStreamFormat(Format::kPosition, 0);
    mesh->SetStreamFormat(Format::kUV0, 1);
    mesh->SetStreamIndexing(Format::kPosition, 0);
    mesh->SetStreamIndexing(Format::kUV0, 1);
    // The format names the stream to size: positions get 3 vertices and texture coordinates 5.
    // This works only once the streams have been given their formats above.
    mesh->SetVertexFormat(Format::kPosition, 3);
    mesh->SetVertexFormat(Format::kUV0, 5);
    return mesh;
}

}  // namespace

TEST(MultiIndexMeshes, StreamsKeepTheirOwnFormatsCountsAndIndices) {
    Ref<MultiIndexMesh> mesh = TwoStreams();
    EXPECT_EQ(mesh->VertexFormat(), Format::kPosition | Format::kUV0);
    EXPECT_EQ(mesh->VertexCount(Format::kPositionElement), 3);
    EXPECT_EQ(mesh->VertexCount(Format::kUV0Element), 5);
    EXPECT_EQ(mesh->VertexCount(Format::kNormalElement), 0);
    EXPECT_EQ(mesh->IndexDataCount(Format::kUV0), 3);

    uint16_t* uvIndices = mesh->EditIndexData(Format::kUV0);
    // Index 4 is the last of the 5 texture coordinates and would be out of range for the 3
    // positions. The position list, never written, must still read 0.
    uvIndices[2] = 4;
    EXPECT_NE(mesh->GetIndexData(Format::kPosition), mesh->GetIndexData(Format::kUV0));
    EXPECT_EQ(mesh->GetIndexData(Format::kPosition)[2], 0);

    SetVertexElement(*mesh, Format::kPositionElement, 2, {7, 8, 9});
    SetVertexElement(*mesh, Format::kUV0Element, 4, {0.5f, 0.25f, 0});
    EXPECT_EQ(VertexElement(*mesh, Format::kPositionElement, 2).y, 8.0f);
    EXPECT_EQ(VertexElement(*mesh, Format::kUV0Element, 4).y, 0.25f);

    // A stream given SurfaceNormal gets room for the normals.
    mesh->SetStreamFormat(Format::kSurfaceNormal | Format::kPosition, 0);
    // SurfaceNormal with Position gives format 7, and the position written before the change must
    // survive it.
    EXPECT_EQ(mesh->StreamBuffer(0)->Format(), 7u);
    EXPECT_EQ(VertexElement(*mesh, Format::kPositionElement, 2).z, 9.0f);
}

TEST(MultiIndexMeshes, WritesLeaveACopysStreamsAlone) {
    Ref<MultiIndexMesh> mesh = TwoStreams();
    SetVertexElement(*mesh, Format::kPositionElement, 1, {1, 2, 3});
    Ref<MultiIndexMesh> copy = new MultiIndexMesh(*mesh);
    EXPECT_EQ(copy->StreamBuffer(0), mesh->StreamBuffer(0));

    // Three kinds of change follow: a vertex write, an index write and a resize. The copy, which
    // shared its buffers until now, must keep its old x of 1, index 0 and 5 texture coordinates.
    SetVertexElement(*mesh, Format::kPositionElement, 1, {4, 5, 6});
    mesh->EditIndexData(Format::kPosition)[0] = 2;
    mesh->SetVertexFormat(Format::kUV0, 9);
    EXPECT_EQ(VertexElement(*copy, Format::kPositionElement, 1).x, 1.0f);
    EXPECT_EQ(copy->GetIndexData(Format::kPosition)[0], 0);
    EXPECT_EQ(copy->VertexCount(Format::kUV0Element), 5);
    EXPECT_EQ(mesh->VertexCount(Format::kUV0Element), 9);
}
