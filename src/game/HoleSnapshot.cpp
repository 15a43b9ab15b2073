#include "game/HoleSnapshot.h"

HoleSnapshot::HoleSnapshot(Tumblequince* owner) : game(owner) {}

HoleSnapshot::~HoleSnapshot() = default;
