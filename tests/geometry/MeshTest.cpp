/*
 * Tests meshes that use one index list for all their vertex data, and the remapper that appends
 * copies of chosen vertices. The mesh tests cover creation by class name, changes of format and
 * size, buffers shared between a mesh and its copy, and the defaults of sections and materials.
 * They fill and read vertices through the helpers of MeshTesting.h, while the remapper works on
 * plain float arrays.
 */
#include <gtest/gtest.h>

#include "../LogCapture.h"
#include "MeshTesting.h"
#include "core/Ref.h"
#include "geometry/DataRemapper.h"
#include "geometry/Mesh.h"
#include "object/Class.h"

TEST(Meshes, TheClassNameMakesAPlainSingleIndexMesh) {
    Ref<Object> made = Class::CreateByName(String::Wrap("Mesh"));
    ASSERT_TRUE(made);
    EXPECT_TRUE(ObjectCast<SingleIndexMesh>(made.Get()));
    Mesh* mesh = ObjectCast<Mesh>(made.Get());
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->kind, 0);
    EXPECT_EQ(mesh->VertexFormat(), 0u);
    EXPECT_STREQ(made->GetClass()->name.Text(), "Mesh");
}

TEST(Meshes, SetVertexFormatReplacesOnlyWhatChanges) {
    Ref<SingleIndexMesh> mesh = new SingleIndexMesh();
    // The two flags together make format 7, and a vertex takes 24 bytes: two vectors of three
    // floats.
    mesh->SetVertexFormat(Format::kSurfaceNormal | Format::kPosition, 4);
    EXPECT_EQ(mesh->VertexFormat(), 7u);
    EXPECT_EQ(mesh->VertexBuffer()->Stride(), 24);
    const GeometryBuffer* first = mesh->VertexBuffer();
    // A count of 0 keeps the 4 vertices there are. As format 7 is also unchanged, the mesh must
    // keep the very same buffer.
    mesh->SetVertexFormat(7, 0);
    EXPECT_EQ(mesh->VertexBuffer(), first);
    // The format has no UV0, yet the count is 4: this kind of mesh has one vertex count for
    // whichever element is asked about.
    EXPECT_EQ(mesh->VertexCount(Format::kUV0Element), 4);

    Ref<SingleIndexMesh> grown = new SingleIndexMesh();
    grown->SetVertexFormat(Format::kPosition, 4);
    for (int32_t i = 0; i < 4; ++i) {
        SetVertexElement(*grown, Format::kPositionElement, i, {1.0f * i, 2.0f, 3.0f});
    }
    // Changes format and size at once. Vertex 3 must keep its x of 3, while vertex 5, which is
    // new, must read as zero and not as the 2 given to the first four.
    grown->SetVertexFormat(Format::kPosition | Format::kUV0, 8);
    EXPECT_EQ(grown->VertexCount(Format::kPositionElement), 8);
    EXPECT_EQ(VertexElement(*grown, Format::kPositionElement, 3).x, 3.0f);
    EXPECT_EQ(VertexElement(*grown, Format::kPositionElement, 5).y, 0.0f);
    int32_t stride = 0;
    // Asks the first mesh, whose format 7 lacks UV0; an element that is not there comes back as
    // null.
    EXPECT_EQ(mesh->GetElement(Format::kUV0Element, stride), nullptr);
}

