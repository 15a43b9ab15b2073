#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Vector.h"
#include "scene/Shape.h"

// A path through a list of points, held as point records of one fixed size:
// a leading word (the key's duration), then x, y and z, then whatever further
// values the curve's channels carry. Paths own one.
class Curve : public Shape {
public:
    static constexpr int32_t kKind = 8;

    Curve() : Shape(kKind) {}
    // The shape part and a copy of the records of its own: a path moves its
    // curve's points, which must not move the source's.
    Curve(const Curve& other);
    ~Curve() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    void Render(DrawRecord&) override {}

    // count records of valueBytes bytes of values after the leading word,
    // at least x, y and z; the records kept keep their values.
    void Resize(int32_t count, int32_t valueBytes);
    int32_t PointCount() const { return stride > 0 ? points.Count() / stride : 0; }
    Vector Point(int32_t i) const;
    void SetPoint(int32_t i, const Vector& p);

private:
    // The records, word by word.
    Array<uint32_t> points;
    // Words per record.
    int32_t stride = 4;
};
