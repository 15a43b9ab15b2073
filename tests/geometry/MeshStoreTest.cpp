/*
 * Writes meshes to the object stream and reads them back, in both file forms or from hand-written
 * text, and checks the resulting vertices, indices and log lines. The central case is a quad whose
 * positions and texture coordinates come with separate index lists: reading merges them into one
 * list by cloning vertices, and writing splits them again. ExpectQuad holds the expected result of
 * that merge and is reused wherever the quad must survive, as after a damaged mesh in the same
 * file. Two tests set the index lists directly through a derived class, to reach states or methods
 * that the stream alone does not expose. The primitive type names are shared between tests, so the
 * fixture resets them.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "../LogCapture.h"
#include "MeshStoreTesting.h"
#include "MeshTesting.h"

namespace {

// The stored type names start afresh for every test.
class MeshStore : public ::testing::Test {
protected:
    // Reading can add names: one test stores Fans and another fills the table. Without the reset
    // before and after, the numbers a test expects would depend on which tests ran earlier.
    void SetUp() override { PrimitiveType::ForgetNames(); }
    void TearDown() override { PrimitiveType::ForgetNames(); }
};

const std::vector<Vector> kStoredSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// The quad whose two triangles share their positions along the diagonal but
// not their texture coordinates: positions by one list, coordinates by another.
const char* const kQuad = R"(<Mesh id="0">
	<Stream>
		<Format>Position,UV0</Format>
		<Index length="2">0,1</Index>
	</Stream>
	<Topology>
		<NumIndices>6</NumIndices>
		<Section>
			<TriIndex16>2</TriIndex16>
			<Index length="6">0,1,2,0,2,3</Index>
			<Index length="6">0,1,2,3,4,5</Index>
		</Section>
	</Topology>
	<Data>
		<Position length="12">0,0,0,1,0,0,1,1,0,0,1,0</Position>
		<UV0 length="12">0,0,1,0,1,1,2,2,3,3,4,4</UV0>
	</Data>
	<Name>Quad</Name>
</Mesh>
)";

// The pointer is borrowed from the array, which must outlive it. An empty array gives null, so
// callers assert the result before using it.
Mesh* FirstMesh(const Array<Ref<Object>>& objects) {
    return objects.IsEmpty() ? nullptr : ObjectCast<Mesh>(objects[0].Get());
}

// IndexFormat supplies the number of indices for the copy. A mesh without index data gives an
// empty vector, since no range can be formed from a null pointer.
std::vector<int> StoredIndices(const Mesh& mesh) {
    int32_t n = 0;
    mesh.IndexFormat(&n);
    const uint16_t* data = mesh.GetIndexData(Format::kIndex16);
    return data ? std::vector<int>(data, data + n) : std::vector<int>();
}

void ExpectQuad(const Mesh& mesh) {
    // Index position 3 asks for position 0 with coordinate 3, but vertex 0 already carries
    // coordinate 0, so it becomes clone 4. Index position 4 asks for position 2 with coordinate 4
    // and becomes clone 5. The last one is the first to use position 3 and keeps that number.
    EXPECT_EQ(StoredIndices(mesh), (std::vector<int>{0, 1, 2, 4, 5, 3}));
    const DataRemapper* remapper = mesh.GetRemapper(Format::kPositionElement);
    ASSERT_TRUE(remapper);
    // Clones follow the four stored positions, so the first is vertex 4, and the sources 0 and 2
    // name the vertices that 4 and 5 repeat.
    EXPECT_EQ(remapper->FirstClone(), 4);
    ASSERT_EQ(remapper->CloneCount(), 2);
    EXPECT_EQ(remapper->Source(0), 0);
    EXPECT_EQ(remapper->Source(1), 2);
    EXPECT_EQ(mesh.VertexCount(Format::kPositionElement), 6);
    // Vertex 5 repeats vertex 2, so it must have the position (1, 1, 0).
    EXPECT_EQ(VertexElement(mesh, Format::kPositionElement, 5).y, 1.0f);
    EXPECT_EQ(VertexElement(mesh, Format::kPositionElement, 5).x, 1.0f);
    // The coordinates in vertex order and not in file order: vertex 3 takes stored coordinate 5,
    // whose x is 4, and the clones 4 and 5 take coordinates 3 and 4, whose x is 2 and 3.
    const float uvs[6] = {0, 1, 1, 4, 2, 3};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(VertexElement(mesh, Format::kUV0Element, i).x, uvs[i]) << i;
    }
}

}  // namespace

TEST_F(MeshStore, SurfaceNormalMeshesStoreNoNormals) {
    for (FileForm form : {FileForm::kCog, FileForm::kJug}) {
        Ref<SingleIndexMesh> mesh = new SingleIndexMesh();
        FillMesh(*mesh, Format::kSurfaceNormal | Format::kPosition | Format::kUV0, kStoredSquare, {{0, 1, 2, 0, 2, 3}});
        SetVertexElement(*mesh, Format::kUV0Element, 2, {0.5f, 0.25f, 0});
        const std::string bytes = WriteObjects(form, {mesh.Get()});
        if (form == FileForm::kCog) {
            EXPECT_NE(bytes.find("<Format>SurfaceNormal,Position,UV0</Format>"), std::string::npos);
            // One word for each element named in Format, giving the index list it uses. Surface
            // normals get a word too, although no data is written for them.
            EXPECT_NE(bytes.find("<Index length=\"3\">0,0,0</Index>"), std::string::npos);
            EXPECT_EQ(bytes.find("<Normal"), std::string::npos);
        }
        LogCapture log;
        Array<Ref<Object>> objects = ReadObjects(form, bytes);
        Mesh* read = FirstMesh(objects);
        ASSERT_TRUE(read) << FormName(form);
        EXPECT_TRUE(log.Reported().empty()) << FormName(form);
        EXPECT_EQ(read->VertexFormat(), 15u);
        EXPECT_EQ(StoredIndices(*read), (std::vector<int>{0, 1, 2, 0, 2, 3}));
        // The file holds no normals, so this one must have been worked out again while reading,
        // from the positions and the indices.
        EXPECT_NEAR(VertexElement(*read, Format::kNormalElement, 1).z, 0.99995f, 1e-6f);
        EXPECT_EQ(VertexElement(*read, Format::kUV0Element, 2).y, 0.25f);
        // The section's index range is not lost either: its largest index is 3 again after
        // reading.
        EXPECT_EQ(read->GetSection(0).largest, 3);
    }
}

TEST_F(MeshStore, SeparateListsMergeByCloningAndSplitAgainOnWriting) {
    Array<Ref<Object>> objects = ReadObjects(FileForm::kCog, kQuad);
    Mesh* mesh = FirstMesh(objects);
    ASSERT_TRUE(mesh);
    ExpectQuad(*mesh);
    EXPECT_STREQ(mesh->GetName().Text(), "Quad");

    // Writing turns each clone back into its source for the position list, so 0,1,2,4,5,3 becomes
    // 0,1,2,0,2,3 and four positions are stored, 12 numbers. The coordinates are written in vertex
    // order, six pairs, and their list is therefore the merged one and not the 0 to 5 the quad was
    // read from.
    const std::string text = WriteObjects(FileForm::kCog, {mesh});
    EXPECT_NE(text.find("<Index length=\"2\">0,1</Index>"), std::string::npos) << text;
    EXPECT_NE(text.find("<Index length=\"6\">0,1,2,0,2,3</Index>\n\t\t\t<Index length=\"6\">0,1,2,4,5,3</Index>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<Position length=\"12\">"), std::string::npos);
    EXPECT_NE(text.find("<UV0 length=\"12\">"), std::string::npos);

    // Both forms read it back to the same mesh.
    for (FileForm form : {FileForm::kCog, FileForm::kJug}) {
        // The kCog text written above is used as it is; the other form is written from the same
        // merged mesh. Merging the new lists must give the same clones in the same order, or
        // ExpectQuad would fail.
        const std::string bytes = form == FileForm::kCog ? text : WriteObjects(form, {mesh});
        Array<Ref<Object>> again = ReadObjects(form, bytes);
        ASSERT_TRUE(FirstMesh(again)) << FormName(form);
        ExpectQuad(*FirstMesh(again));
    }
}

TEST_F(MeshStore, NamesReadInAnyCase) {
    std::string lower = kQuad;
    for (const char* name : {"Stream", "Format", "Topology", "NumIndices", "Section", "TriIndex16", "Data",
                             "Position", "UV0"}) {
        // The search is for opening tags, so the closing tags keep their case and the two no
        // longer agree in spelling.
        std::string from = std::string("<") + name + ">";
        std::string upper = from;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        for (size_t at = lower.find(from); at != std::string::npos; at = lower.find(from)) {
            lower.replace(at, from.size(), upper);
        }
    }
    // The element names inside Format are text and not tags, so they are changed separately. Both
    // spellings have 12 characters.
    size_t at = lower.find("Position,UV0");
    lower.replace(at, 12, "position,uv0");
    Array<Ref<Object>> objects = ReadObjects(FileForm::kCog, lower);
    ASSERT_TRUE(FirstMesh(objects));
    ExpectQuad(*FirstMesh(objects));
}

TEST_F(MeshStore, StripsAndTheOlderFormAreLogged) {
    const char* strips = R"(<Mesh id="0">
	<Stream><Format>Position</Format><Index length="1">0</Index></Stream>
	<Topology><Section><TriStrips16>4</TriStrips16></Section><Section><Fans>2</Fans></Section></Topology>
</Mesh>
)";
    LogCapture log;
    Array<Ref<Object>> objects = ReadObjects(FileForm::kCog, strips);
    ASSERT_TRUE(FirstMesh(objects));
    EXPECT_EQ(log.Count("**ERR** Add support for Topology element TriStrips16"), 1);
    EXPECT_EQ(log.Count("**ERR** Add support for Topology element Fans"), 1);
    // The sections stay in the mesh although their types are not supported, and the first is left
    // with no indices.
    ASSERT_EQ(FirstMesh(objects)->SectionCount(), 2);
    EXPECT_EQ(FirstMesh(objects)->GetSection(0).count, 0);
    // A type name not met before is stored under the next free number, here 5, and the section
    // keeps that number. This relies on the fixture having cleared names added by other tests.
    EXPECT_EQ(FirstMesh(objects)->GetSection(1).type, 5);
    EXPECT_EQ(PrimitiveType::Name(5), "Fans");

    // The older form: list 1 clones vertex 0 as vertex 3 at index position 0.
    const char* older = R"(<Mesh id="0">
	<Stream><Format>Position,UV0</Format><Index length="2">0,1</Index></Stream>
	<Topology><NumIndices>3</NumIndices>
		<Section><TriIndex16>1</TriIndex16><Index length="3">0,1,2</Index><ReIndex length="2">0,3</ReIndex></Section>
	</Topology>
	<Data><Position length="9">1,2,3,4,5,6,7,8,9</Position></Data>
</Mesh>
)";
    // A second capture, so that the check for no errors covers the older form alone and not the
    // two errors the strips have just logged.
    LogCapture oldLog;
    Array<Ref<Object>> olderObjects = ReadObjects(FileForm::kCog, older);
    Mesh* mesh = FirstMesh(olderObjects);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(oldLog.Count("++LOG++ WARNING - using deprecated ReIndex mesh data"), 1);
    EXPECT_EQ(oldLog.Count("**ERR** "), 0);
    // The pair 0,3 replaces the index at position 0 by vertex 3 and leaves the others alone. The
    // new vertex repeats vertex 0, which is (1, 2, 3), so its z is 3.
    EXPECT_EQ(StoredIndices(*mesh), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(VertexElement(*mesh, Format::kPositionElement, 3).z, 3.0f);
}

TEST_F(MeshStore, TheTypeNamesHoldSixtyFourAtMost) {
    LogCapture log;
    // Starts after the names already present and fills the table to its limit. Each new name must
    // receive the number equal to the count before it was added.
    for (int32_t i = PrimitiveType::NameCount(); i < PrimitiveType::kMaxNames; ++i) {
        EXPECT_EQ(PrimitiveType::FromName(String::FromDecimal(i)), i);
    }
    // With the table full, a new name yields kNone and one error, and the count does not move.
    // Names already stored are still found, in any case, as the last check shows.
    EXPECT_EQ(PrimitiveType::FromName(String::Wrap("OneTooMany")), PrimitiveType::kNone);
    EXPECT_EQ(PrimitiveType::NameCount(), PrimitiveType::kMaxNames);
    EXPECT_EQ(log.Count("**ERR** "), 1);
    EXPECT_EQ(PrimitiveType::FromName(String::Wrap("triindex16")), 1);
}

TEST_F(MeshStore, CopiesWrittenAgainstAPrototypeCarryNoMeshData) {
    Ref<SingleIndexMesh> mesh = new SingleIndexMesh();
    FillMesh(*mesh, Format::kPosition, kStoredSquare, {{0, 1, 2}});
    std::ostringstream out;
    Ref<XMLObjectStream> stream = new XMLObjectStream();
    stream->SetOutput(&out, ObjectStream::kWrite);
    // The mesh is passed as its own prototype. What belongs to the vertices and indices is then
    // left out of the text, so neither group name may appear in it.
    mesh->Serialise(stream, mesh, nullptr);
    stream->SetOutput(nullptr, 0);
    EXPECT_EQ(out.str().find("Stream"), std::string::npos);
    EXPECT_EQ(out.str().find("Topology"), std::string::npos);
}

TEST_F(MeshStore, TranslatesStoredVertexNumbersWhileReading) {
    // The lists as the quad leaves them once merged.
    class Probe : public SingleIndexMesh {
    public:
        // Index position i carries merged vertex merged[i] and coordinate vertex i. Reading the
        // two lists side by side is what links a stored coordinate number to a merged vertex.
        void Fill() {
            indexLists.SetCount(2);
            indexLists[0].format = Format::kPosition;
            indexLists[0].linked = true;
            indexLists[0].vertexCount = 6;
            indexLists[1].format = Format::kUV0;
            indexLists[1].linked = true;
            const int32_t merged[] = {0, 1, 2, 4, 5, 3};
            for (int32_t i = 0; i < 6; ++i) {
                indexLists[0].positions.Append(merged[i]);
                indexLists[1].positions.Append(i);
            }
        }
        // Merged vertex 4 carries UV vertex 0 as merged vertex 0 does.
        void Share() { indexLists[1].positions[3] = 0; }
        // Leaves a clone in the record while taking away the link, to show that clones alone do
        // not start a translation.
        void Unlink() { indexLists[1].linked = false; indexLists[1].clones.Append(1); }
    };
    Ref<Probe> probe = new Probe();
    probe->Fill();
    Array<int32_t> vertices;
    vertices.Append(3);
    vertices.Append(5);
    Array<int32_t> pairs;
    // Coordinate vertex 3 stands at index position 3, where the merged list has 4; coordinate
    // vertex 5 stands at position 5, where it has 3. The numbers are replaced in place, and a
    // result of 0 means that no vertex needed a second number.
    EXPECT_EQ(probe->TranslateReIndexing(Format::kUV0, vertices, pairs), 0);
    EXPECT_EQ(vertices[0], 4);
    EXPECT_EQ(vertices[1], 3);

    probe->Share();
    vertices.Clear();
    vertices.Append(5);
    vertices.Append(0);
    // Coordinate vertex 0 now stands at index positions 0 and 3, so it belongs to merged vertices
    // 0 and 4. The array has room for one number, 0, and the other goes to pairs as (place in the
    // array, further vertex), here (1, 4). The result counts pairs, while the array holds two
    // numbers for each.
    EXPECT_EQ(probe->TranslateReIndexing(Format::kUV0, vertices, pairs), 1);
    EXPECT_EQ(vertices[1], 0);
    ASSERT_EQ(pairs.Count(), 2);
    EXPECT_EQ(pairs[0], 1);
    EXPECT_EQ(pairs[1], 4);

    // A record with clones but no link changes nothing.
    probe->Unlink();
    // There is no coordinate vertex 7 in the lists, so the value must come back just as it was put
    // in.
    vertices[0] = 7;
    EXPECT_EQ(probe->TranslateReIndexing(Format::kUV0, vertices, pairs), 0);
    EXPECT_EQ(vertices[0], 7);
}

TEST_F(MeshStore, DamagedMeshesAreRefusedAndTheNextObjectReads) {
    // The first string names the case in failure messages, the next three fill the mesh's groups,
    // and the last is the text the refusal must contain.
    struct Case {
        const char* damage;
        const char* stream;
        const char* topology;
        const char* data;
        const char* reason;
    };
    // Groups that a refused mesh passes over; those refused only once
    // everything is read go without them.
    const char* const quadTopology =
        "<NumIndices>6</NumIndices><Section><TriIndex16>2</TriIndex16>"
        "<Index length=\"6\">0,1,2,0,2,3</Index><Index length=\"6\">0,1,2,3,4,5</Index></Section>";
    // With two lists a section carries one Index for the positions and a second for the
    // coordinates, and NumIndices gives the length of the merged list. With one list neither is
    // needed.
    const char* const twoLists = "<Format>Position,UV0</Format><Index length=\"2\">0,1</Index>";
    const char* const oneList = "<Format>Position</Format><Index length=\"1\">0</Index>";
    const char* const positions = "<Position length=\"12\">0,0,0,1,0,0,1,1,0,0,1,0</Position>";
    // Many rows claim more than they contain, so that the refusal must rest on the claim. The
    // length 196611 is 3 * 65,537, one vertex more than 16 bits can number, yet three numbers
    // follow it. In the clone of a clone, the pair 0,3 makes vertex 3 from vertex 0, and 0,4 then
    // copies index position 0 again, which by now holds vertex 3.
    const Case cases[] = {
        {"a list number of 11", "<Format>Position,UV0</Format><Index length=\"2\">0,11</Index>", "", "",
         "an index list number past 10"},
        {"fewer Index words than elements", "<Format>Position,UV0</Format><Index length=\"1\">0</Index>", "", "",
         "fewer words than its Format names"},
        {"an Index before the type", oneList,
         "<NumIndices>3</NumIndices><Section><Index length=\"3\">0,1,2</Index><TriIndex16>1</TriIndex16></Section>",
         positions, "a section's Index before its type"},
        {"an Index longer than its sections", oneList,
         "<Section><TriIndex16>1</TriIndex16><Index length=\"6\">0,1,2,0,2,3</Index></Section>", positions,
         "an Index longer than the room after the index base"},
        {"merged lists past NumIndices", twoLists,
         "<NumIndices>3</NumIndices><Section><TriIndex16>2</TriIndex16>"
         "<Index length=\"6\">0,1,2,0,2,3</Index></Section>",
         positions, "an Index past NumIndices"},
        {"Data no Stream declared", oneList,
         "<Section><TriIndex16>1</TriIndex16><Index length=\"3\">0,1,2</Index></Section>",
         "<Position length=\"9\">0,0,0,1,0,0,1,1,0</Position><UV0 length=\"2\">0,0</UV0>",
         "Data for an element no Stream declared"},
        {"Data of 16-bit indices", "<Format>Position,Index16</Format><Index length=\"2\">0,0</Index>", "",
         "<Index16 length=\"2\">1,2</Index16>", "fewer than 4 bytes"},
        {"Data of surface normals", "<Format>SurfaceNormal,Position</Format><Index length=\"2\">0,0</Index>", "",
         "<SurfaceNormal length=\"2\">1,2</SurfaceNormal>", "fewer than 4 bytes"},
        {"65,537 vertices", oneList, "", "<Position length=\"196611\">0,0,0</Position>",
         "more vertices than 16-bit indices address"},
        {"a count the pool cannot hold", oneList, "<Section><TriIndex16>100000000</TriIndex16></Section>", "",
         "a section count past what a buffer can hold"},
        {"NumIndices the pool cannot hold", oneList, "<NumIndices>100000000</NumIndices>", "",
         "a NumIndices past what a buffer can hold"},
        // Merging would work through every claimed position: seconds for a
        // few bytes of file.
        {"NumIndices past its sections", twoLists,
         "<NumIndices>60000000</NumIndices><Section><TriIndex16>1</TriIndex16>"
         "<Index length=\"3\">0,1,2</Index><Index length=\"3\">0,1,2</Index></Section>",
         positions, "a NumIndices past the sections' indices"},
        {"a ReIndex position outside", twoLists,
         "<NumIndices>3</NumIndices><Section><TriIndex16>1</TriIndex16><Index length=\"3\">0,1,2</Index>"
         "<ReIndex length=\"2\">7,3</ReIndex></Section>",
         positions, "a ReIndex pair outside the index positions"},
        {"a ReIndex vertex too far", twoLists,
         "<NumIndices>3</NumIndices><Section><TriIndex16>1</TriIndex16><Index length=\"3\">0,1,2</Index>"
         "<ReIndex length=\"2\">0,100</ReIndex></Section>",
         positions, "a ReIndex vertex past the vertices and the index count"},
        {"a ReIndex longer than its pairs", twoLists,
         "<NumIndices>3</NumIndices><Section><TriIndex16>1</TriIndex16><Index length=\"3\">0,1,2</Index>"
         "<ReIndex length=\"8\">0,3,1,4,2,5,0,6</ReIndex></Section>",
         positions, "more ReIndex pairs than index positions"},
        {"a section past the vertices", oneList,
         "<Section><TriIndex16>1</TriIndex16><Index length=\"3\">0,1,5</Index></Section>", positions,
         "a section whose indices reach past the vertices"},
        // At the boundary: an index equal to the count is the first past it.
        {"a section index equal to the vertex count", oneList,
         "<Section><TriIndex16>1</TriIndex16><Index length=\"3\">0,1,4</Index></Section>", positions,
         "a section whose indices reach past the vertices"},
        {"a ReIndex vertex equal to the vertices and the index count", twoLists,
         "<NumIndices>3</NumIndices><Section><TriIndex16>1</TriIndex16><Index length=\"3\">0,1,2</Index>"
         "<ReIndex length=\"2\">0,6</ReIndex></Section>",
         positions, "a ReIndex vertex past the vertices and the index count"},
        {"a coordinate index equal to the coordinates read", twoLists, quadTopology,
         "<Position length=\"12\">0,0,0,1,0,0,1,1,0,0,1,0</Position><UV0 length=\"10\">0,0,1,0,1,1,2,2,3,3</UV0>",
         "index positions outside the vertices"},
        {"a clone of a clone", twoLists,
         "<NumIndices>3</NumIndices><Section><TriIndex16>1</TriIndex16><Index length=\"3\">0,1,2</Index>"
         "<ReIndex length=\"4\">0,3,0,4</ReIndex></Section>",
         "<Position length=\"9\">0,0,0,1,0,0,1,1,0</Position>", "clones whose sources or end do not match"},
        {"sections without index data", oneList, "<Section><TriIndex16>1</TriIndex16></Section>", positions,
         "a section past the index data"},
        // Plain negative counts, last in their groups: reading one passed it
        // whole, and passing it again took the group's end and misread
        // everything after it, the next object too.
        {"a plain negative Stream Index", "<Format>Position</Format><Index>-5</Index>", "", "",
         "a Stream Index of more words than there are elements"},
        {"a plain negative section Index", oneList,
         "<Section><TriIndex16>1</TriIndex16><Index>-5</Index></Section>", positions,
         "an Index longer than the room after the index base"},
        {"a plain negative ReIndex", twoLists,
         "<NumIndices>3</NumIndices><Section><TriIndex16>1</TriIndex16><Index length=\"3\">0,1,2</Index>"
         "<ReIndex>-5</ReIndex></Section>",
         positions, "more ReIndex pairs than index positions"},
        {"a plain negative Position count", oneList, "", "<Position>-5</Position>",
         "more vertices than 16-bit indices address"},
    };
    for (const Case& c : cases) {
        // The groups go in as Stream, Topology, Data, the order in which the lists are known
        // before the data that is placed through them. An empty string leaves its group present
        // but without content.
        std::string text = "<Mesh id=\"0\"><Stream>";
        text += c.stream;
        text += "</Stream><Topology>";
        text += c.topology;
        text += "</Topology><Data>";
        text += c.data;
        text += "</Data>";
        const std::string reason = c.reason;
        // The phrases pick out reasons by their wording. An index list number past 10 matches none
        // of them, so the extra groups follow; a section past the index data matches, and the mesh
        // ends after its Data. There the additional groups could be read as part of the mesh and
        // change what is wrong with it.
        if (reason.find("past the vertices") == std::string::npos && reason.find("clones") == std::string::npos &&
            reason.find("index data") == std::string::npos) {
            text += std::string("<Stream>") + twoLists + "</Stream><Topology>" + quadTopology + "</Topology>";
        }
        // The name comes after the damage, and the intact quad after the whole mesh. Both are read
        // correctly only if the refusal leaves the stream at the right place: the name checks the
        // position within the object, the quad the position after it.
        text += "<Name>Damaged</Name></Mesh>\n";
        text += kQuad;
        LogCapture log;
        Array<Ref<Object>> objects = ReadObjects(FileForm::kCog, text);
        ASSERT_EQ(objects.Count(), 2) << c.damage;
        Mesh* damaged = FirstMesh(objects);
        ASSERT_TRUE(damaged) << c.damage;
        // One refusal for each mesh, however much of it follows the damage, and the reason must
        // appear just once as well, so a second fault found later is not reported.
        EXPECT_EQ(log.Count("**ERR** Mesh::Load refusing a damaged mesh: "), 1) << c.damage;
        EXPECT_EQ(log.Count(c.reason), 1) << c.damage;

        // A refused mesh is left empty and not half filled: no sections, format, index data or
        // remapper. The object itself remains in the list and keeps its name.
        EXPECT_EQ(damaged->SectionCount(), 0) << c.damage;
        EXPECT_EQ(damaged->VertexFormat(), 0u) << c.damage;
        EXPECT_EQ(damaged->GetIndexData(Format::kIndex16), nullptr) << c.damage;
        EXPECT_EQ(damaged->GetRemapper(Format::kPositionElement), nullptr) << c.damage;
        EXPECT_STREQ(damaged->GetName().Text(), "Damaged") << c.damage;
        Mesh* next = ObjectCast<Mesh>(objects[1].Get());
        ASSERT_TRUE(next) << c.damage;
        ExpectQuad(*next);
    }
}

// Positions read before the lists are merged fix the vertex count, so a
// merged position can name the vertex one past them: the merge refuses the
// first index past the vertices. The second list is of the older form (no
// index positions of its own), whose merge would otherwise pass the index
// on to the sections. (Coordinates read after a merge are placed through
// the merged positions with a bound of their own, which no file reaches:
// every merged position that passes the merge lies below the vertex count
// they are placed in.)
TEST_F(MeshStore, AMergedPositionEqualToTheVertexCountIsRefused) {
    // Nine numbers make the vertices 0, 1 and 2, so the last index, 3, is equal to the count and
    // the first one outside.
    const std::string text =
        "<Mesh id=\"0\"><Stream><Format>Position,UV0</Format><Index length=\"2\">0,1</Index></Stream>"
        "<Data><Position length=\"9\">0,0,0,1,0,0,1,1,0</Position></Data>"
        "<Topology><NumIndices>3</NumIndices><Section><TriIndex16>1</TriIndex16>"
        "<Index length=\"3\">0,1,3</Index></Section></Topology><Name>Damaged</Name></Mesh>\n" +
        std::string(kQuad);
    LogCapture log;
    Array<Ref<Object>> objects = ReadObjects(FileForm::kCog, text);
    ASSERT_EQ(objects.Count(), 2);
    // Compares the whole log and not just a count, so any further line from either mesh would fail
    // the test.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{
                               "**ERR** Mesh::Load refusing a damaged mesh: an index past the vertices of its list"});
    const Mesh* damaged = FirstMesh(objects);
    ASSERT_TRUE(damaged);
    EXPECT_EQ(damaged->SectionCount(), 0);
    ASSERT_TRUE(ObjectCast<Mesh>(objects[1].Get()));
    ExpectQuad(*ObjectCast<Mesh>(objects[1].Get()));
}

// The coordinates of a merged list are placed through the merged positions,
// each checked against the vertices it is placed in: a position equal to the
// vertex count is refused there rather than written one past the vertices.
// A merge leaves every position below the count, so the lists are set as
// one that let such a position through would leave them, and only the
// coordinates are read into the mesh.
TEST_F(MeshStore, CoordinatesPlacedAtTheVertexCountAreRefused) {
    class Merged : public SingleIndexMesh {
    public:
        // Positions and coordinates merged into three vertices; the third
        // index position carries the vertex given.
        void SetLists(int32_t third) {
            // Coordinate i is placed at merged vertex merged[i]. With a third of 2 they fill the
            // vertices 0, 1 and 2; with 3 the last would land one past the count of three.
            indexLists.SetCount(2);
            indexLists[0].format = Format::kPosition | Format::kUV0;
            indexLists[0].linked = true;
            indexLists[0].vertexCount = 3;
            indexLists[1].format = Format::kUV0;
            indexLists[1].linked = true;
            const int32_t merged[] = {0, 1, third};
            for (int32_t i = 0; i < 3; ++i) {
                indexLists[0].positions.Append(merged[i]);
                indexLists[1].positions.Append(i);
            }
        }
    };
    const std::string text = "<Mesh id=\"0\"><Data><UV0 length=\"6\">1,2,3,4,5,6</UV0></Data></Mesh>\n";
    // The pair lies on both sides of the limit: 2 is the last vertex that exists, and 3 equals the
    // count.
    for (const int32_t third : {2, 3}) {
        SCOPED_TRACE(third);
        Ref<Merged> mesh = new Merged();
        mesh->SetLists(third);
        Ref<ByteBuffer> bytes = FileBytes(text);
        // The stream is driven by hand because the lists must already be in the mesh when reading
        // starts; ReadObjects returns objects of its own and offers no place to set them.
        Ref<XMLObjectStream> stream = new XMLObjectStream();
        ASSERT_TRUE(stream->OpenBuffer(bytes, ObjectStream::kRead));
        LogCapture log;
        // The shared loading depth is raised for the length of the read and lowered again straight
        // after. No assertion stands between the two, since leaving the test there would keep the
        // count raised for the tests that follow.
        ++LoadingDepth;
        stream->BindObject(mesh, false);
        mesh->Serialise(stream.Get(), nullptr, nullptr);
        --LoadingDepth;
        if (third == 2) {
            EXPECT_TRUE(log.Empty());
            EXPECT_EQ(mesh->VertexCount(Format::kUV0Element), 3);
            // The third coordinate pair is (5, 6), so an x of 5 at vertex 2 shows that it was
            // placed through the merged list.
            EXPECT_EQ(VertexElement(*mesh, Format::kUV0Element, 2).x, 5.0f);
        } else {
            EXPECT_EQ(log.Lines(), std::vector<std::string>{
                                       "**ERR** Mesh::Load refusing a damaged mesh: index positions outside the vertices"});
            // The refusal clears the format as well, so the coordinates already accepted for
            // vertices 0 and 1 do not remain in a partly filled mesh.
            EXPECT_EQ(mesh->VertexFormat(), 0u);
        }
    }
}
