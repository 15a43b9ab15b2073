/*
 * Checks the order in which a WidgetRenderer replays what was queued, and the hit area, turning
 * and properties of an Icon3d. Queuing draws nothing; a flush calls the queued widgets back, and
 * they write into a journal shared with the fonts, so that one list of strings shows the whole
 * order. The renderer tests declare the journal first, because fonts and widgets keep a pointer or
 * reference to it. The icon tests look at the calls noted by a painter and at values read back
 * from the icon.
 */
#include "ui/WidgetRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetTesting.h"
#include "core/CosineTable.h"
#include "object/Property.h"
#include "scene/Node.h"
#include "ui/Icon3d.h"

namespace {

// Notes in a journal every texture and font it is asked about.
class JournalWidget : public Widget {
public:
    JournalWidget(const char* name_, std::vector<std::string>& journal_) : label(name_), journal(journal_) {}
    void DrawImages(Texture* texture) override {
        journal.push_back(label + " image " + std::to_string(texture == first ? 1 : 2));
    }
    void DrawText(Font* font) override { journal.push_back(label + " text " + font->GetName().Text()); }

    std::string label;
    std::vector<std::string>& journal;
    // Compared by address only: any other texture is noted as 2, so a test sets this before the
    // flush when the number matters.
    Texture* first = nullptr;
};

}  // namespace

// The flush asks every image widget about every texture, whatever it was queued with: two textures
// times four entries give eight lines, and A, queued only under t1, is asked about t2 as well.
// Repeated entries are not merged, so A comes twice per texture.
TEST(WidgetRenderer, QueuesEachTextureOnceAndEveryWidgetEachTime) {
    std::vector<std::string> journal;
    Ref<Texture> t1 = new Texture();
    Ref<Texture> t2 = new Texture();
    Ref<JournalWidget> a = new JournalWidget("A", journal);
    Ref<JournalWidget> b = new JournalWidget("B", journal);
    a->first = b->first = t1.Get();
    WidgetRenderer renderer;
    renderer.QueueImage(t1.Get(), a.Get());
    renderer.QueueImage(t1.Get(), b.Get());
    renderer.QueueImage(t1.Get(), a.Get());
    EXPECT_EQ(1, renderer.TextureCount());
    EXPECT_EQ(3, renderer.ImageWidgetCount());
    renderer.QueueImage(t2.Get(), b.Get());
    renderer.Flush();
    EXPECT_EQ((std::vector<std::string>{"A image 1", "B image 1", "A image 1", "B image 1", "A image 2", "B image 2",
                                        "A image 2", "B image 2"}),
              journal);
    EXPECT_EQ(0, renderer.TextureCount());
    EXPECT_EQ(0, renderer.ImageWidgetCount());
    journal.clear();
    // A second flush must draw nothing, which shows that the entries themselves are gone and not
    // only the counts.
    renderer.Flush();
    EXPECT_TRUE(journal.empty());
}

// Images and text have separate widget lists, so B, queued for text alone, is not asked about the
// texture. Each font is offered to both text widgets in the order they were queued and is flushed
// before the next font starts.
TEST(WidgetRenderer, DrawsImagesFirstThenTheLastQueuedFontFirst) {
    std::vector<std::string> journal;
    NotingFont fa("FA", &journal);
    NotingFont fb("FB", &journal);
    Ref<Texture> texture = new Texture();
    Ref<JournalWidget> a = new JournalWidget("A", journal);
    Ref<JournalWidget> b = new JournalWidget("B", journal);
    a->first = texture.Get();
    WidgetRenderer renderer;
    renderer.QueueText(&fa, a.Get());
    renderer.QueueText(&fb, b.Get());
    renderer.QueueImage(texture.Get(), a.Get());
    renderer.Flush();
    EXPECT_EQ((std::vector<std::string>{"A image 1", "A text FB", "B text FB", "FB:flush", "A text FA", "B text FA",
                                        "FA:flush"}),
              journal);
    EXPECT_EQ(0, renderer.FontCount());
    EXPECT_EQ(0, renderer.TextWidgetCount());
}

// Unlike the image list, the text list holds a widget once: with two entries A would be noted
// twice before each font's flush.
TEST(WidgetRenderer, AWidgetQueuedUnderTwoFontsIsAskedOncePerFont) {
    std::vector<std::string> journal;
    NotingFont fa("FA", &journal);
    NotingFont fb("FB", &journal);
    Ref<JournalWidget> a = new JournalWidget("A", journal);
    WidgetRenderer renderer;
    renderer.QueueText(&fa, a.Get());
    renderer.QueueText(&fb, a.Get());
    renderer.Flush();
    EXPECT_EQ((std::vector<std::string>{"A text FB", "FB:flush", "A text FA", "FA:flush"}), journal);
}

