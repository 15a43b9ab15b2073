#pragma once

#include "editor/Box2dManip.h"

class Box;

// The handles of one of a hole's zones (Volume, Thumbnail, AimZone or
// PlayZone) in the course editor, each zone in a frame colour of its own.
// Until a zone box is bound it shows and changes nothing; the editor gives
// each its frame colour.
class PlayAreaManip : public Box2dManip {
public:
    PlayAreaManip() = default;

    // No box is bound: nothing to change.
    Box* GetEditBox() override { return nullptr; }
    void ApplyEdit() override {}
    void EndEdit() override {}
};
