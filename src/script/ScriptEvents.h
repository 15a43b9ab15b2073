#pragma once

#include <cstdint>

// An event a script can handle: the message kind, its name and the
// parameters the machine pushes when the handler starts.
struct ScriptEventParam {
    const char* name;
    int32_t type;
};

struct ScriptEventRow {
    uint32_t id;
    const char* name;
    ScriptEventParam params[5];
};

// The events by name, then a row whose id is 0.
extern const ScriptEventRow ScriptEventTable[5];

// The row the name (length bytes, case-free) names, or null.
const ScriptEventRow* FindScriptEvent(const char* name, int32_t length);
