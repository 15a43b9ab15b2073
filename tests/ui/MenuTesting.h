#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "WidgetTesting.h"
#include "audio/Sound.h"
#include "core/CosineTable.h"
#include "core/Random.h"
#include "object/Clock.h"
#include "ui/Menu.h"
#include "ui/OrbitalMenu.h"

// A sound that notes the pitch of every start.
class NotingSound : public Sound {
public:
    int32_t Play() override {
        played.push_back(pitch.x);
        return 0;
    }
    void Pause(int32_t) override {}
    void Resume(int32_t) override {}
    bool IsPlaying(int32_t) const override { return false; }
    bool IsPaused(int32_t) const override { return false; }
    void Stop(int32_t) override {}
    int32_t VoiceCount() const override { return 0; }

    std::vector<float> played;
};

// A 1024 x 600 screen and a 20 ms clock step; the real time, the random
// seed, the spin sign and the opening sound are put back afterwards.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitCosineTable();
        Clock* clock = EngineClock();
        savedReal = clock->realTime;
        savedStep = clock->stepsPerSecond;
        clock->stepsPerSecond = 50.0f;
        savedSeed = RandomSeed;
        savedSign = OrbitalMenu::SpinSign();
        OrbitalMenu::SpinSign() = 1;
        savedSound = Menu::OpenSound();
        Menu::InstallOpenSound(nullptr);
    }
    void TearDown() override {
        Menu::InstallOpenSound(savedSound.Get());
        OrbitalMenu::SpinSign() = savedSign;
        RandomSeed = savedSeed;
        EngineClock()->realTime = savedReal;
        EngineClock()->stepsPerSecond = savedStep;
    }

    // Real time moves on by ms, then the menu is drawn.
    static void Advance(Menu* menu, int32_t ms) {
        EngineClock()->realTime += ms;
        menu->Draw(nullptr);
    }
    // Drawn every 16 ms for that long.
    static void Run(Menu* menu, int32_t ms) {
        for (int32_t t = 0; t < ms; t += 16) {
            Advance(menu, 16);
        }
    }
    static Ref<BoxWidget> Box(int32_t width, int32_t height = 40) { return new BoxWidget(0, 0, width, height); }

    RecordingPainter painter{1024, 600};

private:
    int32_t savedReal = 0;
    float savedStep = 0.0f;
    uint32_t savedSeed = 0;
    int32_t savedSign = 1;
    Ref<Sound> savedSound;
};
