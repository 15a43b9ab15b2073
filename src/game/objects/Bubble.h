#pragma once

#include <cstdint>

#include "scene/Node.h"

// A bubble that carries what it takes in until a tap bursts it.
class Bubble : public Node {
public:
    Bubble() = default;
    Bubble(const Bubble& other);
    // No longer waits to be burst.
    ~Bubble() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The tap action a waiting bubble leaves with the play controls; the
    // argument is not used. It stops waiting to be burst.
    void Pop(intptr_t argument);

private:
    // Takes itself out of the play controls' pending tap action.
    void StopWaiting();
};
