#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "../SilentFont.h"
#include "core/Matrix.h"
#include "core/Random.h"
#include "core/RayQuery.h"
#include "core/Vector.h"
#include "render/ScreenPainter.h"
#include "object/Clock.h"
#include "scene/Picking.h"
#include "ui/InputHandler.h"
#include "ui/Mouse.h"
#include "ui/ScreenView.h"

// The drawing interface of the editor's widgets, noting every call in order;
// the current painter while it lives. With keep off it only counts calls,
// so that a frame drawn through it allocates nothing of its own.
class RecordingPainter : public ScreenPainter {
public:
    struct Call {
        std::string operation;
        // Rectangles as given, or points as x, y, z in turn.
        std::vector<float> values;
        uint32_t colour = 0;
        int32_t space = 0;
        float width = 0.0f;
    };

    RecordingPainter() : former(ScreenPainter::Current()) { ScreenPainter::SetCurrent(this); }
    ~RecordingPainter() override { ScreenPainter::SetCurrent(former); }

    void FillGradientRect(int32_t x, int32_t y, int32_t w, int32_t h, const uint32_t colours[4]) override {
        Note("FillGradientRect", {float(x), float(y), float(w), float(h)}, colours[0], 0, 0.0f);
    }
    void FillRect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) override {
        Note("FillRect", {float(x), float(y), float(w), float(h)}, colour, 0, 0.0f);
    }
    void DrawArrow(const Vector& from, const Vector& to, uint32_t colour, uint32_t, int32_t space, float width,
                   int32_t options) override {
        Note("DrawArrow", {from.x, from.y, from.z, to.x, to.y, to.z, float(options)}, colour, space, width);
    }
    void DrawLines(const Vector* points, int32_t count, uint32_t colour, int32_t space, float width) override {
        if (Call* call = Note("DrawLines", {}, colour, space, width)) {
            for (int32_t i = 0; i < count; ++i) {
                call->values.insert(call->values.end(), {points[i].x, points[i].y, points[i].z});
            }
        }
    }
    void SetModelViewMatrix(const Matrix& matrix) override {
        modelView = matrix;
        Note("SetModelViewMatrix", {}, 0, 0, 0.0f);
    }

    // The calls of one operation, in order.
    std::vector<Call> Of(const char* operation) const {
        std::vector<Call> found;
        for (const Call& call : calls) {
            if (call.operation == operation) {
                found.push_back(call);
            }
        }
        return found;
    }

    std::vector<Call> calls;
    int32_t count = 0;
    bool keep = true;
    Matrix modelView = {};

private:
    // The new record, or null when calls are only counted.
    Call* Note(const char* operation, std::initializer_list<float> values, uint32_t colour, int32_t space,
               float width) {
        ++count;
        if (!keep) {
            return nullptr;
        }
        Call call;
        call.operation = operation;
        call.values = values;
        call.colour = colour;
        call.space = space;
        call.width = width;
        calls.push_back(std::move(call));
        return &calls.back();
    }

    ScreenPainter* former;
};

// A font whose glyphs are all 10 pixels wide with a line height of 20,
// noting each queued text (into room reserved up front).
class NotingFont : public SilentFont {
public:
    struct Queued {
        std::string text;
        int32_t x;
        int32_t y;
        uint32_t colour;
    };

    NotingFont() : SilentFont(String::Wrap("Noting")) {
        lineHeight = 20;
        for (Glyph& glyph : glyphs) {
            glyph.advance = 10;
        }
        queued.reserve(1024);
    }
    void QueueText(const char* text, int32_t x, int32_t y, uint32_t colour) override {
        if (queued.size() < queued.capacity()) {
            queued.push_back({text, x, y, colour});
        }
    }

    std::vector<Queued> queued;
};

// A touch screen whose touches the test sets.
class TestTouchScreen : public TouchScreen {
public:
    int32_t TouchCount() const override { return touches; }
    TouchPoint* Touch(int32_t index) override { return index >= 0 && index < touches ? &points[index] : nullptr; }

    TouchPoint points[2] = {};
    int32_t touches = 0;
};

// The screen looking straight down at the plane z = 0: ten pixels a world
// unit, the world's origin at pixel (500, 300), y up.
class PlanView : public PickView {
public:
    PlanView() : former(ScreenView()) { ScreenView() = this; }
    ~PlanView() override { ScreenView() = former; }

    void ScreenToRay(int32_t x, int32_t y, RayQuery& query) override {
        query.origin = {(float(x) - 500.0f) / 10.0f, (300.0f - float(y)) / 10.0f, 10.0f};
        query.direction = {0.0f, 0.0f, directionZ};
    }
    bool RayCast(RayQuery&) override { return false; }
    void WorldToScreen(int32_t pixel[2], const Vector& point) const override {
        pixel[0] = static_cast<int32_t>(500.0f + point.x * 10.0f);
        pixel[1] = static_cast<int32_t>(300.0f - point.y * 10.0f);
    }

    float directionZ = -20.0f;

private:
    PickView* former;
};

// The engine clock's real time and frame rate, and the random seed, as a
// test sets them; put back afterwards.
class ClockKeeper {
public:
    ClockKeeper()
        : realTime(EngineClock()->realTime), perSecond(EngineClock()->stepsPerSecond), seed(RandomSeed) {}
    ~ClockKeeper() {
        EngineClock()->realTime = realTime;
        EngineClock()->stepsPerSecond = perSecond;
        RandomSeed = seed;
    }

private:
    int32_t realTime;
    float perSecond;
    uint32_t seed;
};

// Heap allocations since the program started (every operator new and
// malloc); the frame tests count theirs by the difference.
int64_t AllocationCount();
