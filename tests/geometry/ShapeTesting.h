#pragma once

#include <string>
#include <vector>

#include "core/ByteBuffer.h"
#include "core/Matrix.h"
#include "core/Ref.h"
#include "geometry/LinePainter.h"
#include "object/Object.h"
#include "scene/Renderer.h"
#include "StringTesting.h"

// The object written as ".cog" text or ".jug" bytes, and read back.
std::string CogText(Object* object);
// What the object writes of itself against the prototype, as text.
std::string CogTextAgainst(Object* object, Object* prototype);
std::string JugBytes(Object* object);
// The bytes in a buffer of their own, as a file's read gives them.
Ref<ByteBuffer> BufferOf(const std::string& bytes);
Ref<Object> ReadCog(const std::string& text);
Ref<Object> ReadJug(const std::string& bytes);

// A pass that lists what is submitted to it.
class SubmitList : public Renderer {
public:
    struct Item {
        Shape* shape;
        Object* shader;
        Matrix world;
        int32_t part;
    };
    void Submit(Shape* shape, Object* shader, const Matrix& world, int32_t part) override {
        items.push_back({shape, shader, world, part});
    }
    std::vector<Item> items;
};

// A line painter, installed for its lifetime, that lists the arrows asked.
class ArrowList : public LinePainter {
public:
    ArrowList() { Install(this); }
    ~ArrowList() override { Install(nullptr); }
    struct Arrow {
        Vector from;
        Vector to;
        uint32_t colour;
        uint32_t second;
        int32_t space;
        float width;
        int32_t options;
    };
    void DrawArrow(const Vector& from, const Vector& to, uint32_t colour, uint32_t second, int32_t space,
                   float width, int32_t options) override {
        arrows.push_back({from, to, colour, second, space, width, options});
    }
    std::vector<Arrow> arrows;
};

