/*
 * Tests the editor's handles for a hole's rectangular zones: which box and game bounds each one
 * binds, how drags become undo steps, and how zones are toggled on and off. The fixture gives the
 * hole two boxes before opening the editor, and Drag then feeds touches straight to a zone's
 * handles. Checks reduce both a box and the game's bounds to a centre and half extents, so the
 * same expected shape serves for either.
 */
#include "../../LogCapture.h"
#include "EditorOverlayTesting.h"
#include "game/ZoneBounds.h"
#include "geometry/Box.h"
#include "geometry/Sphere.h"
#include "ui/ScreenView.h"

namespace {

// Pixel (x, y) sees the world point (x, y) / 10 on the plane z = 0, and
// back.
class ZoneView : public PickView {
public:
    void ScreenToRay(int32_t x, int32_t y, RayQuery& query) override {
        query.origin = {static_cast<float>(x) / 10.0f, static_cast<float>(y) / 10.0f, 10.0f};
        query.direction = {0.0f, 0.0f, -1.0f};
    }
    // No cast hits, so a touch here can only work through the handles and never through a picked
    // node.
    bool RayCast(RayQuery&) override { return false; }
    void WorldToScreen(int32_t pixel[2], const Vector& point) const override {
        pixel[0] = static_cast<int32_t>(point.x * 10.0f);
        pixel[1] = static_cast<int32_t>(point.y * 10.0f);
    }
};

Ref<Box> MakeBox(const Vector& centre, const Vector& half) {
    Ref<Box> box = new Box();
    box->centre = centre;
    box->half = half;
    return box;
}

struct Shape2d {
    float cx, cy, hx, hy;
};

Shape2d Of(const Box& box) {
    return {box.centre.x, box.centre.y, box.half.x, box.half.y};
}

Shape2d Of(const ZoneBounds& bounds) {
    // Top is the larger y. Edges of left -4, right 6, bottom -2 and top 4 give the centre (1, 1)
    // and half extents (5, 3).
    return {(bounds.left + bounds.right) / 2.0f, (bounds.top + bounds.bottom) / 2.0f,
            (bounds.right - bounds.left) / 2.0f, (bounds.top - bounds.bottom) / 2.0f};
}

void ExpectShape(const Shape2d& got, const Shape2d& want, const char* what) {
    EXPECT_FLOAT_EQ(got.cx, want.cx) << what;
    EXPECT_FLOAT_EQ(got.cy, want.cy) << what;
    EXPECT_FLOAT_EQ(got.hx, want.hx) << what;
    EXPECT_FLOAT_EQ(got.hy, want.hy) << what;
}

// Steps of the undo list.
int32_t UndoSteps(WobbleEd& editor) {
    int32_t steps = 0;
    for (const Undoable* r = editor.Undos().UndoHead(); r; r = r->next) {
        // A step may be a group of several edits, so only the edit that opens a group is counted.
        steps += r->Has(Undoable::kFirstInGroup) ? 1 : 0;
    }
    return steps;
}

}  // namespace

// A hole with a Volume (centre (0, 0), half extents (20, 10, 1)) and a
// PlayZone (centre (0, 0), half extents (4, 2, 1)), the editor open on it.
class HoleZonesTest : public EditorOverlayTest {
protected:
    void SetUp() override {
        EditorOverlayTest::SetUp();
        // Replaces the flat view the base has just set; the base's TearDown clears the pointer
        // whichever view it holds.
        ScreenView() = &zoneView;
        // The zones go in before Open, as showing the editor is what binds the handles to them.
        // The temporary reference lives to the end of the statement, by which time the hole has
        // its own.
        hole->Volume = MakeBox({0.0f, 0.0f, 0.0f}, {20.0f, 10.0f, 1.0f}).Get();
        hole->PlayZone = MakeBox({0.0f, 0.0f, 0.0f}, {4.0f, 2.0f, 1.0f}).Get();
        Open();
    }

    // A drag of the zone's handles from pixel to pixel through the points
    // between, the finger lifted at the end.
    void Drag(int32_t zone, std::vector<std::pair<int32_t, int32_t>> path) {
        PlayAreaManip& handles = ed->ZoneHandles(zone);
        TouchPoint touch;
        // The first point must lie on a handle, or the touch is refused. The touch itself stays at
        // its start, each later position being passed to TouchMove separately.
        touch.x = touch.startX = path[0].first;
        touch.y = touch.startY = path[0].second;
        // A failed assertion leaves only this helper; the calling test runs on.
        ASSERT_TRUE(handles.TouchDown(&touch, 0, nullptr));
        for (size_t i = 1; i < path.size(); ++i) {
            const int32_t point[2] = {path[i].first, path[i].second};
            handles.TouchMove(&touch, point, 0, nullptr);
        }
        handles.TouchUp(&touch, 0, nullptr);
    }

