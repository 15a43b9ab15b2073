#pragma once

// The category of every game class record that the editor's palettes list:
// the game core's and the gameplay classes.
inline constexpr const char kGameCategory[] = "Tumblequince";
