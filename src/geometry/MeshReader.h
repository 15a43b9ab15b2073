#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/String.h"

class Mesh;
class ObjectStream;

// Reads a mesh's stored form from the stream, element by element, into a
// mesh: its groups "Stream", "Topology" and "Data" and, through the object
// model, its properties. Everything the file claims is checked against what
// has been sized before it is used: a mesh that fails a check is refused
// once (logged), left empty, and its remaining groups are passed over; its
// properties and the rest of the file still read.
class MeshReader {
public:
    MeshReader(Mesh& mesh_, ObjectStream& stream_);
    MeshReader(const MeshReader&) = delete;
    MeshReader& operator=(const MeshReader&) = delete;

    void Read();

private:
    void ReadStream();
    void ReadTopology();
    void ReadSection(int64_t& indexBase);
    void ReadSectionIndex(int32_t list, int64_t indexBase);
    void FinishTopology();
    void ReadData();
    void ReadDataElement(int32_t element);
    // The last checks, once everything is read.
    void CheckFinished();
    // Grows the index lists to hold the list; false (refused) past the
    // number a stream can name.
    bool GrowLists(int32_t list);
    void Refuse(const char* reason);

    Mesh& mesh;
    ObjectStream& stream;
    bool refused = false;
    bool sawGeometry = false;
    uint32_t separate = 0;
    uint32_t ownMask = 0;
    Array<uint32_t> streamFormats;
    // "NumIndices": the index positions of one list over all sections.
    int32_t indexCount = 0;
};
