#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/RefCounter.h"

// The clones a single-index mesh made of vertices whose elements had index
// lists of their own: each clone copies its source's position (and normal,
// when the mesh computes its normals) whenever those change. Vertices below
// the first clone are base vertices; sources are always base vertices.
class DataRemapper : public RefCounter {
public:
    // A new remapper (count 0) with a copy of the sources. Formats holding
    // more than SurfaceNormal, Position and Normal are logged, and the
    // remapper is made all the same.
    static DataRemapper* Init(uint32_t format, int32_t firstClone, const Array<int32_t>& sources);

    DataRemapper(const DataRemapper&) = delete;
    DataRemapper& operator=(const DataRemapper&) = delete;
    void Destroy() override;

    uint32_t Format() const { return format; }
    int32_t FirstClone() const { return firstClone; }
    int32_t End() const { return end; }
    int32_t CloneCount() const { return end - firstClone; }
    // The source of clone i (0 for the first clone).
    int32_t Source(int32_t i) const { return Sources()[i]; }
    // The vertex an index stands for: itself below the first clone, else its
    // clone's source.
    int32_t Map(int32_t index) const {
        return index < firstClone || index >= end ? index : Sources()[index - firstClone];
    }
    // Whether every clone and source lies among that many vertices, each
    // source a base vertex: what the copies below need.
    bool Fits(int32_t vertexCount) const;
    // Copy the clones' sources to the clones; the caller checked Fits.
    void RemapPositions(uint8_t* positions, int32_t stride) const;
    void RemapPositionsAndNormals(uint8_t* positions, int32_t positionStride, uint8_t* normals,
                                  int32_t normalStride) const;

private:
    DataRemapper(uint32_t format_, int32_t firstClone_, int32_t end_)
        : format(format_), firstClone(firstClone_), end(end_) {}
    ~DataRemapper() override = default;

    const int32_t* Sources() const { return reinterpret_cast<const int32_t*>(this + 1); }
    int32_t* Sources() { return reinterpret_cast<int32_t*>(this + 1); }

    uint32_t format;
    int32_t firstClone;
    int32_t end;
};
