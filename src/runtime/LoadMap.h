#pragma once

#include <cstdint>

#include "core/String.h"
#include "object/Object.h"

// An action of a map's data: when "In" fires, the map named by "Map" is
// loaded (binding the players), then "Out" fires, whether the load worked or
// not.
class LoadMap : public Object {
public:
    LoadMap() = default;
    // Shares the source's map name.
    LoadMap(const LoadMap& other) : Object(other), Map(other.Map) {}
    ~LoadMap() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // The work of "In"; the argument is not used. Always 1, so that the
    // connections leaving "In" run too. Nothing is loaded and nothing fires
    // for an empty name or when the editor takes the load over.
    virtual int32_t In(intptr_t argument);

    // Resolved as Game::LoadUnder resolves names: data names a map file with
    // its extension.
    String Map;
};
