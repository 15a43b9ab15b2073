#pragma once

// Registers the native commands that scripts call into the engine with; the
// system calls it once at start-up.
void RegisterScriptLibrary();
