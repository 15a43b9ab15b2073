#include "script/ScriptTimer.h"

// No script ever sleeps yet: the script language is not built.
void ScriptTimer::Tick() {}

void ScriptTimer::CancelAll() {}
