#pragma once

#include <cstdint>

#include "core/Array.h"
#include "scene/Node.h"

class Contact;
class Physics;
class Tumblequince;

// The soft character the player launches: a node whose content (shapes,
// bones, bodies, animators) comes from a character resource, with a rigid
// body of its own, the spin the player forces on it and the list of its
// contacts with the rest of the hole. The game builds the characters; data
// cannot make one.
class WobbleTot : public Node {
public:
    // Takes over the prototype's name and content (none without one), adds
    // its own rigid body, finds its bodies and starts blinking.
    WobbleTot(Tumblequince* owner, Node* prototype);
    WobbleTot(const WobbleTot&) = delete;
    WobbleTot& operator=(const WobbleTot&) = delete;
    ~WobbleTot() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Starts (on) or stops the "Blink" behaviour.
    void Blink(int32_t on);
    // The end of a shot; nothing.
    virtual void ShotEnded();

    // The body the character adds to its content; null when the registry
    // made none.
    Physics* OwnBody() const { return ownBody; }

    // Not counted: the game owns the character.
    Tumblequince* game = nullptr;
    // Every physics component of the character; not counted.
    Array<Physics*> bodies;
    // Radians per second about z forced on the body each frame; +infinity
    // forces nothing.
    float spinOverride;
    // Its bodies' contacts with bodies outside it; not counted.
    Array<Contact*> contacts;
    // The game time of the last rebuild of the contacts.
    int32_t contactStamp = 0;

private:
    // Not counted: a part of the character.
    Physics* ownBody = nullptr;
};
