#include "script/ScriptLibrary.h"

// No native commands exist yet: the script language is not built.
void RegisterScriptLibrary() {}
