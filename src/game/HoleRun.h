#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "core/Vector.h"

class Contact;
class HoleInfo;
class Node;
class ObjectStream;
class WobbleTot;
struct ContactPoint;
class Tumblequince;

// The record of the current play of a hole: its attempts, its time and its
// score, and the character's turns in the air during the current shot. Each
// shot (the tee taking the character) starts its own counts over; a new play
// starts everything over. Turns are counted in half turns between two
// reversals of the spin; nothing in the game reads the counts yet.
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
    // The run made ready for a new play of the hole: the stunt text empty,
    // Shot 1, everything else 0. It holds no play of the player's until
    // Tumblequince::BeginHole opens one, so the title's and the demo's runs,
    // reset beside a launcher left empty by the last play, record nothing.
    void Reset();
    // The character's impacts are heard here; none counts for anything yet.
    void OnImpact(WobbleTot* character, Contact* contact, float strength, const ContactPoint* point);

    // One frame of a play: the flight time and the spin grow while the tee
    // is empty (the spin only while the character is in the current hole),
    // HoleTimer always.
    void Update(WobbleTot* character, int32_t ms);
    // Remembers where every movable body of the current hole stands, for a
    // demolition hole's score.
    void RecordBodies();
    // The end of a play. Only a completed play folds the spin into the half
    // turns, adds HoleTimer to Time and is scored by the hole's Type.
    void Finish(bool completed);
    // The children of a saved "SaveGame" element after its first three:
    // "Score", "Time", "Shot" and "HoleTimer" in any letter case, all
    // integers; any other element is passed.
    void Read(ObjectStream* stream);
    // "Score" (left out while 0), "Shot" and "HoleTimer".
    void Write(ObjectStream* stream) const;
    // "Zero", else "Front" (negative) or "Back" with " Half", " Full",
    // " Double", " Triple", " Quad", or the whole turns in words and
    // " and a Half" for an odd count.
    static String StuntName(int32_t halfTurns);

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
    // Nothing of the run is left to go into its hole record: the play is in
    // it, or no play has begun since the run was reset. Every way out of a
    // play after its end (the results' buttons, the title, the hole keys)
    // ends it again, and none of them may count its shots and time a second
    // time.
    bool recorded = false;

private:
    // Whole half turns of the spin go to the count of their direction; what
    // is left over is dropped by the caller.
    void FoldSpin();
};
