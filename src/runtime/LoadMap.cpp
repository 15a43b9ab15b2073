/*
 * Makes the LoadMap class known to the property system and carries out its load. Firing "In"
 * arrives at CallIn, which forwards to LoadMap::In; that asks the editor first, then has
 * Game::LoadUnder do the load and fires "Out". The descriptions kept in inInfo and outInfo are set
 * during registration, and In builds its handles from them.
 */
#include "runtime/LoadMap.h"

#include "editor/Editor.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "runtime/Game.h"

namespace {

PropertyInfo* inInfo = nullptr;
PropertyInfo* outInfo = nullptr;

// In is virtual, so the cast to LoadMap still reaches a subclass's override.
int32_t CallIn(const Property& handle, intptr_t argument) {
    return static_cast<LoadMap*>(handle.object)->In(argument);
}

}  // namespace

Class* LoadMap::StaticClass() {
    ClassOrder::Ensure();
    static Class record("LoadMap", sizeof(LoadMap), Object::StaticClass(), &CreateInstanceOf<LoadMap>,
                        &CopyInstanceOf<LoadMap>);
    if (record.BeginRegistration()) {
        record.SetCategory("Game");
        new PropertyInfo("Map", PropertyType::kString, 0, MemberOffset(&LoadMap::Map), &record);
        inInfo = PropertyInfo::DeclareMethod("In", PropertyFlag::kMethod, &CallIn, &record);
        outInfo = PropertyInfo::DeclareSignal("Out", &record);
    }
    return &record;
}

int32_t LoadMap::In(intptr_t) {
    if (Map.IsEmpty()) {
        return 1;
    }
    if (Editor* editor = CurrentEditor()) {
        if (editor->RequestMap(Property::ForInfo(this, inInfo))) {
            return 1;
        }
    }
    // The load replaces the world, which may hold the last other reference
    // to this object; the name is copied for the same reason.
    KeepAlive held(this);
    const String name = Map;
    Game::LoadUnder(CurrentGame(), name, true, nullptr);
    Property::ForInfo(this, outInfo).Invoke(0);
    return 1;
}
