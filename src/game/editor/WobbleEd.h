#pragma once

#include <cstdint>

#include "editor/Editor.h"

class Tumblequince;

// The course and stunt editor. It lives inside the game object, which holds
// one extra reference to it for good; data never makes one.
class WobbleEd : public Editor {
public:
    // Not editing yet.
    explicit WobbleEd(Tumblequince* owner);
    WobbleEd(const WobbleEd&) = delete;
    WobbleEd& operator=(const WobbleEd&) = delete;
    ~WobbleEd() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Makes the tools and the editor's fixed objects: none yet.
    void Setup() override {}

    // Lays the toolbar out for the current screen.
    virtual void LayoutToolbar();

    // Not counted: the editor lives inside the game.
    Tumblequince* game = nullptr;
    // -1 until the editor first opens.
    int32_t mode = -1;
};
