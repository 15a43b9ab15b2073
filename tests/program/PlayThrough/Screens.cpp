#include "Screens.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "Checks.h"
#include "ProgramRun.h"
#include "game/Tumblequince.h"
#include "game/objects/Tee.h"
#include "scene/Component.h"
#include "scene/Viewport.h"

#include "../../../tools/common/PngWrite.h"

namespace {

// At or below this in each channel a pixel counts as black: what the clear
// colour leaves where nothing is drawn.
constexpr uint8_t kBlackLevel = 12;

// A channel this far off is the same pixel (a blend's rounding).
constexpr int32_t kBlendRounding = 3;

}  // namespace

bool Screen::Grab() {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    if (viewport[2] <= 0 || viewport[3] <= 0 || glGetError() != GL_NO_ERROR) {
        return false;
    }
    width = viewport[2];
    height = viewport[3];
    std::vector<uint8_t> upward(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, upward.data());
    if (glGetError() != GL_NO_ERROR) {
        return false;
    }
    // GL's rows run from the bottom.
    rgba.resize(upward.size());
    const size_t row = static_cast<size_t>(width) * 4;
    for (int32_t y = 0; y < height; ++y) {
        std::copy_n(&upward[static_cast<size_t>(height - 1 - y) * row], row, &rgba[static_cast<size_t>(y) * row]);
    }
    for (size_t i = 3; i < rgba.size(); i += 4) {
        rgba[i] = 255;
    }
    return true;
}

bool Screen::Save(const std::string& path) const {
    return width > 0 && WritePng(path, rgba, width, height);
}

bool Screen::Differs(const Screen& other, int32_t x, int32_t y) const {
    const uint8_t* one = Pixel(x, y);
    const uint8_t* another = other.Pixel(x, y);
    for (int32_t c = 0; c < 3; ++c) {
        if (std::abs(one[c] - another[c]) > kBlendRounding) {
            return true;
        }
    }
    return false;
}

bool Screen::Black(int32_t x, int32_t y) const {
    const uint8_t* p = Pixel(x, y);
    return p[0] <= kBlackLevel && p[1] <= kBlackLevel && p[2] <= kBlackLevel;
}

namespace {

// A row nine tenths black across the area: the interface's texts (the
// score, the hole's name) print over a bar as over the scene.
bool RowBlack(const Screen& screen, const Area& area, int32_t y) {
    int32_t black = 0;
    for (int32_t x = area.left; x < area.right; ++x) {
        black += screen.Black(x, y) ? 1 : 0;
    }
    return black * 10 >= (area.right - area.left) * 9;
}

}  // namespace

int32_t Screen::BlackRowsAtTop(const Area& area) const {
    int32_t rows = 0;
    while (area.top + rows < area.bottom && RowBlack(*this, area, area.top + rows)) {
        ++rows;
    }
    return rows;
}

int32_t Screen::BlackRowsAtBottom(const Area& area) const {
    int32_t rows = 0;
    while (area.bottom - 1 - rows >= area.top && RowBlack(*this, area, area.bottom - 1 - rows)) {
        ++rows;
    }
    return rows;
}

int32_t Screen::LargestBlackSquare(const Area& area) const {
    // The side of the largest black square ending at each pixel of the row
    // above, row by row.
    const int32_t across = area.right - area.left;
    std::vector<int32_t> above(static_cast<size_t>(std::max(across, 0)) + 1, 0);
    std::vector<int32_t> here(above.size(), 0);
    int32_t largest = 0;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t i = 0; i < across; ++i) {
            here[i + 1] = Black(area.left + i, y) ? 1 + std::min({above[i], above[i + 1], here[i]}) : 0;
            largest = std::max(largest, here[i + 1]);
        }
        std::swap(above, here);
    }
    return largest;
}

