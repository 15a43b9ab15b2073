#pragma once

#include "scene/Node.h"

// The abstract node of the active objects of a scene.
class Thing : public Node {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
};
