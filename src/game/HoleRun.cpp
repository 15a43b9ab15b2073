#include "game/HoleRun.h"

#include "scene/Node.h"

HoleRun::HoleRun(Tumblequince* owner) : game(owner) {}

HoleRun::~HoleRun() = default;

void HoleRun::BeginShot() {
    flightTime = 0;
    spin = 0.0f;
    negativeHalfTurns = 0;
    positiveHalfTurns = 0;
    score = 0.0f;
    ++shot;
}

void HoleRun::Reset() {
    stuntText = String();
    negativeHalfTurns = 0;
    positiveHalfTurns = 0;
    flightTime = 0;
    holeTimer = 0;
    time = 0;
    spin = 0.0f;
    score = 0.0f;
    shot = 1;
}

void HoleRun::OnImpact(WobbleTot*, Contact*, float, const ContactPoint*) {}
