#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "core/Vector.h"
#include "scene/Node.h"

class Tumblequince;
class WobbleTot;

// The launcher the character sits in before each shot. The game builds one;
// data cannot make one.
class Tee : public Node {
public:
    // The character sits in it, has been launched, or has left it.
    static constexpr int32_t kLoaded = 0;
    static constexpr int32_t kLaunched = 1;
    static constexpr int32_t kEmpty = 2;

    // Empty.
    explicit Tee(Tumblequince* owner);
    Tee(const Tee&) = delete;
    Tee& operator=(const Tee&) = delete;
    ~Tee() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // When empty: takes the character in and counts a new shot in the game's
    // run. Nothing while the tee holds a character.
    virtual void Load(WobbleTot* character);
    // A loaded character leaves without a launch, where it stands, and the
    // tee is empty.
    virtual void Unload();

    int32_t State() const { return state; }
    // The bone the character sits on; the tee itself while it has none.
    Node* Anchor() const { return anchor ? anchor : const_cast<Tee*>(this); }
    WobbleTot* Character() const { return character.Get(); }

    // Not counted: the game owns the tee.
    Tumblequince* game = nullptr;
    // The launch point, in the tee's own frame.
    Vector pivotRest = {0.0f, 0.0f, 0.0f};
    // Not counted: a bone of the tee's own content.
    Node* anchor = nullptr;
    Vector2 aimVector = {0.0f, 0.0f};
    // How far the player has drawn the tee back.
    float stretch = 0.0f;

protected:
    int32_t state = kEmpty;
    Ref<WobbleTot> character;
};
