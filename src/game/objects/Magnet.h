#pragma once

#include <cstdint>

#include "physics/Field.h"

// A field that turns to face the character and pulls every free body within
// its radius towards itself with a constant force: no fall-off inside the
// radius. It pulls only while the character is its sibling, so a character
// still in the launcher is watched but not pulled.
class Magnet : public Field {
public:
    // How far the character must be before the magnet turns to it.
    static constexpr float kLeastTurnDistance = 0.5f;

    Magnet() = default;
    Magnet(const Magnet& other);

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // A magnet made in the editor: Force 10, Radius 15.
    void Setup(Object* owner) override;
    // Turns to the current character, then pulls the island's bodies. A
    // game without a character leaves the magnet as it is.
    void Apply(const Array<Physics*>& bodies, float seconds) override;

    float force = 0.0f;
    float radius = 0.0f;

private:
    // Points its y axis along d, of the given length.
    void Face(const Vector& d, float length);
};
