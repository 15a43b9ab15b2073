#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "../TumblequinceTesting.h"
#include "SilentFont.h"
#include "core/Ref.h"
#include "game/HoleInfo.h"
#include "game/WobbleCourse.h"
#include "game/interface/WobbleUI.h"
#include "render/Texture.h"
#include "ui/Icon.h"
#include "runtime/HeadlessSystem.h"

// The interface under test: counts the game's retries and demo holes it
// asks for, which belong to the game's shot flow and course list, and notes
// the record editor's and the code screen's entries it calls.
class ProbeUI : public WobbleUI {
public:
    using WobbleUI::WobbleUI;
    void RetryHole() override { ++retries; }
    void PlayDemoHole() override { ++demoHoles; }
    void NewCourse() override { entries.push_back("NewCourse"); }
    void CopyCourse(WobbleCourse* source) override { entries.push_back("CopyCourse " + Named(source)); }
    void NewStunt() override { entries.push_back("NewStunt"); }
    void CopyStunt(HoleInfo* source) override { entries.push_back("CopyStunt " + Named(source)); }
    void EditRecord(WobbleData* record, const WidgetAction& binding) override {
        entries.push_back("EditRecord " + Named(record) + " " + std::to_string(binding.id));
    }
    void EnterCode(int32_t command) override { entries.push_back("EnterCode " + std::to_string(command)); }

    static std::string Named(WobbleData* record);

    int32_t retries = 0;
    int32_t demoHoles = 0;
    std::vector<std::string> entries;
};

// A font of fixed metrics (every character 10 pixels wide, no kerning) whose
// drawn texts are recorded by the headless System.
class NotedFont : public SilentFont {
public:
    NotedFont(HeadlessSystem* system_, int32_t lineHeight_);
    void DrawString(const String& text, int32_t x, int32_t y, uint32_t colour) override;

    HeadlessSystem* system;
};

// The game over a 1024 x 768 headless screen with the probe interface in
// place, a UI texture and recording fonts (line heights 20, 24 and 32), a
// 100 ms frame step and the clock's raw total at 0. The atlas, the default
// UI texture and the raw total are put back afterwards.
class OverlayTest : public TumblequinceTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The recorded calls of the operation, in order.
    std::vector<const HeadlessSystem::DrawCall*> Calls(const char* operation) const;
    // The interface's root holds the widget.
    bool Shows(const Widget* widget) { return overlay->IndexOf(widget) >= 0; }

    Ref<ProbeUI> overlay;
    Ref<Texture> texture;

private:
    Ref<Texture> savedTexture;
    int32_t savedRealTime = 0;
};

// The u0 of the icon's image: which atlas image it shows.
inline float SourceU(const Icon& icon) {
    float source[4];
    icon.GetSource(source);
    return source[0];
}
