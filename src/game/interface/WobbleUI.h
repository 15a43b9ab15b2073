#pragma once

#include <cstdint>

#include "core/String.h"
#include "render/Overlay.h"
#include "ui/OrbitalMenu.h"
#include "ui/WidgetContainer.h"

class HoleInfo;
class Tumblequince;
class Viewport;

// The game's interface: an overlay drawn over the scene, the root of every
// menu and pop-up on screen, and the receiver of their commands. Its mode
// decides what is shown and whether the game plays. It lives inside the game
// object, which holds one extra reference to its widget part for good.
class WobbleUI : public Overlay, public WidgetContainer, public Receiver {
public:
    // The modes the game sets and reads.
    static constexpr int32_t kResumeOffer = 1;
    static constexpr int32_t kTitle = 2;
    static constexpr int32_t kPlaying = 5;
    static constexpr int32_t kPauseMenu = 6;
    static constexpr int32_t kOutOfBounds = 7;
    static constexpr int32_t kTapToContinue = 8;
    static constexpr int32_t kHoleOpening = 9;
    static constexpr int32_t kResults = 10;

    // The command that resumes play.
    static constexpr int32_t kResume = 17;

    // No mode yet; empty menus.
    explicit WobbleUI(Tumblequince* owner);
    WobbleUI(const WobbleUI&) = delete;
    WobbleUI& operator=(const WobbleUI&) = delete;
    ~WobbleUI() override;

    using WidgetContainer::Draw;
    void Draw(Renderer& renderer) override;

    // Enters the mode; the resume offer makes the game save at shut-down.
    virtual void SetMode(int32_t newMode);
    // Draws the loading screen.
    virtual void ShowSplash();
    // Prepares the interface for play.
    virtual void Init();
    // Lays the interface out for the screen.
    virtual void LayoutScreen(Viewport* viewport);
    // Opens the dialog resource of the name as a modal pop-up.
    virtual void OpenDialog(const String& name, int32_t action, int32_t dialogMode);
    // The course menu is rebuilt and the progress recomputed.
    virtual void RefreshCourseList();
    // The hole menu is rebuilt and the progress marked for recomputing.
    virtual void RefreshHoleList();
    // Flies the camera along the hole's path.
    virtual void StartFlyThrough();
    // The hole's tutorial once, or its opening pop-up.
    virtual void ShowHoleStart(HoleInfo* record);
    // Moves play by the step through the course's holes; with wrap into the
    // neighbouring course at either end.
    virtual void StepHole(int32_t step, bool wrap);
    // The interface's commands: kResume plays on.
    void HandleAction(const WidgetAction* action) override;

    int32_t Mode() const { return mode; }
    Menu& MainMenu() { return mainMenu; }
    Menu& OptionsMenu() { return optionsMenu; }

    // Not counted: the interface lives inside the game.
    Tumblequince* game = nullptr;

protected:
    int32_t mode = 0;
    OrbitalMenu mainMenu;
    OrbitalMenu optionsMenu;
};
