#pragma once

#include <cstdint>

#include "object/Object.h"

// A disc drawn in screen space with a centre colour and a rim colour. Only
// the graphics back end's class, registered under the same name, draws one:
// this class has no factory.
class Circle : public Object {
public:
    Circle() = default;
    Circle(const Circle& other) = default;
    ~Circle() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Colours 0xAARRGGBB.
    virtual void SetColours(uint32_t centre, uint32_t rim) = 0;
    // The centre as fractions of the screen's width and height.
    virtual void SetShape(float centreX, float centreY, float radius) = 0;
    virtual void Draw(bool depthTest) = 0;
};
