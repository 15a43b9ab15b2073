#pragma once

#include <cstdint>

#include "ui/InputHandler.h"

class Object;
class Player;

// The input side of a control scheme, as players see it: what joins a player
// and its devices, and turns their input into control of its characters. The
// scheme class itself lives with the runtime (it is also a task) and installs
// the cast that finds this part in one of its objects.
class PlayerControl : public InputHandler {
public:
    // Finds the control part of a scheme object; null for anything else.
    using SchemeOf = PlayerControl* (*)(Object* object);

    PlayerControl() = default;
    ~PlayerControl() override = default;

    // PlayerAdded, then a new layer on each of the player's devices, first
    // to last.
    virtual void AddPlayer(Player* player);
    // Leaves every device of the System, whichever players share it.
    virtual void RemovePlayer(Player* player);
    // The player joined, or its controlled objects changed; nothing here.
    virtual void PlayerAdded(Player* player);
    // Attaches as any handler does; attached to a mouse (or hearing one
    // uncover it) it also puts the current pointer device into relative mode.
    void Attach(InputDevice* device, int32_t mode) override;
    // The per-poll control: a keyboard's first stick follows the arrows.
    void UpdateJoystick(Joystick* joystick) override = 0;
    void UpdateKeyboard(Keyboard* keyboard) override;

    // Answers the cast it replaced.
    static SchemeOf SetSchemeOf(SchemeOf cast);
    static PlayerControl* Of(Object* object);
};
