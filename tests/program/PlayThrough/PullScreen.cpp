#include "PullScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Checks.h"
#include "ProgramRun.h"
#include "Screens.h"
#include "game/Tumblequince.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"

namespace {

// Passes at full pull before the look.
constexpr int32_t kHeldPasses = 2;
// The arm points away from the pull, half a turn from the aim.
constexpr int32_t kHalfTurn = 32767;
// Pixels this near one another are one piece: the edges' rounding, and the
// boxes' depth seen in perspective.
constexpr int32_t kReach = 3;
// Fewer pixels than this of the character or of the launcher: it is not in
// view, and the look says nothing.
constexpr int32_t kLeastPixels = 20;

struct Pixel {
    int32_t x;
    int32_t y;
};

// The marked pixels gathered into pieces, those within kReach of one
// another in one piece.
std::vector<std::vector<Pixel>> Pieces(std::vector<uint8_t>& marked, int32_t width, int32_t height) {
    std::vector<std::vector<Pixel>> pieces;
    for (int32_t start = 0; start < width * height; ++start) {
        if (!marked[start]) {
            continue;
        }
        marked[start] = 0;
        std::vector<Pixel> piece = {{start % width, start / width}};
        for (size_t next = 0; next < piece.size(); ++next) {
            const Pixel at = piece[next];
            for (int32_t y = std::max(at.y - kReach, 0); y <= std::min(at.y + kReach, height - 1); ++y) {
                for (int32_t x = std::max(at.x - kReach, 0); x <= std::min(at.x + kReach, width - 1); ++x) {
                    if (marked[y * width + x]) {
                        marked[y * width + x] = 0;
                        piece.push_back({x, y});
                    }
                }
            }
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

float Nearest(const std::vector<Pixel>& one, const std::vector<Pixel>& other) {
    int32_t nearest = std::numeric_limits<int32_t>::max();
    for (const Pixel& a : one) {
        for (const Pixel& b : other) {
            nearest = std::min(nearest, (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y));
        }
    }
    return std::sqrt(static_cast<float>(nearest));
}

}  // namespace

PullScreen::PullScreen(ProgramRun& run, Checks& checks)
    : ScreenWatch(run, checks, kHeldPasses, "FirstFlight6: the shot was never pulled fully with the arm turned to it") {}

bool PullScreen::Holds() {
    const Tumblequince& game = run.Game();
    const Tee* tee = game.GetTee();
    return tee && tee->State() == Tee::kLoaded && tee->stretch >= game.maxPower &&
           tee->Arm().armAngle == static_cast<Angle>(tee->aimAngle + kHalfTurn);
}

void PullScreen::Look() {
    Tee* tee = run.Game().GetTee();
    WobbleTot* character = tee->Character();
    Screen with;
    if (!character || !TakeScreen(run, checks, "hole-1-6-full-pull", with, 0)) {
        return;
    }
    // The same frame drawn again without the character, and without the
    // launcher's parts too (the character sits on one of its bones).
    Screen bare;
    GrabWithout(run, *character, bare);
    std::vector<Component*> parts;
    for (int32_t i = 0; i < tee->ComponentCount(); ++i) {
        parts.push_back(tee->GetComponentAt(i));
    }
    Screen empty;
    GrabWithout(run, parts, empty);
    if (bare.width != with.width || empty.width != with.width) {
        checks.Expect(false, "FirstFlight6: the frame at full pull could not be drawn again");
        return;
    }
    std::vector<uint8_t> marked(static_cast<size_t>(with.width) * with.height, 0);
    int32_t characters = 0;
    int32_t launchers = 0;
    for (int32_t y = 0; y < with.height; ++y) {
        for (int32_t x = 0; x < with.width; ++x) {
            const bool character = with.Differs(bare, x, y);
            const bool launcher = bare.Differs(empty, x, y);
            characters += character ? 1 : 0;
            launchers += launcher ? 1 : 0;
            marked[static_cast<size_t>(y) * with.width + x] = character || launcher ? 1 : 0;
        }
    }
    std::vector<std::vector<Pixel>> pieces = Pieces(marked, with.width, with.height);
    std::sort(pieces.begin(), pieces.end(),
              [](const std::vector<Pixel>& a, const std::vector<Pixel>& b) { return a.size() > b.size(); });
    float farthest = 0.0f;
    for (size_t i = 1; i < pieces.size(); ++i) {
        farthest = std::max(farthest, Nearest(pieces[i], pieces[0]));
    }
    std::printf("play-through: the launcher at full pull: %d pixels of the character, %d of the launcher, in %zu "
                "pieces (the farthest %.1f pixels from the largest)\n",
                characters, launchers, pieces.size(), static_cast<double>(farthest));
    checks.Expect(characters >= kLeastPixels && launchers >= kLeastPixels,
                  "FirstFlight6: at full pull the character or the launcher does not show (" +
                      std::to_string(characters) + " and " + std::to_string(launchers) + " pixels)");
    checks.Expect(pieces.size() == 1, "FirstFlight6: at full pull the character and the launcher show in " +
                                          std::to_string(pieces.size()) + " pieces, one " +
                                          std::to_string(static_cast<int32_t>(farthest)) + " pixels apart");
}
