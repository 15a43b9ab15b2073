/*
 * Parses a script file line by line into steps grouped under the latest hole label, stopping at
 * the first bad line, and formats a step back into text the parser accepts.
 */
#include "HoleScripts.h"

#include <cstdio>
#include <fstream>
#include <sstream>

bool ReadHoleScripts(const std::string& path, std::map<std::string, HoleScript>& scripts) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "play-through: no scripts at %s\n", path.c_str());
        return false;
    }
    std::string line;
    HoleScript* current = nullptr;
    int32_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Without a '#', find gives npos and substr keeps the whole line; "tap 40 # go" becomes
        // "tap 40 ".
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) {
            continue;
        }
        bool read = true;
        if (word == "hole") {
            std::string label;
            HoleScript script;
            read = static_cast<bool>(words >> label >> script.endMode);
            // Map insertions leave this pointer valid. A repeated label replaces the earlier
            // script, steps included.
            current = read ? &(scripts[label] = script) : nullptr;
        } else if (current && (word == "shot" || word == "wait" || word == "tap")) {
            ScriptStep step;
            step.kind = word == "shot" ? ScriptStep::kShot : word == "wait" ? ScriptStep::kWait : ScriptStep::kTap;
            // Only a shot needs a second number; words left over on the line are ignored.
            read = static_cast<bool>(words >> step.a) && (step.kind != ScriptStep::kShot || words >> step.b);
            current->steps.push_back(step);
        } else {
            // An unknown word, or a step before the first hole line, ends here.
            read = false;
        }
        if (!read) {
            std::fprintf(stderr, "play-through: %s:%d: cannot read \"%s\"\n", path.c_str(), number, line.c_str());
            // Scripts read so far stay in the map.
            return false;
        }
    }
    return true;
}

std::string StepLine(const ScriptStep& step) {
    switch (step.kind) {
        case ScriptStep::kShot:
            return "shot " + std::to_string(step.a) + " " + std::to_string(step.b);
        case ScriptStep::kWait:
            return "wait " + std::to_string(step.a);
        case ScriptStep::kTap:
            return "tap " + std::to_string(step.a);
    }
    return std::string();
}
