#pragma once

#include <cstdint>

#include "physics/Field.h"

// Pulls the free bodies within its radius towards itself.
class Magnet : public Field {
public:
    Magnet() = default;
    Magnet(const Magnet& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // A magnet made in the editor: Force 10, Radius 15.
    void Setup(Object* owner) override;
    void Apply(const Array<Physics*>& bodies, float seconds) override;

    float force = 0.0f;
    float radius = 0.0f;
};
