/*
 * Registers the end point's "In" method and "NextMap" string, and turns a firing of "In" into a
 * load on the current game. The property system reaches the work through CallIn, which hands the
 * call to the virtual In.
 */
#include "runtime/End.h"

#include "core/Console.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "runtime/Game.h"

namespace {

int32_t CallIn(const Property& handle, intptr_t argument) {
    return static_cast<End*>(handle.object)->In(argument);
}

}  // namespace

Class* End::StaticClass() {
    ClassOrder::Ensure();
    static Class record("End", sizeof(End), Locator::StaticClass(), &CreateInstanceOf<End>, &CopyInstanceOf<End>);
    if (record.BeginRegistration()) {
        record.SetCategory("Game");
        PropertyInfo::DeclareMethod("In", PropertyFlag::kMethod, &CallIn, &record);
        new PropertyInfo("NextMap", PropertyType::kString, 0, MemberOffset(&End::NextMap), &record);
    }
    return &record;
}

void End::Setup(Object*) {}

// Without a current game an error is logged only when a map was named; an empty name then passes
// silently.
int32_t End::In(intptr_t) {
    // The load replaces the world that holds this end point; the name is
    // copied for the same reason.
    KeepAlive held(this);
    const String name = NextMap;
    Game* game = CurrentGame();
    if (!game) {
        if (!name.IsEmpty()) {
            Log() << "**ERR** " << "End::In has no game to load " << name << " into" << EndLine;
        }
        return 1;
    }
    game->Load(name);
    return 1;
}