TEST(Meshes, WritesIntoSharedBuffersLeaveTheCopyAlone) {
    Ref<SingleIndexMesh> mesh = new SingleIndexMesh();
    FillMesh(*mesh, Format::kPosition, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    Ref<Object> copied = SingleIndexMesh::CreateCopy(mesh);
    SingleIndexMesh* copy = static_cast<SingleIndexMesh*>(copied.Get());
    // Copying shares both buffers; they part only when one side is edited, which the next steps do
    // for vertices and indices in turn.
    EXPECT_EQ(copy->VertexBuffer(), mesh->VertexBuffer());
    EXPECT_EQ(copy->IndexBuffer(), mesh->IndexBuffer());

    SetVertexElement(*mesh, Format::kPositionElement, 1, {5, 5, 5});
    EXPECT_NE(copy->VertexBuffer(), mesh->VertexBuffer());
    EXPECT_EQ(VertexElement(*copy, Format::kPositionElement, 1).x, 1.0f);

    // FillMesh stored 0, 1, 2, so after this edit the mesh starts with 2 and the copy must still
    // start with 0.
    uint16_t* indices = mesh->EditIndexData(Format::kIndex16);
    indices[0] = 2;
    EXPECT_NE(copy->IndexBuffer(), mesh->IndexBuffer());
    EXPECT_EQ(copy->GetIndexData(Format::kIndex16)[0], 0);

    // An unshared buffer that already holds enough is handed out as it is.
    const GeometryBuffer* own = mesh->IndexBuffer();
    EXPECT_EQ(mesh->EditIndexData(Format::kIndex16), mesh->GetIndexData(Format::kIndex16));
    EXPECT_EQ(mesh->IndexBuffer(), own);
}

TEST(Meshes, SectionsAndMaterials) {
    Ref<SingleIndexMesh> mesh = new SingleIndexMesh();
    mesh->AddSection(PrimitiveType::kTriIndex16, 12);
    ASSERT_EQ(mesh->SectionCount(), 1);
    const Mesh::Section& section = mesh->GetSection(0);
    EXPECT_EQ(section.count, 12);
    // The range starts inverted, with smallest at the int32_t maximum and largest at 0, so any
    // index compared against smallest can lower it.
    EXPECT_EQ(section.smallest, 2147483647);
    EXPECT_EQ(section.largest, 0);
    EXPECT_EQ(mesh->MaterialCount(), 1);

    Ref<Object> material = new Object();
    // One section has given one material slot, so index 1 is out of range: the set has no effect
    // and the get returns null.
    mesh->SetMaterial(material, 1);
    EXPECT_EQ(mesh->GetMaterial(1), nullptr);
    mesh->SetMaterial(material, 0);
    EXPECT_EQ(mesh->GetMaterial(0), material.Get());
}

TEST(DataRemappers, ClonesFollowTheirSources) {
    Array<int32_t> sources;
    sources.Append(0);
    sources.Append(2);
    // With 4 vertices and sources 0 and 2, the clones are vertices 4 and 5. Map takes a clone to
    // its source, so 5 gives sources[5 - 4] = 2, and returns an original index such as 3
    // unchanged.
    Ref<DataRemapper> remapper = DataRemapper::Init(Format::kPosition, 4, sources);
    EXPECT_EQ(remapper->FirstClone(), 4);
    EXPECT_EQ(remapper->End(), 6);
    EXPECT_EQ(remapper->Map(5), 2);
    EXPECT_EQ(remapper->Map(3), 3);

    // Six rows, as the clones are written behind the 4 originals in the same arrays.
    float interleaved[6][6] = {};
    float positions[6][3] = {};
    float normals[6][3] = {};
    for (int32_t i = 0; i < 4; ++i) {
        for (int32_t k = 0; k < 3; ++k) {
            // No value is zero and normals are negative, so a clone left unwritten or filled from
            // the wrong element would show. Both layouts get the same numbers.
            interleaved[i][k] = positions[i][k] = static_cast<float>(i * 3 + k + 1);
            interleaved[i][3 + k] = normals[i][k] = static_cast<float>(-(i * 3 + k + 1));
        }
    }
    // The same call serves both layouts: interleaved data has a stride of 24 with normals three
    // floats in, separate arrays have a stride of 12.
    remapper->RemapPositionsAndNormals(reinterpret_cast<uint8_t*>(&interleaved[0][0]), 24,
                                       reinterpret_cast<uint8_t*>(&interleaved[0][3]), 24);
    remapper->RemapPositionsAndNormals(reinterpret_cast<uint8_t*>(positions), 12,
                                       reinterpret_cast<uint8_t*>(normals), 12);
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(interleaved[4][k], interleaved[0][k]);
        EXPECT_EQ(interleaved[5][3 + k], interleaved[2][3 + k]);
        EXPECT_EQ(positions[4][k], interleaved[4][k]);
        EXPECT_EQ(normals[5][k], interleaved[5][3 + k]);
    }
    // Vertex 3 began as 3 * 3 + 0 + 1 = 10, and remapping must leave originals alone.
    EXPECT_EQ(positions[3][0], 10.0f);

    LogCapture log;
    Ref<DataRemapper> none = DataRemapper::Init(7, 2, Array<int32_t>());
    EXPECT_EQ(none->CloneCount(), 0);
    EXPECT_TRUE(log.Empty());
    // Format 10 has a bit outside 7, the position and normal format. That logs one error, but a
    // remapper is still returned.
    Ref<DataRemapper> wide = DataRemapper::Init(10, 4, sources);
    EXPECT_TRUE(wide);
    EXPECT_EQ(log.Count("**ERR** DataRemapper::Init( Format 10) - current implementation of cloning only supports "
                        "cloning position + normal"),
              1);
}
