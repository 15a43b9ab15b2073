#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector.h"

class Contact;
class HoleInfo;
class Node;
class WobbleTot;
struct ContactPoint;
class Tumblequince;

// The record of the current play of a hole: its attempts, its time and its
// score, and the character's turns in the air during the current shot. Each
// shot (the tee taking the character) starts its own counts over; a new play
// starts everything over.
class HoleRun {
public:
    // Half a turn in milliradians.
    static constexpr float kHalfTurn = 3141.5928f;

    // A body of a demolition hole and where it stood when recorded.
    struct MovedBody {
        Ref<Node> body;
        Vector start = {0.0f, 0.0f, 0.0f};
    };

    // Shot 1, every counter and time 0.
    explicit HoleRun(Tumblequince* owner);
    HoleRun(const HoleRun&) = delete;
    HoleRun& operator=(const HoleRun&) = delete;
    ~HoleRun();

    // The tee took the character for a new attempt: Shot counts it, and the
    // shot's flight time, spin, half turns and Score start from 0.
    void BeginShot();
    // A new play of the hole: the stunt text empty, Shot 1, everything else 0.
    void Reset();
    // The character's impacts are heard here; none counts for anything yet.
    void OnImpact(WobbleTot* character, Contact* contact, float strength, const ContactPoint* point);

    // Not counted: the run lives inside the game.
    Tumblequince* game = nullptr;
    // Not counted: the course's list holds it.
    HoleInfo* holeRecord = nullptr;
    // Milliseconds the tee was empty during this shot.
    int32_t flightTime = 0;
    // Milliradians turned since the spin last changed direction.
    float spin = 0.0f;
    int32_t negativeHalfTurns = 0;
    int32_t positiveHalfTurns = 0;
    Array<MovedBody> movedBodies;
    float score = 0.0f;
    int32_t shot = 1;
    // Milliseconds over every attempt of this play.
    int32_t holeTimer = 0;
    // Milliseconds; HoleTimer is added when the play completes.
    int32_t time = 0;
    String stuntText;
};
