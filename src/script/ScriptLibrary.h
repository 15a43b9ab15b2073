#pragma once

// Registers the native commands that scripts call into the engine with; the
// system calls it once at start-up.
void RegisterScriptLibrary();
// The library without the commands that reach files, the System or the
// display (Run, Execute, Reset, Load, Save, Exit, Res, DisplayModes,
// DisplayMode): for text from nowhere trusted, such as the fuzzer's. The
// first of the two registrations made in a process is the one that stands.
void RegisterContainedLibrary();

// The logging commands on their own, in their places at the end of the
// library: tests that need no other command register just these.
void RegisterLoggingCommands();
