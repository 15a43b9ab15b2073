#include "Screens.h"

#include <GLES/gl.h>

#include <algorithm>
#include <filesystem>

#include "Checks.h"
#include "ProgramRun.h"

#include "../../../tools/common/PngWrite.h"

namespace {

// At or below this in each channel a pixel counts as black: what the clear
// colour leaves where nothing is drawn.
constexpr uint8_t kBlackLevel = 12;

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

bool Screen::Black(int32_t x, int32_t y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return p[0] <= kBlackLevel && p[1] <= kBlackLevel && p[2] <= kBlackLevel;
}

namespace {

// A row nine tenths black: the interface's texts (the score, the hole's
// name) print over a bar as over the scene.
bool RowBlack(const Screen& screen, int32_t y) {
    int32_t black = 0;
    for (int32_t x = 0; x < screen.width; ++x) {
        black += screen.Black(x, y) ? 1 : 0;
    }
    return black * 10 >= screen.width * 9;
}

}  // namespace

int32_t Screen::BlackRowsAtTop() const {
    int32_t rows = 0;
    while (rows < height && RowBlack(*this, rows)) {
        ++rows;
    }
    return rows;
}

int32_t Screen::BlackRowsAtBottom() const {
    int32_t rows = 0;
    while (rows < height && RowBlack(*this, height - 1 - rows)) {
        ++rows;
    }
    return rows;
}

int32_t Screen::LargestBlackSquare() const {
    // The side of the largest black square ending at each pixel of the row
    // above, row by row.
    std::vector<int32_t> above(static_cast<size_t>(width) + 1, 0);
    std::vector<int32_t> here(above.size(), 0);
    int32_t largest = 0;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            here[x + 1] = Black(x, y) ? 1 + std::min({above[x], above[x + 1], here[x]}) : 0;
            largest = std::max(largest, here[x + 1]);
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

void CheckHoleFrame(const Screen& screen, Checks& checks, const std::string& what) {
    const int32_t top = screen.BlackRowsAtTop();
    const int32_t bottom = screen.BlackRowsAtBottom();
    checks.Expect(top == 0 && bottom == 0, what + ": black rows across the frame, " + std::to_string(top) +
                                               " at the top and " + std::to_string(bottom) + " at the bottom");
    const int32_t square = screen.LargestBlackSquare();
    checks.Expect(square < kLargestDarkSquare,
                  what + ": a solid black block in the scene (a black square " + std::to_string(square) + " wide)");
}
