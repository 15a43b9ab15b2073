#include "geometry/Curve.h"

#include <cstring>

#include "object/ClassOrder.h"

Class* Curve::StaticClass() {
    return ClassRecordOf<Curve>("Curve", Shape::StaticClass(), &Curve::Create, &Curve::CreateCopy);
}

Object* Curve::Create() {
    return new Curve();
}

Object* Curve::CreateCopy(const Object* source) {
    return new Curve(*static_cast<const Curve*>(source));
}

Curve::Curve(const Curve& other) : Shape(other), stride(other.stride) {
    points.Resize(other.points.Length());
    for (int32_t i = 0; i < other.points.Count(); ++i) {
        points[i] = other.points[i];
    }
}

void Curve::Resize(int32_t count, int32_t valueBytes) {
    const int32_t valueWords = (valueBytes + 3) / 4;
    const int32_t words = 1 + (valueWords < 3 ? 3 : valueWords);
    const int32_t kept = PointCount() < count ? PointCount() : count;
    Array<uint32_t> resized;
    resized.Resize(count * words * static_cast<int32_t>(sizeof(uint32_t)));
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t w = 0; w < words; ++w) {
            resized[i * words + w] = i < kept && w < stride ? points[i * stride + w] : 0u;
        }
    }
    points = resized;
    stride = words;
}

Vector Curve::Point(int32_t i) const {
    Vector p = ZeroVector;
    if (i >= 0 && i < PointCount()) {
        std::memcpy(&p.x, &points[i * stride + 1], sizeof(float));
        std::memcpy(&p.y, &points[i * stride + 2], sizeof(float));
        std::memcpy(&p.z, &points[i * stride + 3], sizeof(float));
    }
    return p;
}

void Curve::SetPoint(int32_t i, const Vector& p) {
    if (i < 0 || i >= PointCount()) {
        return;
    }
    std::memcpy(&points[i * stride + 1], &p.x, sizeof(float));
    std::memcpy(&points[i * stride + 2], &p.y, sizeof(float));
    std::memcpy(&points[i * stride + 3], &p.z, sizeof(float));
}
