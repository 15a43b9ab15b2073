// Holes built in the course editor from the content module's tiles, as the
// build made it: tiles placed and picked; holes edited, saved, reopened and
// play-tested.
#include "ContentTesting.h"

#include <array>
#include <functional>
#include <sstream>

#include "DrawnParts.h"
#include "game/HoleInfo.h"
#include "game/WobbleCourse.h"
#include "game/editor/WobbleEd.h"
#include "game/objects/Tee.h"
#include "geometry/Sprite.h"
#include "object/Clock.h"
#include "scene/Camera.h"
#include "scene/Container.h"
#include "scene/Viewport.h"
#include "ui/Icon3d.h"

namespace {

// The outlines of what a node draws, its sprites' rectangles among them: a
// sprite faces the eye, upright in view space at its centre's depth.
class TileOutlines : public OutlineRenderer {
public:
    explicit TileOutlines(const Matrix& view_) : view(view_) {}
    void Submit(Shape* shape, Object* material, const Matrix& world, int32_t part) override {
        const Sprite* sprite = ObjectCast<Sprite>(shape);
        if (!sprite) {
            OutlineRenderer::Submit(shape, material, world, part);
            return;
        }
        Matrix toView;
        world.MultiplyAffine(view, toView);
        Matrix fromView;
        toView.Inverse(fromView);
        Vector c;
        toView.Transform(sprite->centre, c);
        const float a = sprite->extents.x * std::sqrt(world.Row(0).LengthSquared());
        const float f = sprite->extents.y * std::sqrt(world.Row(1).LengthSquared());
        // Its corners in the world: lower left, lower right, upper left.
        std::array<Vector, 3> corners;
        const float across[3][2] = {{-a, -f}, {a, -f}, {-a, f}};
        for (int32_t k = 0; k < 3; ++k) {
            fromView.Transform({c.x + across[k][0], c.y + across[k][1], c.z}, corners[k]);
        }
        sprites.push_back(corners);
    }

    const Matrix& view;
    std::vector<std::array<Vector, 3>> sprites;
};

// Points spread over each drawn part, kept a tenth of its size inside its
// edge, in the world: boxes and spheres on the play plane, a sprite in its
// own rectangle.
std::vector<Vector> PointsOver(const TileOutlines& drawn) {
    constexpr int32_t kAcross = 7;
    const auto fraction = [](int32_t i) { return 0.1f + 0.8f * (static_cast<float>(i) + 0.5f) / kAcross; };
    std::vector<Vector> points;
    for (const DrawnOutline& part : drawn.outlines) {
        Vector low = part.corners[0];
        Vector high = part.corners[0];
        for (const Vector& c : part.corners) {
            low = {std::min(low.x, c.x), std::min(low.y, c.y), 0.0f};
            high = {std::max(high.x, c.x), std::max(high.y, c.y), 0.0f};
        }
        low = low - Vector{part.radius, part.radius, 0.0f};
        high = high + Vector{part.radius, part.radius, 0.0f};
        const float margin = 0.1f * std::min(high.x - low.x, high.y - low.y);
        const auto inside = [&](const Vector& p) {
            if (part.corners.size() == 1) {
                return std::sqrt((p - part.corners[0]).LengthSquared()) < part.radius - margin;
            }
            for (size_t k = 0; k < part.corners.size(); ++k) {
                const Vector& a = part.corners[k];
                const Vector& b = part.corners[(k + 1) % part.corners.size()];
                if (DrawnParts::Cross(a, b, p) <= 0.0f || DrawnParts::PointToSegment(p, a, b) < margin) {
                    return false;
                }
            }
            return true;
        };
        for (int32_t i = 0; i < kAcross; ++i) {
            for (int32_t j = 0; j < kAcross; ++j) {
                const Vector p = {low.x + (high.x - low.x) * (i + 0.5f) / kAcross,
                                  low.y + (high.y - low.y) * (j + 0.5f) / kAcross, 0.0f};
                if (inside(p)) {
                    points.push_back(p);
                }
            }
        }
    }
    for (const std::array<Vector, 3>& r : drawn.sprites) {
        for (int32_t i = 0; i < kAcross; ++i) {
            for (int32_t j = 0; j < kAcross; ++j) {
                points.push_back(r[0] + (r[1] - r[0]) * fraction(i) + (r[2] - r[0]) * fraction(j));
            }
        }
    }
    return points;
}

class EditorTiles : public StartUpContentTest {
protected:
    void SetUp() override {
        StartUpContentTest::SetUp();
        RunOnWindow();
        ASSERT_GT(game->courses.Count(), 0);
    }

    WobbleEd& Editor() { return game->CourseEditor(); }

    // A hole made with "New Stunt" in a copy of the first course, a course
    // of the player's own; null when none was made.
    HoleInfo* NewHole() {
        ui->CopyCourse(game->courses[0]);
        WobbleCourse* own = game->course.Get();
        if (!own || own == game->courses[0]) {
            return nullptr;
        }
        ui->NewStunt();
        return own->holes[own->holes.Count() - 1];
    }

    // A tap of one finger through the editor's input, as the touch screen
    // hands it on.
    void Tap(int32_t x, int32_t y) {
        OneFinger finger;
        TouchPoint& touch = finger.point;
        touch.x = touch.startX = x;
        touch.y = touch.startY = y;
        touch.taps = 1;
        touch.pressTime = EngineClock()->realTime;
        InputHandler& input = Editor();
        input.TouchDown(&touch, 0, &finger);
        input.TouchUp(&touch, 0, &finger);
    }

