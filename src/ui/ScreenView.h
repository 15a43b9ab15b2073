#pragma once

class PickView;

// The System's screen viewport, as the directors that steer by touch look
// through it: the runtime installs it while a System lives. Null otherwise.
PickView*& ScreenView();
