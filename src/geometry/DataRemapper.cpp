/*
 * Copies base-vertex data onto duplicated vertices. Init packs the header and the list of sources
 * into one allocation, where clone i is vertex firstClone + i and reads from sources[i]. Fits has
 * to pass for the buffer's vertex count before either copy runs, because the copies check no
 * bounds themselves.
 */
#include "geometry/DataRemapper.h"

#include <cstring>
#include <new>

#include "core/Console.h"
#include "geometry/VertexFormat.h"

DataRemapper* DataRemapper::Init(uint32_t format, int32_t firstClone, const Array<int32_t>& sources) {
    if (format > (Format::kSurfaceNormal | Format::kPosition | Format::kNormal)) {
        Log() << "**ERR** " << "DataRemapper::Init( Format " << format
              << ") - current implementation of cloning only supports cloning position + normal" << EndLine;
    }
    const int32_t n = sources.Count();
    // The sources sit directly behind the object, where Sources() finds them at this + 1; 10
    // clones add 40 bytes.
    void* memory = ::operator new(sizeof(DataRemapper) + sizeof(int32_t) * static_cast<size_t>(n));
    DataRemapper* remapper = new (memory) DataRemapper(format, firstClone, firstClone + n);
    if (n > 0) {
        std::memcpy(remapper->Sources(), sources.Data(), sizeof(int32_t) * static_cast<size_t>(n));
    }
    return remapper;
}

// The destructor is called by hand and the raw block freed, matching the oversized operator new
// and placement new in Init.
void DataRemapper::Destroy() {
    this->~DataRemapper();
    ::operator delete(static_cast<void*>(this));
}

bool DataRemapper::Fits(int32_t vertexCount) const {
    if (firstClone < 0 || end < firstClone || end > vertexCount) {
        return false;
    }
    const int32_t* sources = Sources();
    for (int32_t i = 0; i < end - firstClone; ++i) {
        // A source at or past firstClone would itself be a clone. Refusing it means no copy reads
        // a vertex that another copy writes, so the order of the clones does not matter.
        if (sources[i] < 0 || sources[i] >= firstClone) {
            return false;
        }
    }
    return true;
}

void DataRemapper::RemapPositions(uint8_t* positions, int32_t stride) const {
    const int32_t* sources = Sources();
    for (int32_t i = 0; i < end - firstClone; ++i) {
        std::memcpy(positions + static_cast<size_t>(firstClone + i) * stride,
                    positions + static_cast<size_t>(sources[i]) * stride, 12);
    }
}

void DataRemapper::RemapPositionsAndNormals(uint8_t* positions, int32_t positionStride, uint8_t* normals,
                                            int32_t normalStride) const {
    const int32_t* sources = Sources();
    // Normals that start 12 bytes after the positions at the same stride form one 24-byte run, so
    // a single copy moves both.
    const bool interleaved = positionStride == normalStride && normals == positions + 12;
    for (int32_t i = 0; i < end - firstClone; ++i) {
        const size_t to = static_cast<size_t>(firstClone + i);
        const size_t from = static_cast<size_t>(sources[i]);
        if (interleaved) {
            std::memcpy(positions + to * positionStride, positions + from * positionStride, 24);
        } else {
            std::memcpy(positions + to * positionStride, positions + from * positionStride, 12);
            std::memcpy(normals + to * normalStride, normals + from * normalStride, 12);
        }
    }
}