namespace {

std::string screenFolder;

// The passes a screenshot waits: animations of a menu that just opened
// come to rest.
constexpr int32_t kSettlePasses = 40;

// A black square this wide is no outline or shadow of the scene's art.
constexpr int32_t kLargestDarkSquare = 24;

}  // namespace

void SetScreenFolder(const std::string& folder) {
    screenFolder = folder;
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(folder, ignored);
    }
}

bool TakeScreen(ProgramRun& run, Checks& checks, const std::string& name, Screen& screen, int32_t settle) {
    run.Passes(settle < 0 ? kSettlePasses : settle);
    const bool grabbed = screen.Grab();
    checks.Expect(grabbed, "the screen of " + name + " could not be read");
    if (grabbed && !screenFolder.empty()) {
        checks.Expect(screen.Save(screenFolder + name + ".png"), "the screenshot of " + name + " was not written");
    }
    return grabbed;
}

namespace {

// The part of the frame that the hole's Volume covers, as the interface
// sees it when it blacks out the rest; the whole frame without a Volume.
Area VolumeArea(ProgramRun& run, const Screen& screen) {
    Area area;
    area.right = screen.width;
    area.bottom = screen.height;
    const ZoneBounds& volume = run.Game().volumeZone;
    if (!volume.valid) {
        return area;
    }
    // The edges as the interface projects them: the Volume's right edge is
    // the column at its left.
    const ZoneBounds::OnScreen edges = volume.Project(run.System().ScreenViewport());
    area.top = std::max(area.top, edges.topRow);
    area.bottom = std::min(area.bottom, edges.bottomRow);
    area.left = std::max(area.left, edges.rightColumn);
    area.right = std::min(area.right, edges.leftColumn);
    return area;
}

}  // namespace

void CheckHoleFrame(ProgramRun& run, const Screen& screen, Checks& checks, const std::string& what) {
    const Tee* tee = run.Game().GetTee();
    int32_t at[2] = {-1, -1};
    if (tee) {
        run.System().ScreenViewport().WorldToScreen(at, tee->WorldPosition());
    }
    checks.Expect(at[0] >= 0 && at[0] < screen.width && at[1] >= 0 && at[1] < screen.height,
                  what + ": the tee is off the screen, at " + std::to_string(at[0]) + " " + std::to_string(at[1]));
    const Area area = VolumeArea(run, screen);
    checks.Expect(!area.IsEmpty(), what + ": the hole's Volume is off the screen");
    if (area.IsEmpty()) {
        return;
    }
    const int32_t top = screen.BlackRowsAtTop(area);
    const int32_t bottom = screen.BlackRowsAtBottom(area);
    checks.Expect(top == 0 && bottom == 0, what + ": black rows across the Volume, " + std::to_string(top) +
                                               " at its top and " + std::to_string(bottom) + " at its bottom");
    const int32_t square = screen.LargestBlackSquare(area);
    checks.Expect(square < kLargestDarkSquare, what + ": a solid black block in the Volume (a black square " +
                                                   std::to_string(square) + " wide)");
}

bool GrabWithout(ProgramRun& run, Component& hidden, Screen& screen) {
    return GrabWithout(run, std::vector<Component*>{&hidden}, screen);
}

bool GrabWithout(ProgramRun& run, const std::vector<Component*>& hidden, Screen& screen) {
    std::vector<uint32_t> flags;
    for (Component* part : hidden) {
        flags.push_back(part->flags);
        part->flags &= ~ComponentFlag::kVisible;
    }
    run.System().Draw(true);
    const bool grabbed = screen.Grab();
    for (size_t i = 0; i < hidden.size(); ++i) {
        hidden[i]->flags = flags[i];
    }
    run.System().Draw(true);
    return grabbed;
}

void ScreenWatch::AfterPass() {
    if (taken) {
        return;
    }
    held = Holds() ? held + 1 : 0;
    if (held >= passes) {
        taken = true;
        Look();
    }
}

void ScreenWatch::Finish() {
    checks.Expect(taken, missed);
}
