#pragma once

#include <gtest/gtest.h>

#include <cmath>

#include "core/CosineTable.h"
#include "core/RayQuery.h"
#include "core/ScreenSize.h"
#include "object/Clock.h"
#include "scene/Camera.h"
#include "scene/Picking.h"
#include "ui/Mouse.h"
#include "ui/ScreenView.h"

// A screen view looking straight down on the ground: pixel (x, y) sees the
// ground point (x / 100, y / 100, 0). With flat set, every ray runs along
// the ground.
class GroundView : public PickView {
public:
    void ScreenToRay(int32_t x, int32_t y, RayQuery& query) override {
        query.origin = {static_cast<float>(x) * 0.01f, static_cast<float>(y) * 0.01f, 10.0f};
        query.direction = flat ? Vector{1.0f, 0.0f, 0.0f} : Vector{0.0f, 0.0f, -20.0f};
    }
    bool RayCast(RayQuery&) override { return false; }

    bool flat = false;
};

// A pointer device that remembers where it was asked to put the pointer.
class TestPointer : public TouchScreen {
public:
    int32_t TouchCount() const override { return touchCount; }
    TouchPoint* Touch(int32_t index) override { return index >= 0 && index < touchCount ? &touches[index] : nullptr; }
    void SetPointerPosition(int32_t px, int32_t py) override {
        pointerX = px;
        pointerY = py;
    }

    TouchPoint touches[2] = {};
    int32_t touchCount = 0;
    int32_t pointerX = -1;
    int32_t pointerY = -1;
};

// A 1024 x 600 screen, a clock step the tests set, the ground view and the
// test pointer installed; all put back afterwards.
class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCosineTable();
        savedScreen = ScreenSize;
        ScreenSize = {1024, 600};
        const Clock* clock = EngineClock();
        savedStep = clock->TimeStep;
        savedSeconds = clock->stepSeconds;
        savedPerSecond = clock->stepsPerSecond;
        savedReal = clock->realTime;
        SetStep(16);
        savedView = ScreenView();
        ScreenView() = &view;
        savedPointer = CurrentPointerDevice();
        CurrentPointerDevice() = &pointer;
        pointer.AddRef();
    }
    void TearDown() override {
        CurrentPointerDevice() = savedPointer;
        ScreenView() = savedView;
        Clock* clock = EngineClock();
        clock->TimeStep = savedStep;
        clock->stepSeconds = savedSeconds;
        clock->stepsPerSecond = savedPerSecond;
        clock->realTime = savedReal;
        ScreenSize = savedScreen;
    }

    // The clock's step in milliseconds, as a tick would leave it.
    static void SetStep(int32_t ms) {
        Clock* clock = EngineClock();
        clock->TimeStep = ms;
        clock->stepSeconds = static_cast<float>(ms) * 0.001f;
        clock->stepsPerSecond = 1.0f / clock->stepSeconds;
    }
    static float U() { return static_cast<float>(EngineClock()->TimeStep) * 0.00675f; }

    static void ExpectNear(const Vector& v, const Vector& expected, float tolerance = 1e-4f) {
        EXPECT_NEAR(v.x, expected.x, tolerance);
        EXPECT_NEAR(v.y, expected.y, tolerance);
        EXPECT_NEAR(v.z, expected.z, tolerance);
    }
    static bool IsNumber(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

    GroundView view;
    TestPointer pointer;

private:
    ScreenDimensions savedScreen = {0, 0};
    int32_t savedStep = 0;
    float savedSeconds = 0.0f;
    float savedPerSecond = 0.0f;
    int32_t savedReal = 0;
    PickView* savedView = nullptr;
    Mouse* savedPointer = nullptr;
};
