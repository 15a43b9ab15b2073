#include "ui/WidgetRenderer.h"

#include "render/Font.h"
#include "ui/Widget.h"

namespace {

// The live renderers, for widgets that die while queued; made with the first.
Array<WidgetRenderer*>* renderers = nullptr;

// Every entry of the widget taken out, the others keeping their order.
void RemoveAll(Array<Widget*>& list, const Widget* widget) {
    int32_t kept = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
        if (list[i] != widget) {
            list[kept++] = list[i];
        }
    }
    list.SetCount(kept);
}

}  // namespace

WidgetRenderer::WidgetRenderer() {
    if (!renderers) {
        renderers = new Array<WidgetRenderer*>();
    }
    renderers->Append(this);
}

WidgetRenderer::~WidgetRenderer() {
    const int32_t at = renderers ? renderers->Find(this) : -1;
    if (at >= 0) {
        renderers->RemoveAt(at);
    }
    if (renderers && renderers->IsEmpty()) {
        delete renderers;
        renderers = nullptr;
    }
}

void WidgetRenderer::QueueImage(Texture* texture, Widget* widget) {
    if (textures.Find(texture) < 0) {
        textures.Append(texture);
    }
    imageWidgets.Append(widget);
}

void WidgetRenderer::QueueText(Font* font, Widget* widget) {
    if (fonts.Find(font) < 0) {
        fonts.Append(font);
    }
    // Every queued widget is asked for every font: a widget that draws in
    // two fonts queues under both but must be asked once per font.
    if (textWidgets.Find(widget) < 0) {
        textWidgets.Append(widget);
    }
}

void WidgetRenderer::Flush() {
    RenderScene::Flush();
    // Counts are read afresh: a widget that dies while drawing leaves the
    // queues at once.
    for (int32_t t = 0; t < textures.Count(); ++t) {
        Texture* texture = textures[t];
        for (int32_t i = 0; i < imageWidgets.Count(); ++i) {
            imageWidgets[i]->DrawImages(texture);
        }
    }
    textures.SetCount(0);
    imageWidgets.SetCount(0);
    for (int32_t f = fonts.Count() - 1; f >= 0; --f) {
        if (f >= fonts.Count()) {
            continue;
        }
        Font* font = fonts[f];
        for (int32_t i = 0; i < textWidgets.Count(); ++i) {
            textWidgets[i]->DrawText(font);
        }
        font->Flush();
    }
    fonts.SetCount(0);
    textWidgets.SetCount(0);
}

void WidgetRenderer::Drop(const Widget* widget) {
    RemoveAll(textWidgets, widget);
    RemoveAll(imageWidgets, widget);
}

void WidgetRenderer::Forget(const Widget* widget) {
    if (!renderers) {
        return;
    }
    for (WidgetRenderer* renderer : *renderers) {
        renderer->Drop(widget);
    }
}
