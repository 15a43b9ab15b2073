#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ScreenSize.h"
#include "core/Vector.h"
#include "SilentFont.h"
#include "render/Font.h"
#include "render/ScreenPainter.h"
#include "render/Texture.h"
#include "ui/Widget.h"

// The screen painter of the widget tests: every drawing call noted in
// order, installed as the current painter while it lives, with the screen
// size set; the former painter and size come back afterwards.
class RecordingPainter : public ScreenPainter {
public:
    struct Call {
        std::string operation;
        // Rectangles, points and sizes as given.
        std::vector<float> values;
        // Texture coordinates of an image.
        std::vector<float> source;
        uint32_t colour = 0;
        const void* subject = nullptr;
    };

    explicit RecordingPainter(int32_t width = 1024, int32_t height = 600)
        : former(ScreenPainter::Current()), formerSize(ScreenSize) {
        ScreenPainter::SetCurrent(this);
        ScreenSize = {width, height};
    }
    ~RecordingPainter() override {
        ScreenPainter::SetCurrent(former);
        ScreenSize = formerSize;
    }

    void FillGradientRect(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t colours[4]) override {
        Note("FillGradientRect", {float(x), float(y), float(width), float(height)}, colours[0]);
    }
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) override {
        Note("FillRect", {float(x), float(y), float(width), float(height)}, colour);
    }
    void DrawArrow(const Vector& from, const Vector& to, uint32_t colour, uint32_t second, int32_t space, float width,
                   int32_t options) override {
        Call& call = Note("DrawArrow", {from.x, from.y, from.z, to.x, to.y, to.z, width, float(space), float(options)},
                          colour);
        call.source = {float(second >> 24), float(second & 0xFFFFFF)};
    }
    void ClearDepthStencilRect(int32_t left, int32_t top, int32_t right, int32_t bottom) override {
        Note("ClearDepthStencilRect", {float(left), float(top), float(right), float(bottom)}, 0);
    }
    void DrawImage(Texture* texture, const float screen[4], const float source[4], uint32_t colour) override {
        Call& call = Note("DrawImage", {screen[0], screen[1], screen[2], screen[3]}, colour);
        call.source = {source[0], source[1], source[2], source[3]};
        call.subject = texture;
    }

    std::vector<Call> calls;

private:
    Call& Note(const char* operation, std::vector<float> values, uint32_t colour) {
        Call call;
        call.operation = operation;
        call.values = std::move(values);
        call.colour = colour;
        calls.push_back(call);
        return calls.back();
    }

    ScreenPainter* former;
    ScreenDimensions formerSize;
};

// A font whose glyphs are all 10 pixels wide with a line height of 20; it
// notes each queued text and each flush in a journal.
class NotingFont : public SilentFont {
public:
    NotingFont(const char* name_, std::vector<std::string>* journal_ = nullptr) : SilentFont(String::Wrap(name_)) {
        journal = journal_;
        lineHeight = 20;
        for (Glyph& glyph : glyphs) {
            glyph.advance = 10;
        }
    }
    void QueueText(const char* text, int32_t x, int32_t y, uint32_t colour) override {
        queued.push_back({text ? text : "", x, y, colour});
        if (journal) {
            journal->push_back(std::string(name.Text()) + ":" + (text ? text : ""));
        }
    }
    void Flush() override {
        if (journal) {
            journal->push_back(std::string(name.Text()) + ":flush");
        }
    }

    struct Queued {
        std::string text;
        int32_t x;
        int32_t y;
        uint32_t colour;
    };
    std::vector<Queued> queued;
    std::vector<std::string>* journal;
};

// Notes the id and value of every action fired at it.
class NotingReceiver : public Receiver {
public:
    void HandleAction(const WidgetAction* action) override { fired.push_back(action->id * 1000 + action->value); }
    void Other(const WidgetAction* action) { fired.push_back(-action->id); }

    std::vector<int32_t> fired;
};

inline WidgetAction ActionFor(NotingReceiver& receiver, int32_t id, int32_t value = 0) {
    WidgetAction action;
    action.target = &receiver;
    action.id = id;
    action.value = value;
    return action;
}

// The widget as the input devices see it.
inline InputHandler* AsHandler(Widget* widget) {
    return widget;
}

// A touch that began at one point and is now at another.
inline TouchPoint Touch(int32_t startX, int32_t startY, int32_t x, int32_t y) {
    TouchPoint touch;
    touch.startX = startX;
    touch.startY = startY;
    touch.x = x;
    touch.y = y;
    return touch;
}

// A widget of a fixed rectangle relative to its position, noting the
// resizes it is told of.
class BoxWidget : public Widget {
public:
    BoxWidget(int32_t x, int32_t y, int32_t w, int32_t h) : width(w), height(h) {
        const int32_t at[2] = {x, y};
        Widget::SetPosition(at);
    }
    void GetExtents(int32_t min[2], int32_t max[2]) const override {
        min[0] = min[1] = 0;
        max[0] = width;
        max[1] = height;
    }
    void OnResize(Viewport*) override {
        ++resizes;
        if (onResize) {
            onResize(this);
        }
    }
    void Scale(float factor) override { scaled = factor; }

    int32_t width;
    int32_t height;
    int32_t resizes = 0;
    float scaled = 0.0f;
    void (*onResize)(BoxWidget*) = nullptr;
};