TEST(WidgetRenderer, AWidgetDestroyedWhileQueuedLeavesTheQueues) {
    std::vector<std::string> journal;
    NotingFont font("F", &journal);
    Ref<Texture> texture = new Texture();
    Ref<JournalWidget> a = new JournalWidget("A", journal);
    Ref<JournalWidget> b = new JournalWidget("B", journal);
    a->first = b->first = texture.Get();
    WidgetRenderer renderer;
    renderer.QueueImage(texture.Get(), a.Get());
    renderer.QueueImage(texture.Get(), b.Get());
    renderer.QueueText(&font, a.Get());
    // Drops the only reference, so the widget is destroyed here; the queues hold none that would
    // keep it alive. Its entries leave both lists but the font stays queued, and is flushed
    // although no widget is left to ask.
    a = nullptr;
    renderer.Flush();
    EXPECT_EQ((std::vector<std::string>{"B image 1", "F:flush"}), journal);
}

// The square is centred on the position: a size of 64 reaches 32 to each side of 100, so 68 to 131
// are inside and 132 is the first pixel outside.
TEST(Icon3d, HitsItsSquareHalfOpen) {
    WidgetAction none;
    Ref<Icon3d> icon = new Icon3d(nullptr, none, 64);
    const int32_t at[2] = {100, 100};
    icon->SetPosition(at);
    const int32_t corner[2] = {68, 68};
    const int32_t far[2] = {131, 131};
    const int32_t beyond[2] = {132, 100};
    EXPECT_TRUE(icon->HitTest(corner, 0));
    EXPECT_TRUE(icon->HitTest(far, 0));
    EXPECT_FALSE(icon->HitTest(beyond, 0));
}

TEST(Icon3d, EasesItsSecondAngleBackAndClearsDepthUnderItsSquare) {
    RecordingPainter painter(1024, 600);
    Ref<Node> node = new Node();
    WidgetAction none;
    Ref<Icon3d> icon = new Icon3d(node.Get(), none, 64);
    const int32_t at[2] = {100, 100};
    icon->SetPosition(at);
    // The first angle is passed back unchanged, so that only the second is away from rest.
    icon->SetOrientation(icon->Orientation()[0], 20000, 0);
    WidgetRenderer renderer;
    icon->Draw(&renderer);
    EXPECT_EQ(21003, icon->Orientation()[1]);
    ASSERT_EQ(1u, painter.calls.size());
    EXPECT_EQ("ClearDepthStencilRect", painter.calls[0].operation);
    // These are edges, not a width and height: 100 - 32 = 68 and 100 + 32 = 132.
    EXPECT_EQ((std::vector<float>{68, 68, 132, 132}), painter.calls[0].values);
    int32_t previous = 0;
    // Runs until a draw leaves the angle as it was; the limit of 200 ends the loop should it never
    // settle. The angle is a whole number and comes to a stop 9 short of the resting turn, so
    // equality with kRestingTurn is not expected.
    for (int32_t frame = 0; frame < 200 && previous != icon->Orientation()[1]; ++frame) {
        previous = icon->Orientation()[1];
        icon->Draw(&renderer);
    }
    EXPECT_EQ(Icon3d::kRestingTurn - 9, icon->Orientation()[1]);
    // Flushed before the calls are cleared, so that nothing still queued by the draws above can be
    // counted against the icon without a node.
    renderer.Flush();
    // Without a node nothing happens.
    painter.calls.clear();
    Ref<Icon3d> empty = new Icon3d(nullptr, none, 64);
    empty->Draw(&renderer);
    EXPECT_TRUE(painter.calls.empty());
}

TEST(Icon3d, SizeIsAFractionOfTheScreenWidthAndLeavesTheHitArea) {
    RecordingPainter painter(1024, 600);
    Ref<Node> node = new Node();
    WidgetAction none;
    Ref<Icon3d> icon = new Icon3d(node.Get(), none, 64);
    const Property size = Property::ForObject(icon.Get()).Find(String::Wrap("Size"));
    size.SetReal(0.1f);
    // The property is the full width as a fraction of the screen's: 0.1 * 1024 = 102.4, of which
    // half is 51.2.
    EXPECT_FLOAT_EQ(51.2f, icon->HalfSize());
    EXPECT_FLOAT_EQ(0.1f, size.GetReal());
    EXPECT_EQ(64, icon->Width());
    const int32_t at[2] = {200, 200};
    icon->SetPosition(at);
    WidgetRenderer renderer;
    icon->Draw(&renderer);
    renderer.Flush();
    ASSERT_FALSE(painter.calls.empty());
    // 200 - 51.2 = 148.8 and 200 + 51.2 = 251.2 arrive as the whole pixels 149 and 251.
    EXPECT_EQ((std::vector<float>{149, 149, 251, 251}), painter.calls[0].values);
}

TEST(Icon3d, OrientationPropertyRoundTrips) {
    InitCosineTable();
    Ref<Icon3d> icon = new Icon3d();
    const Property orientation = Property::ForObject(icon.Get()).Find(String::Wrap("Orientation"));
    icon->SetOrientation(4096, 0, 0);
    const Quaternion q = orientation.GetQuaternion();
    // Zeroed so that the angles checked below can only come from the stored quaternion.
    icon->SetOrientation(0, 0, 0);
    orientation.Store(&q, sizeof(q));
    // The way through a quaternion and back is not exact, so two units either way are allowed.
    EXPECT_NEAR(4096, icon->Orientation()[0], 2);
    EXPECT_NEAR(0, icon->Orientation()[1], 2);
    EXPECT_NEAR(0, icon->Orientation()[2], 2);
}
