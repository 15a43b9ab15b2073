/*
 * Checks how RenderUI draws the overlays: in layers by priority, lit by one shared light, and in
 * the camera's overlay viewport when it is letterboxed. Overlays and the pass write "draw" and
 * "flush" lines to the draw log, whose order shows where one layer ends and the next begins.
 * Overlays are shown through a list outside the fixture, so each must be hidden before it dies,
 * which its destructor does.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RenderTesting.h"
#include "render/Overlay.h"
#include "render/RenderUI.h"
#include "scene/Camera.h"
#include "scene/Light.h"

namespace {

// Notes its flushes in the draw log.
class NotingUI : public RenderUI {
public:
    // The line is written before the base flush, so items drawn by it appear after "flush" in the
    // log.
    void Flush() override {
        DrawLog().push_back("flush");
        RenderUI::Flush();
    }
};

// Notes its drawing, submits one item when it has a material, and hides
// itself in its draw when asked to.
class NotingOverlay : public Overlay {
public:
    NotingOverlay(const char* label_, int16_t priority_) : Overlay(priority_), label(label_), shape(0x2) {}
    // Takes the overlay off the shown list before its memory goes. This also runs for one that
    // already hid itself while drawing.
    ~NotingOverlay() override { Hide(this); }
    void Draw(Renderer& renderer) override {
        DrawLog().push_back("draw " + label);
        if (material) {
            renderer.Submit(&shape, material, IdentityMatrix, 0);
        }
        if (hideWhenDrawn) {
            Hide(this);
        }
    }
    std::string label;
    TestShape shape;
    Ref<RecordingMaterial> material;
    bool hideWhenDrawn = false;
};

// Notes the viewports it is given.
class ViewportPainter : public RecordingPainter {
public:
    void SetViewport(Viewport* viewport) override { given.push_back(viewport); }
    std::vector<Viewport*> given;
};

class RenderUITest : public ::testing::Test {
protected:
    void SetUp() override {
        DrawLog().clear();
    }
    void TearDown() override {
        overlays.clear();
        CurrentCamera() = nullptr;
        DrawLog().clear();
    }

    // The vector holds pointers, so its growth never moves an overlay: the shown address and the
    // returned pointer stay good until TearDown clears them.
    NotingOverlay* Show(const char* label, int16_t priority) {
        overlays.emplace_back(new NotingOverlay(label, priority));
        Overlay::Show(overlays.back().get());
        return overlays.back().get();
    }

    ViewportPainter painter;
    NotingUI pass;
    std::vector<std::unique_ptr<NotingOverlay>> overlays;
};

}  // namespace

// A flush falls between 0 and 3, between 3 and 7, and after the last layer. None comes before
// "draw a", because the pass starts out at layer 0.
TEST_F(RenderUITest, EachPriorityIsALayerFlushedBeforeTheNext) {
    Show("a", 0);
    Show("b", 0);
    Show("c", 3);
    Show("d", 3);
    Show("e", 7);
    pass.Render(0);
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"draw a", "draw b", "flush", "draw c", "draw d", "flush",
                                                   "draw e", "flush"}));
}

// Priority -1 differs from the starting layer 0, so a flush comes first even though nothing has
// been drawn yet.
TEST_F(RenderUITest, ALoneOverlayBelowZeroFlushesBeforeIt) {
    Show("under", -1);
    pass.Render(0);
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"flush", "draw under", "flush"}));
}

// Hiding changes the list while the pass is walking it; the next overlay must be neither skipped
// nor drawn twice. The leading flush is the step from layer 0 to 1.
TEST_F(RenderUITest, AnOverlayHidingItselfIsDrawnOnceAndThoseAfterItStillDraw) {
    Show("first", 1)->hideWhenDrawn = true;
    Show("second", 1);
    pass.Render(0);
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"flush", "draw first", "draw second", "flush"}));
    DrawLog().clear();
    pass.Render(0);
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"flush", "draw second", "flush"}));
}

TEST_F(RenderUITest, ItemsAreLitByTheOneInterfaceLight) {
    NotingOverlay* overlay = Show("lit", 0);
    overlay->material = new RecordingMaterial("ui", 0);
    pass.Render(0);
    LightSet* lights = RenderUI::InterfaceLights();
    ASSERT_TRUE(lights);
    ASSERT_EQ(lights->lights.Count(), 1);
    const DirectionalLight* light = ObjectCast<DirectionalLight>(lights->lights[0].Get());
    ASSERT_TRUE(light);
    // The tolerance is narrow enough to tell this value from 1/sqrt(3), about 0.577350.
    EXPECT_NEAR(light->Direction.x, -0.577321f, 1e-6f);
    EXPECT_NEAR(light->Direction.z, 0.577321f, 1e-6f);
    EXPECT_EQ(light->Ambient.r, 0.15f);
    EXPECT_EQ(light->Diffuse.g, 0.85f);
    // Every item went into a group keyed by that set, and the group is gone
    // with the frame.
    EXPECT_EQ(DrawLog(), (std::vector<std::string>{"draw lit", "flush", "ui 1: 0"}));
    EXPECT_EQ(overlay->material->groups.size(), 1u);
    EXPECT_EQ(overlay->material->groups[0], static_cast<const Object*>(lights));
    EXPECT_EQ(pass.group, nullptr);
    // A second frame must reuse the same light set, not build another.
    pass.Render(0);
    EXPECT_EQ(RenderUI::InterfaceLights(), lights);
}

TEST_F(RenderUITest, ALetterboxedCameraGivesTheOverlaysItsWholeViewport) {
    Ref<Camera> camera = new Camera();
    CurrentCamera() = camera;
    pass.Render(0);
    // An unletterboxed camera causes no viewport call at all, so the single entry below comes from
    // the second frame.
    EXPECT_TRUE(painter.given.empty());
    camera->current.letterbox = 0.75f;
    pass.Render(0);
    ASSERT_EQ(painter.given.size(), 1u);
    EXPECT_EQ(painter.given[0], &camera->OverlayViewport());
}
