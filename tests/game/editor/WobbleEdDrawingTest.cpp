/*
 * Tests what the editor draws in a frame: selection outlines, the tint outside the Volume, the
 * undo and redo buttons, the menu's logo and its notice. Outlines and flushes are read from the
 * fixture's shared list, the rest from the draw calls the headless platform records. Those calls
 * pile up, so tests clear them before the frame they look at.
 */
#include "EditorOverlayTesting.h"
#include "game/Tumblequince.h"
#include "game/interface/IconAtlas.h"

namespace {

// The recorded image calls of the texture.
int32_t ImagesOf(const std::vector<const HeadlessSystem::DrawCall*>& images, const Texture* texture) {
    int32_t count = 0;
    for (const HeadlessSystem::DrawCall* call : images) {
        count += call->subject == texture ? 1 : 0;
    }
    return count;
}

}  // namespace

class WobbleEdDrawingTest : public EditorOverlayTest {
protected:
    void Draw() {
        // Writes to the same list as the outline probes, so flushes appear in their place among
        // the outlines.
        FlushProbe renderer(heard);
        ed->Draw(renderer);
    }
};

TEST_F(WobbleEdDrawingTest, TheSelectionIsOutlinedWithTheHoveredNodeLast) {
    Node* a = AddNode("A");
    Node* b = AddNode("B");
    Node* c = AddNode("C");
    // Has no parent and so is not in the hole: it can be selected, but no outline of it is
    // expected.
    Ref<Node> loose = new Node();
    loose->AddComponent(new OutlineProbe(heard, "Loose"), true);
    for (Node* node : {a, b, loose.Get(), c}) {
        ed->Select(node, Editor::kAdd);
    }

    // Without a material nothing is outlined.
    Draw();
    EXPECT_TRUE(heard.empty());

    ed->highlight = new SilouetteShader();
    Draw();
    // Outlines come in the reverse of the order of selection, A, B, C, and share one flush.
    EXPECT_EQ(heard, (std::vector<std::string>{"C ffffffff", "B ffffffff", "A ffffffff", "Flush"}));

    heard.clear();
    ed->SetCurrentNode(b);
    Draw();
    // The hovered node leaves the common pass and is drawn after its flush, in its own colour and
    // with a second flush, so its outline lies over the others.
    EXPECT_EQ(heard, (std::vector<std::string>{"C ffffffff", "A ffffffff", "Flush", "B ffffff66", "Flush"}));
}

TEST_F(WobbleEdDrawingTest, TheScreenOutsideTheVolumeIsTinted) {
    game->volumeZone.valid = 1;
    // Two units wide and high, which the flat view maps to pixels -10 to 10, so nearly all of the
    // 1024 x 768 screen is outside.
    game->volumeZone.left = -1.0f;
    game->volumeZone.right = 1.0f;
    game->volumeZone.bottom = -1.0f;
    game->volumeZone.top = 1.0f;
    platform->ClearDrawCalls();
    Draw();
    // The fills take the colour as 0xRRGGBBAA.
    const auto fills = Calls("FillGradientRect");
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(fills.empty());
    for (const HeadlessSystem::DrawCall* fill : fills) {
        EXPECT_EQ(fill->words[0], 0xff006644u);
    }
}

TEST_F(WobbleEdDrawingTest, UndoAndRedoShowWhetherThereAreStepsToTake) {
    Open();
    const TextWidget<Icon>* undo = ed->UndoButton();
    const TextWidget<Icon>* redo = ed->RedoButton();
    Draw();
    EXPECT_EQ(undo->GetColour(), 0x88ffffffu);
    // A negative index means the container does not hold the button: redo is taken out when it has
    // no step, while undo stays and changes colour.
    EXPECT_LT(ed->IndexOf(redo), 0);
    EXPECT_GE(ed->IndexOf(undo), 0);

    // Two edits, so that after one undo there is a step left in each direction.
    ed->Undos().Add(new NoEdit());
    ed->Undos().Add(new NoEdit());
    Draw();
    EXPECT_EQ(undo->GetColour(), 0xffffffffu);
    EXPECT_LT(ed->IndexOf(redo), 0);

    ed->Undo();
    Draw();
    EXPECT_EQ(redo->GetColour(), 0xffffffffu);
    EXPECT_GE(ed->IndexOf(redo), 0);
    EXPECT_EQ(undo->GetColour(), 0xffffffffu);

    // A new edit deletes the redo steps: the button goes at the next frame.
    ed->Undos().Add(new NoEdit());
    Draw();
    EXPECT_LT(ed->IndexOf(redo), 0);
}

TEST_F(WobbleEdDrawingTest, TheMenuShowsTheLogoInsteadOfTheHistory) {
    Open();
    ed->SetMode(WobbleEd::kMenu);
    // A marker colour: a frame that updated the history buttons would overwrite it.
    ed->UndoButton()->SetColour(0x12345678u);
    platform->ClearDrawCalls();
    Draw();
    EXPECT_EQ(ed->UndoButton()->GetColour(), 0x12345678u);
    const Icon& logo = IconAtlas::Get(IconAtlas::kLogo);
    // The middle of the screen, 1024 / 2 and 768 / 2.
    EXPECT_EQ(logo.X(), 512);
    EXPECT_EQ(logo.Y(), 384);
    EXPECT_GE(ImagesOf(Calls("DrawImage"), texture.Get()), 1);
}

// What a command could not do stands above the menu's buttons, its sentence
// drawn over the dialogs' backdrop, until the next command.
TEST_F(WobbleEdDrawingTest, TheMenuShowsANoticeAboveItsButtons) {
    Open();
    ed->SetMode(WobbleEd::kMenu);
    ed->ShowNotice(String::Wrap("Not saved: the game's folder cannot be written"));
    // Draws one frame and joins its texts with a bar between them. The sentence may be drawn in
    // several pieces, so the checks look for short parts from its start and its end.
    const auto drawnText = [&] {
        platform->ClearDrawCalls();
        Draw();
        std::string drawn;
        for (const HeadlessSystem::DrawCall* call : Calls("DrawText")) {
            drawn += std::string(call->text) + "|";
        }
        return drawn;
    };
    const std::string drawn = drawnText();
    EXPECT_NE(drawn.find("Not saved:"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("written"), std::string::npos) << drawn;
    // The backdrop's nine parts and the logo.
    EXPECT_GE(ImagesOf(Calls("DrawImage"), texture.Get()), 10);
    // The notice is the container's last widget, centred across the screen and a quarter of the
    // way down, 768 / 4 = 192.
    const Widget* box = ed->At(ed->Count() - 1);
    EXPECT_EQ(box->X() + box->Width() / 2, 512);
    EXPECT_EQ(box->Y() + box->Height() / 2, 192);

    WidgetAction view;
    view.target = ed.Get();
    view.id = WobbleEd::kViewToggle;
    // Sent as a button would send it, since handling a command is what takes the notice away.
    ed->HandleAction(&view);
    EXPECT_EQ(drawnText().find("Not saved"), std::string::npos);
}

TEST_F(WobbleEdDrawingTest, AnEmptyContainerDrawsNoWidgets) {
    Open();
    ed->SetMode(5);
    ed->UndoButton()->SetColour(0x12345678u);
    platform->ClearDrawCalls();
    Draw();
    EXPECT_EQ(ed->UndoButton()->GetColour(), 0x12345678u);
    EXPECT_TRUE(Calls("DrawImage").empty());

    // Going back to a mode with widgets shows that the empty frame came from the mode.
    ed->SetMode(WobbleEd::kEditing);
    Draw();
    EXPECT_FALSE(Calls("DrawImage").empty());
}
