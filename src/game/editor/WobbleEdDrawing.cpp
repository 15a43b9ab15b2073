/*
 * Draws the editor's layers in order: first the outlines of the selected nodes, then the game's
 * volume zone, and last the widgets. ShowHistoryState runs ahead of the widget pass because it
 * adds or removes the redo button in the container about to be drawn.
 */
#include "core/ScreenSize.h"
#include "game/Tumblequince.h"
#include "game/editor/WobbleEd.h"
#include "render/RenderPass.h"
#include "scene/Node.h"
#include "ui/WidgetRenderer.h"

void WobbleEd::Draw(Renderer& renderer) {
    DrawSelection(renderer);
    if (game) {
        game->volumeZone.DrawOutside(kOutsideVolume, 0);
    }
    if (Count() == 0) {
        return;
    }
    if (mode == kMenu) {
        if (game) {
            game->Interface().DrawLogo(ScreenSize.width / 2, ScreenSize.height / 2);
        }
    } else {
        ShowHistoryState();
    }
    // One for the program's life: its queues keep their room between frames.
    static WidgetRenderer widgets;
    // A renderer of another kind leaves the view copied in an earlier frame in place.
    if (const PassRenderer* pass = dynamic_cast<const PassRenderer*>(&renderer)) {
        widgets.CopyView(*pass);
    }
    WidgetContainer::Draw(&widgets);
    widgets.Flush();
}

void WobbleEd::DrawSelection(Renderer& renderer) {
    if (selection.IsEmpty() || !highlight) {
        return;
    }
    // Goes through Object* so that the integer holds the address of the Object part; whoever turns
    // it back must use the same type.
    const intptr_t material = reinterpret_cast<intptr_t>(static_cast<Object*>(highlight.Get()));
    highlight->colour = kSelectedOutline;
    Node* hovered = CurrentNode();
    bool hoveredSelected = false;
    for (int32_t i = selection.Count() - 1; i >= 0; --i) {
        Node* node = selection[i].Get();
        // A node without a parent is out of the hole and gets no outline.
        if (!node->GetParent()) {
            continue;
        }
        if (node == hovered) {
            hoveredSelected = true;
            continue;
        }
        node->DrawTransformed(renderer, node->WorldMatrix(), 1, material);
    }
    if (hoveredSelected) {
        // Drawn apart, after the others, so that it shows on top of them.
        renderer.Flush();
        // Both outlines share this one material, so its colour may change only once the flush has
        // drawn the others.
        highlight->colour = kHoveredOutline;
        hovered->DrawTransformed(renderer, hovered->WorldMatrix(), 1, material);
    }
    renderer.Flush();
}

void WobbleEd::ShowHistoryState() {
    UndoQueue& history = Undos();
    const bool undoSteps = history.UndoHead() != nullptr;
    const bool redoSteps = history.RedoHead() != nullptr;
    if (undoButton) {
        undoButton->SetColour(undoSteps ? kStepsLeft : kNoSteps);
    }
    if (!redoButton) {
        return;
    }
    redoButton->SetColour(redoSteps ? kStepsLeft : kNoSteps);
    if (redoSteps) {
        AddWidget(redoButton);
    } else {
        RemoveWidget(redoButton.Get());
    }
}
