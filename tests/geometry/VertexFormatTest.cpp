/*
 * Checks the vertex format bit masks and the buffers built from them. Masks are turned into names
 * and back, then into strides and byte offsets; buffers are made from a mask and a vertex count.
 * The copy test writes raw floats at places worked out from those strides, so it relies on the
 * layout that the format tests pin down.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "../LogCapture.h"
#include "core/Ref.h"
#include "geometry/GeometryBuffer.h"
#include "geometry/VertexFormat.h"

TEST(VertexFormats, NamesAndNumbers) {
    // 14 is 2 + 4 + 8, one bit for each element, and the names come out in rising bit order.
    EXPECT_STREQ(Format::ToNames(14).Text(), "Position,Normal,UV0");
    EXPECT_TRUE(Format::ToNames(0).IsEmpty());
    EXPECT_TRUE(Format::ToNames(Format::kUnknown).IsEmpty());

    struct Case {
        uint32_t start;
        const char* text;
        uint32_t expected;
    };
    // Parsed bits join those already in start: 4 with Position (2) and UV0 (8) gives 14. A name
    // that matches nothing sets 2048. A space after a comma does no harm, but a leading one sets
    // 2048 beside Position's 2.
    const Case cases[] = {
        {0, "Position, UV0", 10},
        {0, "position, uv0", 10},
        {0, " Position", 2050},
        {0, "Wheel", 2048},
        {0, "", 0},
        {4, "Position, UV0", 14},
        {0, "Position,,UV0", 10},
        {0, "Index32,RGBA1", 1024 + 256},
    };
    for (const Case& c : cases) {
        uint32_t format = c.start;
        Format::FromNames(format, String::Wrap(c.text));
        EXPECT_EQ(format, c.expected) << '"' << c.text << '"';
    }

    // An element is the number of its bit: 1 << 8 is the 256 that RGBA1 adds in the table above.
    EXPECT_EQ(Format::ElementFromName(String::Wrap("RGBA1")), 8);
    EXPECT_EQ(Format::ElementFromName(String::Wrap("rgba1")), 8);
    EXPECT_EQ(Format::ElementFromName(String::Wrap("RGBA")), Format::kNoElement);
    for (int32_t e = 0; e < Format::kElementCount; ++e) {
        EXPECT_EQ(Format::ElementFromName(Format::ElementName(e)), e);
    }
}

TEST(VertexFormats, StridesAndOffsets) {
    struct Case {
        uint32_t format;
        int32_t stride;
    };
    // Position takes 12 bytes, the normal 12 and UV0 8, so 14 gives 32. Bits 1 and 2048 take no
    // room, and a buffer of stride 0 is still created.
    const Case cases[] = {{7, 24}, {14, 32}, {2 | 512, 14}, {2 | 128, 24}, {2 | 256 | 1024, 32}, {1, 0}, {2048, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Format::Stride(c.format), c.stride) << c.format;
        Ref<GeometryBuffer> buffer = GeometryBuffer::Create(c.format, 3);
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->Stride(), c.stride) << c.format;
    }
    EXPECT_EQ(Format::Offset(14, Format::kNormalElement), 12);
    EXPECT_EQ(Format::Offset(14, Format::kUV0Element), 24);
    // The second colour takes its room: what follows it does not overlap it.
    EXPECT_EQ(Format::Offset(2 | 128 | 512, Format::kIndex16Element), 24);
}

TEST(GeometryBuffers, NewBuffersAreZeroedAndRefusedPastTheLimit) {
    Ref<GeometryBuffer> buffer = GeometryBuffer::Create(14, 5);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->GetRefCount(), 1);
    EXPECT_EQ(buffer->reserved, 0u);
    EXPECT_EQ(buffer->binding, 0u);
    for (int32_t i = 0; i < 5 * 32; ++i) {
        ASSERT_EQ(buffer->Data()[i], 0);
    }

    LogCapture log;
    EXPECT_EQ(GeometryBuffer::Create(2, -1), nullptr);
    // 32 bytes times 1 << 24 vertices would be 512 MiB. Zero vertices, further down, are no error.
    EXPECT_EQ(GeometryBuffer::Create(14, 1 << 24), nullptr);
    EXPECT_EQ(log.Count("**ERR** GeometryBuffer::Create "), 2);
    Ref<GeometryBuffer> empty = GeometryBuffer::Create(2, 0);
    EXPECT_TRUE(empty);
}

TEST(GeometryBuffers, CopyFromConvertsAndClonesStandApart) {
    Ref<GeometryBuffer> source = GeometryBuffer::Create(Format::kPosition | Format::kUV0, 10);
    for (int32_t i = 0; i < 10; ++i) {
        float* v = reinterpret_cast<float*>(source->Data() + i * source->Stride());
        for (int32_t k = 0; k < 5; ++k) {
            v[k] = static_cast<float>(i * 10 + k);
        }
    }
    // A target vertex has 8 floats against the source's 5, so UV0 moves from floats 3 and 4 to 6
    // and 7. The copy stops at the target's four vertices.
    Ref<GeometryBuffer> target = GeometryBuffer::Create(14, 4);
    for (int32_t i = 0; i < 4; ++i) {
        float* normal = reinterpret_cast<float*>(target->Element(Format::kNormalElement) + i * target->Stride());
        normal[1] = 1.0f;
    }
    target->CopyFrom(*source);
    for (int32_t i = 0; i < 4; ++i) {
        const float* v = reinterpret_cast<const float*>(target->Data() + i * target->Stride());
        EXPECT_EQ(v[0], i * 10.0f);
        EXPECT_EQ(v[2], i * 10.0f + 2.0f);
        EXPECT_EQ(v[3], 0.0f);
        EXPECT_EQ(v[4], 1.0f) << "the normals stay";
        EXPECT_EQ(v[6], i * 10.0f + 3.0f);
        EXPECT_EQ(v[7], i * 10.0f + 4.0f);
    }

    source->reserved = 7;
    GeometryBuffer* clone = source->Clone();
    // A clone comes back with no reference counted, so a Ref has to take it before anything owns
    // it.
    EXPECT_EQ(clone->GetRefCount(), 0);
    Ref<GeometryBuffer> held = clone;
    EXPECT_EQ(clone->reserved, 7u);
    EXPECT_EQ(std::memcmp(clone->Data(), source->Data(), 10 * 20), 0);
    // Vertex 0 starts with 0.0f, whose bytes are zero; 0xFF showing up in the source would mean
    // shared storage.
    clone->Data()[0] = 0xFF;
    EXPECT_EQ(source->Data()[0], 0);
}
