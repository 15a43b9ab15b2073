#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One step of a hole's script of touches.
struct ScriptStep {
    enum Kind { kShot, kWait, kTap };
    Kind kind = kWait;
    // kShot: the drag from the Tee's screen point, in pixels; kWait: the
    // passes (a, unused b); kTap: the passes to wait first.
    int32_t a = 0;
    int32_t b = 0;
};

// A hole's touches and the results mode they end in.
struct HoleScript {
    std::vector<ScriptStep> steps;
    int32_t endMode = 10;
};

// The scripts of a file, by label. Lines: "hole <label> <end mode>", then
// its steps: "shot <dx> <dy>", "wait <passes>", "tap <passes>"; '#' starts a
// comment. False, with the line printed, for a line it cannot read.
bool ReadHoleScripts(const std::string& path, std::map<std::string, HoleScript>& scripts);
// The step as its script's line, without the line's end.
std::string StepLine(const ScriptStep& step);