    void Frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) {
            platform->Frame(16);
        }
    }

    // One copy of every tile of the palette placed in the hole, in a row.
    void PlaceEveryTile() {
        WobbleEd& ed = Editor();
        float x = -8.0f;
        for (int32_t i = 0; i < ed.PlainRow().Count(); ++i) {
            Widget* item = ed.PlainRow().At(i);
            if (!ObjectCast<Icon3d>(item)) {
                continue;
            }
            ASSERT_EQ(ed.PlaceTile(item), 1);
            ASSERT_TRUE(ed.draggedNode);
            ed.draggedNode->PlaceLocal(nullptr, {x, 4.0f, 0.0f});
            ed.draggedNode = nullptr;
            x += 2.0f;
        }
    }

    // The lines a step logged that are dumps or errors: every line but the
    // prefixed traces and notes, and every trace of an element that could
    // not be read.
    static std::vector<std::string> Faults(const LogCapture& log) {
        std::vector<std::string> faults;
        for (const std::string& line : log.Lines()) {
            const bool traced = line.rfind("--DBG-- ", 0) == 0 || line.rfind("++LOG++ ", 0) == 0;
            if (!traced || line.find("Unable to resolve") != std::string::npos) {
                faults.push_back(line);
            }
        }
        return faults;
    }

    // The hole opened in the editor with every tile added, saved, played,
    // saved again, reopened from its file and played again: no step logs a
    // dump or an error.
    void ExpectQuietRoundTrip(HoleInfo* record, const char* which) {
        WobbleEd& ed = Editor();
        const auto step = [&](const char* what, const std::function<void()>& act) {
            LogCapture log;
            act();
            EXPECT_EQ(Faults(log), std::vector<std::string>()) << which << ": " << what;
        };
        step("opening", [&] {
            ed.EditHole(record, WidgetAction(), false);
            Frames(5);
        });
        step("placing", [&] {
            PlaceEveryTile();
            Frames(5);
        });
        // Saved first, as a course maker saves before trying the hole: the
        // hole started again for editing has its tiles' animations under way.
        step("saving", [&] {
            EXPECT_TRUE(ed.Save());
            Frames(5);
        });
        const auto playTest = [&] {
            ed.StartPlayTest();
            Frames(30);
            ed.StopPlayTest();
            Frames(5);
        };
        step("play test", playTest);
        step("saving again", [&] {
            EXPECT_TRUE(ed.Save());
            Frames(5);
        });
        step("reopening", [&] {
            ed.EditHole(record, WidgetAction(), false);
            Frames(5);
        });
        step("play test after reopening", playTest);
    }
};

TEST_F(EditorTiles, ATapAnywhereOnAPlacedTileSelectsItAlone) {
    HoleInfo* record = NewHole();
    ASSERT_TRUE(record);
    WobbleEd& ed = Editor();
    ed.EditHole(record, WidgetAction(), false);
    // Each tile alone at the middle of the screen, on the play plane: the
    // launcher, which stands there, is taken out.
    ASSERT_TRUE(game->GetTee());
    game->GetTee()->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    // The editor's camera settles.
    Frames(60);
    Viewport& view = platform->ScreenViewport();
    RayQuery middle;
    view.ScreenToRay(ScreenSize.width / 2, ScreenSize.height / 2, middle);
    const float reach = -middle.origin.z / middle.direction.z;
    ASSERT_GT(reach, 0.0f);
    const Vector at = middle.origin + middle.direction * reach;

    std::ostringstream missed;
    int32_t tiles = 0;
    for (int32_t i = 0; i < ed.PlainRow().Count(); ++i) {
        Widget* item = ed.PlainRow().At(i);
        if (!ObjectCast<Icon3d>(item)) {
            continue;
        }
        ++tiles;
        ASSERT_EQ(ed.PlaceTile(item), 1);
        const Ref<Node> tile = ed.draggedNode;
        ed.draggedNode = nullptr;
        tile->PlaceLocal(nullptr, at);
        Frames(2);
        TileOutlines drawn(CurrentCamera()->view);
        tile->Draw(drawn, tile->WorldMatrix());
        int32_t taps = 0;
        int32_t selected = 0;
        for (const Vector& point : PointsOver(drawn)) {
            int32_t pixel[2];
            view.WorldToScreen(pixel, point);
            if (pixel[0] < 0 || pixel[1] < 0 || pixel[0] >= ScreenSize.width || pixel[1] >= ScreenSize.height ||
                ed.FindWidgetAt(pixel, true, 0)) {
                continue;
            }
            ed.ClearSelection();
            Tap(pixel[0], pixel[1]);
            ++taps;
            selected += ed.Selection().Count() == 1 && ed.Selection()[0] == tile ? 1 : 0;
        }
        if (taps == 0 || selected < taps) {
            missed << " " << Text(tile->GetName()) << " " << selected << "/" << taps;
        }
        ed.ClearSelection();
        tile->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    }
    EXPECT_GT(tiles, 10);
    EXPECT_EQ(missed.str(), "") << "tiles not selected by every tap on them (selected/taps)";
}

TEST_F(EditorTiles, ANewAShippedAndACopiedHoleLogNoDumpNorErrorThroughEditingSavingAndPlayTests) {
    WobbleCourse* shipped = game->courses[0];
    ASSERT_GT(shipped->holes.Count(), 1);
    ExpectQuietRoundTrip(shipped->holes[1], "shipped hole");

    ui->CopyCourse(shipped);
    WobbleCourse* own = game->course.Get();
    ASSERT_TRUE(own);
    ASSERT_NE(own, shipped);
    ui->CopyStunt(own->holes[0]);
    ExpectQuietRoundTrip(own->holes[own->holes.Count() - 1], "copied hole");
    ui->NewStunt();
    ExpectQuietRoundTrip(own->holes[own->holes.Count() - 1], "new hole");
}

}  // namespace
