#pragma once

// Registers the native commands that scripts call into the engine with; the
// system calls it once at start-up.
void RegisterScriptLibrary();

// The logging commands on their own, in their places at the end of the
// library: tests that need no other command register just these.
void RegisterLoggingCommands();