    // The cast is unchecked, so this may be called only while the PlayZone is set and is a box.
    Box& PlayBox() { return *static_cast<Box*>(hole->PlayZone.Get()); }

    ZoneView zoneView;
};

TEST_F(HoleZonesTest, ShowingBindsEachZoneThatIsABox) {
    hole->Thumbnail = new Sphere(1.0f, false);
    // The handles were bound when SetUp opened the editor, so it is hidden and shown again to take
    // in the new Thumbnail.
    ed->HideEditor();
    ed->ShowEditor(false);
    // In the order of the zone numbers. The Thumbnail is a sphere and the AimZone is unset, so
    // neither has a box, yet all four are bound to their bounds.
    const Box* boxes[WobbleEd::kZoneCount] = {static_cast<Box*>(hole->Volume.Get()), nullptr, nullptr, &PlayBox()};
    const ZoneBounds* bounds[WobbleEd::kZoneCount] = {&game->volumeZone, &game->thumbnailZone, &game->aimZone,
                                                      &game->playZone};
    for (int32_t zone = 0; zone < WobbleEd::kZoneCount; ++zone) {
        EXPECT_EQ(ed->ZoneHandles(zone).GetBox(), boxes[zone]) << zone;
        EXPECT_EQ(ed->ZoneHandles(zone).Bounds(), bounds[zone]) << zone;
        EXPECT_EQ(ed->ZoneHandles(zone).Handle(), Box2dManip::kNoHandle) << zone;
    }
    // The sphere's handles take no touch.
    TouchPoint touch;
    EXPECT_FALSE(ed->ZoneHandles(WobbleEd::kThumbnail).TouchDown(&touch, 0, nullptr));
}

TEST_F(HoleZonesTest, ADragThereAndBackIsOneStepThatChangesNothing) {
    // Set by hand, so that finding it false afterwards proves the drag cleared it.
    hole->facade.OutlineBuilt = true;
    // The right edge's handle at (4, 0) out to 6 and back.
    Drag(WobbleEd::kPlayZone, {{40, 0}, {60, 0}, {40, 0}});
    EXPECT_EQ(UndoSteps(*ed), 1);
    // No edit is left open once the finger is lifted, so a later drag starts a step of its own.
    EXPECT_EQ(ed->ZoneHandles(WobbleEd::kPlayZone).OpenEdit(), nullptr);
    EXPECT_FALSE(hole->facade.OutlineBuilt);
    ExpectShape(Of(PlayBox()), {0.0f, 0.0f, 4.0f, 2.0f}, "after the drag");
    ASSERT_TRUE(ed->Undo());
    ExpectShape(Of(PlayBox()), {0.0f, 0.0f, 4.0f, 2.0f}, "undone");
}

TEST_F(HoleZonesTest, TwoDragsAreTwoStepsTheBoundsFollowing) {
    Drag(WobbleEd::kPlayZone, {{40, 0}, {50, 0}, {60, 0}});  // right edge to 6
    Drag(WobbleEd::kPlayZone, {{0, 20}, {0, 40}});           // top edge to 4
    EXPECT_EQ(UndoSteps(*ed), 2);
    const Shape2d first = {0.0f, 0.0f, 4.0f, 2.0f};
    // The opposite edge stays put: with left at -4 and right moved from 4 to 6, the centre is (-4
    // + 6) / 2 = 1 and the half width (6 + 4) / 2 = 5.
    const Shape2d second = {1.0f, 0.0f, 5.0f, 2.0f};
    // Likewise bottom stays at -2 while top goes from 2 to 4, giving centre 1 and half height 3.
    const Shape2d third = {1.0f, 1.0f, 5.0f, 3.0f};
    struct Step {
        bool undo;
        Shape2d shape;
        const char* what;
    };
    // Each entry is one undo or redo with the shape expected after it, run in order from the third
    // shape back to the first and forward again.
    const Step steps[] = {
        {true, second, "one undone"}, {true, first, "both undone"}, {false, second, "one redone"},
        {false, third, "both redone"},
    };
    ExpectShape(Of(PlayBox()), third, "dragged");
    ExpectShape(Of(game->playZone), third, "dragged bounds");
    for (const Step& step : steps) {
        ASSERT_TRUE(step.undo ? ed->Undo() : ed->Redo()) << step.what;
        ExpectShape(Of(PlayBox()), step.shape, step.what);
        ExpectShape(Of(game->playZone), step.shape, step.what);
    }
}

