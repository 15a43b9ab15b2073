#pragma once

#include <cstdint>

#include "editor/Editor.h"
#include "ui/Widget.h"

class HoleInfo;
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

    // The interface's ways into the editor and its play test; they do
    // nothing yet. Opens the editor on a hole of the current course, the
    // exit action fired when the user leaves it.
    virtual void EditHole(HoleInfo* record, const WidgetAction& exitAction, bool matchCamera);
    virtual void StartPlayTest();
    virtual void StopPlayTest();
    // Stops the play test, then starts it again.
    virtual void RestartPlayTest();
    // Drops the edits by loading the hole as it was last saved.
    virtual void ReloadHole();

    // Not counted: the editor lives inside the game.
    Tumblequince* game = nullptr;
    // -1 until the editor first opens.
    int32_t mode = -1;
};
