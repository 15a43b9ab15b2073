#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HeadlessClasses.h"
#include "LogCapture.h"
#include "core/ScreenSize.h"
#include "TumblequinceTesting.h"
#include "persist/ResourceManager.h"
#include "script/VirtualMachine.h"
#include "ui/Mouse.h"

// The game over the content module as the build made it: the module's
// files are copied into the test's root module, the script library is
// registered, the root module and "User" are loaded (the root's "init"
// script runs) and the log is watched from the loading on.
class ContentTest : public TumblequinceTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The lines logged as errors since the module was loaded.
    std::vector<std::string> Errors() const;
    // The shared object of a resource name, quietly.
    static Ref<Object> Shared(const char* name);
    std::unique_ptr<LogCapture> log;
};

// How much higher a ramp's top edge stands at its +x end than at its -x
// end, from its node's box as placed; NaN when the node has no box.
float RampRise(Node* ramp);

// The content test with the game activated (its world and camera current)
// on the tablet's screen; what the game loaded is let go afterwards.
class ActiveContentTest : public ContentTest {
protected:
    void SetUp() override;
    void TearDown() override;
    ScreenDimensions savedScreen;
};

// The active content test set for the game's own start-up (which loads the
// user's module itself) with a touch device; what the start-up showed and
// attached is taken down afterwards.
class StartUpContentTest : public ActiveContentTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // The interface's command with the value, as its button fires it.
    void Command(int32_t id, int32_t value);
    // The game run as the program runs it, on a 1024 x 768 window (at the
    // density dpi, where given), through its first frames to the title.
    void RunOnWindow(float dpi = 0.0f);
    // What another start reads, the course files and the saved game as
    // they are now, read again into the running game: what it loaded let
    // go, the course list built again and the progress recomputed.
    void ReadCoursesAgain();
    // The sentence of the interface's notice on the screen; empty when none
    // is shown.
    std::string NoticeShown();
    // The notice's button pressed once it may be: the list it came from.
    void DismissNotice();
    // The platform's frames, 16 ms each.
    void Frames(int32_t count);
    // The listed course of the name; null when none is.
    WobbleCourse* Listed(const char* name) const;
    // The game quit (or, unsaved, killed) and started again over the same
    // files: the save written as at the way out where saved, the course
    // list scanned afresh from the course files and the save read into it,
    // the title shown.
    void Restart(bool saved);
};

// The game started as the program starts it, on a 1024 x 768 window, with
// the player's Courses folder there from the start, as the course editor's
// first save makes it; the course and hole lists let go afterwards.
class PlayerCoursesContentTest : public StartUpContentTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A touch screen of one finger.
class OneFinger : public TouchScreen {
public:
    int32_t TouchCount() const override { return 1; }
    TouchPoint* Touch(int32_t index) override { return index == 0 ? &point : nullptr; }
    TouchPoint point;
};
