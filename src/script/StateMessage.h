#pragma once

// The reply record sits with the scene's messages, so that the animators
// below the script layer can answer a waiting machine.
#include "scene/StateMessage.h"
