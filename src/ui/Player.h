#pragma once

#include "core/Array.h"
#include "core/Ref.h"
#include "object/Object.h"
#include "scene/Node.h"

// One player: the nodes it controls and whether its controls are live.
class Player : public Object {
public:
    Player() = default;
    Player(const Player& other) : Object(other), controlled(other.controlled) {}
    ~Player() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    virtual void Enable() { enabled = true; }
    virtual void Disable() { enabled = false; }
    bool IsEnabled() const { return enabled; }

    // The controlled nodes, first to last.
    const Array<Ref<Node>>& ControlledObjects() const { return controlled; }
    void AddControlledObject(Node* node) { controlled.Append(Ref<Node>(node)); }

protected:
    bool enabled = false;
    Array<Ref<Node>> controlled;
};