TEST_F(HoleZonesTest, TogglingAddsHalfTheVolumeAtItsCentreAndRemoves) {
    // Off the origin, so that a zone added at (0, 0) would not pass for one at the Volume's
    // centre.
    hole->Volume = MakeBox({3.0f, 4.0f, 0.0f}, {10.0f, 5.0f, 1.0f}).Get();
    hole->PlayZone = nullptr;
    ed->TogglePlayZone();
    const Box* added = ObjectCast<Box>(hole->PlayZone.Get());
    ASSERT_TRUE(added);
    // The new zone must be a box of its own; sharing the Volume's would make a drag of one resize
    // both.
    EXPECT_NE(static_cast<const Shape*>(added), hole->Volume.Get());
    EXPECT_EQ(added->centre.x, 3.0f);
    EXPECT_EQ(added->centre.y, 4.0f);
    EXPECT_EQ(added->half.x, 5.0f);
    EXPECT_EQ(added->half.y, 2.5f);
    EXPECT_EQ(added->half.z, 0.5f);
    EXPECT_EQ(ed->ZoneHandles(WobbleEd::kPlayZone).GetBox(), added);
    EXPECT_EQ(ed->ZoneHandles(WobbleEd::kPlayZone).Bounds(), &game->playZone);
    // Toggling records no undo step.
    EXPECT_EQ(UndoSteps(*ed), 0);

    // Makes the bounds valid, so that the check after the removal can tell whether they were
    // touched.
    game->playZone.Set(added);
    ed->TogglePlayZone();
    EXPECT_FALSE(hole->PlayZone);
    EXPECT_EQ(ed->ZoneHandles(WobbleEd::kPlayZone).GetBox(), nullptr);
    EXPECT_EQ(ed->ZoneHandles(WobbleEd::kPlayZone).Bounds(), nullptr);
    // The game's bounds wait for the hole's next start.
    EXPECT_EQ(game->playZone.valid, 1);

    // Each toggle reaches its own zone; the Volume stays.
    ed->ToggleThumbnailZone();
    ed->ToggleAimZone();
    EXPECT_TRUE(ObjectCast<Box>(hole->Thumbnail.Get()));
    EXPECT_TRUE(ObjectCast<Box>(hole->AimZone.Get()));
    EXPECT_TRUE(hole->Volume);
}

TEST_F(HoleZonesTest, NoZoneIsAddedWithoutAVolumeBox) {
    struct Case {
        void (WobbleEd::*toggle)();
        Ref<Shape> Hole::*zone;
        const char* logged;
    };
    const Case cases[] = {
        {&WobbleEd::ToggleThumbnailZone, &Hole::Thumbnail,
         "**ERR** WobbleEd::ToggleThumbnailZone needs a Volume box"},
        {&WobbleEd::ToggleAimZone, &Hole::AimZone, "**ERR** WobbleEd::ToggleAimZone needs a Volume box"},
        {&WobbleEd::TogglePlayZone, &Hole::PlayZone, "**ERR** WobbleEd::TogglePlayZone needs a Volume box"},
    };
    // Both ways of lacking a box: no Volume at all, and one of another shape.
    for (Shape* volume : {static_cast<Shape*>(nullptr), static_cast<Shape*>(new Sphere(1.0f, false))}) {
        // Keeps the sphere alive for the whole pass, whatever the hole does with its own
        // reference.
        const Ref<Shape> held = volume;
        hole->Volume = volume;
        // With a PlayZone present the toggle would remove it and never look at the Volume.
        hole->PlayZone = nullptr;
        for (const Case& c : cases) {
            // A fresh capture for each case, so the count of one belongs to this toggle alone.
            LogCapture log;
            ((*ed).*(c.toggle))();
            EXPECT_FALSE((*hole).*(c.zone)) << c.logged;
            EXPECT_EQ(log.Count(c.logged), 1) << c.logged;
        }
    }
}

TEST_F(HoleZonesTest, UndoingADragOfARemovedZoneLeavesTheBoundsAlone) {
    Drag(WobbleEd::kPlayZone, {{40, 0}, {60, 0}});
    // Keeps the box within reach once the hole has dropped it.
    const Ref<Shape> removed = hole->PlayZone;
    ed->TogglePlayZone();
    ASSERT_FALSE(hole->PlayZone);
    // The bounds still show the dragged shape, centre (1, 0) and half extents (5, 2). Undo returns
    // the box to (4, 2) but must not write these, since the box is no longer the hole's zone.
    const Shape2d kept = Of(game->playZone);
    ASSERT_TRUE(ed->Undo());
    ExpectShape(Of(*static_cast<Box*>(removed.Get())), {0.0f, 0.0f, 4.0f, 2.0f}, "removed box undone");
    ExpectShape(Of(game->playZone), kept, "bounds");
    // The history alone holds the box now, and lets it go.
    ed->WorldUnloaded();
    // The one reference left is the test's own.
    EXPECT_EQ(removed->GetRefCount(), 1);
}
