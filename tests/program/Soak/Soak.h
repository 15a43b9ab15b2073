#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Tumblequince;

// What a soak compares at every cycle's end with the end of its warm-up.
struct SoakFigures {
    // Every live counted object, and those of them waiting in a pool.
    int64_t objects = 0;
    int64_t waiting = 0;
    int64_t poolBytes = 0;
    // Contacts and their stacks the physics pools have built: the most ever
    // in touch at once.
    int64_t contactsMade = 0;
    // The byte blocks the entry pools hold.
    int64_t poolBlocks = 0;
    long residentKb = 0;
    // Live GL names; -1 on a System without GL.
    int64_t glTextures = -1;
    int64_t glBuffers = -1;
};

// The game played round and round as a player plays it, over the program's
// own start-up: the title with its demo holes, a visit to the hole editor
// with a play test, then every hole of every course opened, launched,
// paused, resumed, retried and finished with its results. The first cycle
// leads in from the start-up and the next warms up; every later cycle must
// end with the warm-up's objects in use, GL names and (within the slack)
// resident size, without an error logged. The figures are printed every
// 10,000 frames.
//
// The pools are printed, not compared: the records they keep for reuse
// (byte blocks, contacts, the entry pools' blocks) are the most ever in use
// at once less those in use at the moment of measuring, and the play's
// physics, on a clock that never repeats, sets both. The objects in use
// leave those records out; a pool that keeps growing shows in the figures.
//
// TQ_SOAK_CLASSES set in the environment names what differs: each cycle's
// end lists the classes whose live objects differ in number from the
// warm-up's, with those born since.
//
// The System under it differs (headless or a real window): a subclass draws
// each frame and adds its own figures.
class Soak {
public:
    // The resident size may wander this far from its warm-up value (unless
    // a subclass allows its System more).
    static constexpr long kResidentSlackKb = 1024;
    static constexpr int32_t kFrameMs = 16;
    static constexpr int64_t kReportEvery = 10000;

    virtual ~Soak() = default;

    // Plays the frames (at least one whole cycle after the warm-up) on the
    // game the System started; 0 when every cycle ended as the warm-up did.
    int Run(Tumblequince& game, int64_t frames);

    // The frame count a command line asks for: the first argument that is a
    // positive number, else the default.
    static int64_t FramesAsked(int argc, char** argv, int64_t byDefault);
    // The process's resident size in kilobytes, from the kernel's account.
    static long ResidentKb();
    // A runtime folder of the run's own below the system's temporary
    // folder, ending in '/': the content module as the build made it in
    // "app/native/Resources", an empty "data/User" and "logs". Empty when it
    // cannot be made.
    static std::string MakeRuntimeFolder();
    static void RemoveRuntimeFolder(const std::string& folder);
    // A soak program's whole run: the log, the game's factory, a runtime
    // folder for the run's play (given the folder and the arguments),
    // removed after it; the play's status.
    static int Main(int argc, char** argv, int (*play)(const std::string& folder, int argc, char** argv));

protected:
    // One pass of the System's loop, 16 ms on; false when the program is
    // asked to quit (the window closed, SIGTERM), which ends the soak.
    virtual bool Frame() = 0;
    virtual SoakFigures Measure() const;
    // How far a cycle's end may lie from the warm-up's resident size, and
    // how far the last cycles' least resident size may lie above the first
    // compared cycles' least.
    virtual long ResidentSlackKb() const { return kResidentSlackKb; }

private:
    void Frames(int32_t n);
    // The interface's command, as its button presses it: frames pass while
    // input is blocked after the last pop-up; false (noted) when it never
    // takes it.
    bool Press(int32_t command, int32_t value);
    void Launch();
    // A tutorial's dialog closed, then the opening touched: the hole plays.
    void StartPlaying();
    void Title();
    void EditorVisit();
    void PlayHole(bool replay);
    void PlayCourses();
    void Cycle();
    void Fail(const std::string& what);
    void Compare(const std::string& label, const SoakFigures& warm, const SoakFigures& now);
    // After the last cycle: the resident size has not crept up under the
    // per-cycle slack.
    void CompareGrowth();
    // The log lines since the last look that report an error.
    void CollectErrors();
    void Report(const char* label, const SoakFigures& figures) const;
    // With TQ_SOAK_CLASSES set in the environment every counted object is
    // watched: the live ones by class name, and at a cycle's end the
    // classes whose count differs from the warm-up's, with the births since.
    static std::map<std::string, int64_t> ClassCounts();
    void ReportClasses(const std::string& label) const;

    Tumblequince* game = nullptr;
    int64_t played = 0;
    // The program was asked to quit: no more frames are played.
    bool quit = false;
    int64_t logPosition = 0;
    std::string partialLine;
    std::vector<std::string> errors;
    std::vector<std::string> failures;
    std::map<std::string, int64_t> warmClasses;
    uint64_t warmBirths = 0;
    // Every compared cycle's resident size, in order.
    std::vector<long> cycleResidentKb;
};
