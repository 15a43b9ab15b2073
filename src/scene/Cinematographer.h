#pragma once

#include <cstdint>

#include "scene/Component.h"

class Camera;
class Node;

// The base of the camera's directors: components of a camera that write its
// eye and look-at points from Direct, once per tick. The camera knows them
// by class. An overlay director adds to whatever the controlling director
// did and never takes control itself.
class Cinematographer : public Component {
public:
    // Bit 0 of the director flags.
    static constexpr uint16_t kOverlay = 0x1;

    Cinematographer() = default;
    Cinematographer(const Cinematographer& other) = default;
    ~Cinematographer() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // Takes the camera key's input; true when taken. Nothing here.
    virtual bool HandleInput(int32_t mode);
    // The node followed; none here.
    virtual Node* GetTarget();
    // Follows the node; with keep an existing target stays. False here.
    virtual bool SetTarget(Node* node, bool keep);
    // Jumps to the desired state at once. Nothing here.
    virtual void Snap();
    // Takes the camera's current view as its own state. Nothing here.
    virtual void MatchCamera(Camera* camera);

    bool IsOverlay() const { return (directorFlags & kOverlay) != 0; }

    uint16_t directorFlags = 0;
};
