#pragma once

// Sleep, Step, Run, Execute, Reset, Load, Save and Exit, in their places in
// the library; without outside, only Sleep and Step.
void RegisterFlowCommands(bool outside);
// Euler, Normalise, Magnitude and the two Random.
void RegisterMathsCommands();
// Move and Play.
void RegisterMotionCommands();
// Res, DisplayModes, DisplayMode, FPS and Timer; without outside, only FPS
// and Timer.
void RegisterDisplayCommands(bool outside);
