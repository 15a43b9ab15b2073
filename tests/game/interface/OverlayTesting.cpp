/*
 * Sets up and restores the world the interface tests share: a fixed screen, fresh atlas icons, a
 * probe interface and fonts that record instead of drawing. The atlas, default texture and clock
 * outlive a single test, so SetUp saves or recuts them and TearDown puts them back.
 */
#include "OverlayTesting.h"

#include <cstring>

#include "core/ScreenSize.h"
#include "game/interface/IconAtlas.h"
#include "object/Clock.h"
#include "ui/Icon.h"

std::string ProbeUI::Named(WobbleData* record) {
    // The null test comes first, and a name without text is caught too, as a std::string can't be
    // built from a null pointer.
    return record && record->name.Text() ? std::string(record->name.Text()) : std::string("none");
}

NotedFont::NotedFont(HeadlessSystem* system_, int32_t lineHeight_) : system(system_) {
    lineHeight = lineHeight_;
    for (Glyph& glyph : glyphs) {
        glyph.advance = 10;
    }
}

void NotedFont::DrawString(const String& text, int32_t x, int32_t y, uint32_t colour) {
    system->RecordText(this, text.Text(), x, y, colour);
}

void OverlayTest::SetUp() {
    TumblequinceTest::SetUp();
    // Saved before the test texture replaces it below.
    savedTexture = DefaultUITexture();
    savedRealTime = EngineClock()->realTime;
    EngineClock()->realTime = 0;
    // Set before the interface is built, because its constructor takes the scale from the screen;
    // a DPI of 0 gives 1.
    platform->SetScreenSize(1024, 768, 0);
    for (int32_t number = 1; number <= IconAtlas::kCount; ++number) {
        IconAtlas::Recut(number);
    }
    overlay = new ProbeUI(game.Get());
    game->ReplaceInterface(overlay.Get());
    texture = new Texture();
    DefaultUITexture() = texture;
    overlay->uiTexture = texture;
    overlay->smallFont = new NotedFont(platform.Get(), 20);
    overlay->captionFont = new NotedFont(platform.Get(), 24);
    overlay->largeFont = new NotedFont(platform.Get(), 32);
    SetStep(0.1f);
    platform->ClearDrawCalls();
}

void OverlayTest::TearDown() {
    // The game lets go of the interface before the fixture drops its own reference.
    game->ReplaceInterface(nullptr);
    overlay = nullptr;
    DefaultUITexture() = savedTexture;
    savedTexture = nullptr;
    texture = nullptr;
    EngineClock()->realTime = savedRealTime;
    for (int32_t number = 1; number <= IconAtlas::kCount; ++number) {
        IconAtlas::Recut(number);
        // Icons are shared between tests, so an action bound in one would otherwise carry over
        // into the next.
        IconAtlas::Get(number).SetAction(WidgetAction());
    }
    TumblequinceTest::TearDown();
}

std::vector<const HeadlessSystem::DrawCall*> OverlayTest::Calls(const char* operation) const {
    std::vector<const HeadlessSystem::DrawCall*> found;
    for (const HeadlessSystem::DrawCall& call : platform->DrawCalls()) {
        if (std::strcmp(call.operation, operation) == 0) {
            // These pointers lead into the platform's own list and don't survive ClearDrawCalls.
            found.push_back(&call);
        }
    }
    return found;
}
