#pragma once

#include <cstdint>

#include "core/Array.h"
#include "render/RenderScene.h"

class Font;
class Texture;
class Widget;

// The pass an interface draws through each frame. Widgets queue themselves
// under the textures and fonts they draw with; the flush then draws what was
// submitted to the scene (the nodes of 3-D icons), then every image texture
// by texture in first-queued order, then every text font by font, the font
// queued last first. It answers the class of RenderScene.
//
// The queues hold plain pointers: a widget destroyed while queued is taken
// out of every live renderer's queues.
class WidgetRenderer : public RenderScene {
public:
    WidgetRenderer();
    ~WidgetRenderer() override;

    void QueueImage(Texture* texture, Widget* widget);
    // The font joins the frame's fonts; the widget, once, the text widgets.
    void QueueText(Font* font, Widget* widget);
    void Flush() override;

    int32_t TextureCount() const { return textures.Count(); }
    int32_t FontCount() const { return fonts.Count(); }
    int32_t ImageWidgetCount() const { return imageWidgets.Count(); }
    int32_t TextWidgetCount() const { return textWidgets.Count(); }

    // Takes the widget out of the queues of every live renderer.
    static void Forget(const Widget* widget);

private:
    void Drop(const Widget* widget);

    Array<Font*> fonts;
    Array<Texture*> textures;
    Array<Widget*> textWidgets;
    Array<Widget*> imageWidgets;
};
