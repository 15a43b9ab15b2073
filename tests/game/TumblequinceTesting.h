#pragma once

#include <string>
#include <vector>

#include "GameTesting.h"
#include "core/Ref.h"
#include "game/Tumblequince.h"
#include "game/editor/WobbleEd.h"
#include "game/interface/WobbleUI.h"
#include "runtime/HeadlessSystem.h"
#include "scene/Component.h"
#include "scene/Physics.h"
#include "ui/Widget.h"
#include "StringTesting.h"

// The interface a test watches: notes the calls the game makes, in order,
// in the shared list, and otherwise behaves as the interface does.
class RecordingUI : public WobbleUI {
public:
    RecordingUI(Tumblequince* owner, std::vector<std::string>& events_) : WobbleUI(owner), events(events_) {}

    int32_t SetMode(int32_t newMode) override;
    void LayoutScreen(Viewport* viewport) override;
    void OpenDialog(const String& dialogName, int32_t action, int32_t dialogMode) override;
    void RefreshCourseList() override;
    void RefreshHoleList() override;

    std::vector<std::string>& events;
};

class RecordingEd : public WobbleEd {
public:
    RecordingEd(Tumblequince* owner, std::vector<std::string>& events_) : WobbleEd(owner), events(events_) {}

    void LayoutToolbar() override;

    std::vector<std::string>& events;
};

// A widget that notes its resizes.
class ResizeProbe : public Widget {
public:
    explicit ResizeProbe(std::vector<std::string>& events_) : events(events_) {}
    void OnResize(Viewport*) override { events.push_back("Widget:OnResize"); }

    std::vector<std::string>& events;
};

// A part that notes the behaviours played and stopped on its holder, by name.
class BehaviourProbe : public Component {
public:
    bool Play(Signal key, float speed, Object*) override;
    void Stop(Signal key) override;

    std::vector<std::string> heard;
};

// A part that notes the behaviours played on its holder with their speeds
// (whole numbers), as "Activate -1".
class PlaySpeedProbe : public Component {
public:
    bool Play(Signal key, float speed, Object*) override;

    std::vector<std::string> heard;
};

// A body's mode bits (no gravity, weightless, no collision), as a number.
inline float BodyMode(const Physics* body) {
    return static_cast<float>(body->physicsFlags & PhysicsFlag::kModeBits);
}

// The game made for each test with a recording interface and editor, over a
// headless System serving the test's module tree. Put back afterwards: the
// current game, camera and System, and the interface and editor the game
// talks to.
class TumblequinceTest : public GameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The "Quince" library of character nodes of these names, and another
    // library, "Others", of nodes of those names; then the modules are
    // loaded and the other library read.
    void WriteCharacters(const std::vector<std::string>& quince, const std::vector<std::string>& others = {});

    std::vector<std::string> events;
    Ref<HeadlessSystem> platform;
    Ref<Tumblequince> game;
    Ref<RecordingUI> ui;
    Ref<RecordingEd> editor;

private:
    Ref<Camera> savedCamera;
};

// A library of plain nodes of those names, as an object file's text.
std::string NodeLibrary(const std::vector<std::string>& names);
