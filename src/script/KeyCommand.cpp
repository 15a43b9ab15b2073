// Key: the current value of a property recorded as an animation key.
#include "core/Console.h"
#include "object/Property.h"
#include "scene/Compound.h"
#include "script/ObjectCommands.h"
#include "script/ScriptKeys.h"
#include "script/ScriptNativeFn.h"
#include "script/VirtualMachine.h"

ScriptKeys::~ScriptKeys() {
    if (installed == this) {
        installed = nullptr;
    }
}

ScriptKeys* ScriptKeys::Installed() {
    return installed;
}

void ScriptKeys::Install(ScriptKeys* keys) {
    installed = keys;
}

namespace {

// The animator to key for the object: the object itself, or a compound's
// first animator part, added when it has none. Null, logged, for anything
// else.
Ref<Object> AnimatorFor(const ScriptKeys* keys, Object* object) {
    if (keys && keys->IsAnimator(object)) {
        return object;
    }
    Compound* compound = ObjectCast<Compound>(object);
    if (!keys || !compound) {
        Log() << "**ERR** "
              << "Unable to automatically setup a key on this Object - setup the PropertyAnimator manually" << EndLine;
        return nullptr;
    }
    for (int32_t i = 0; i < compound->ComponentCount(); ++i) {
        if (keys->IsAnimator(compound->GetComponentAt(i))) {
            return compound->GetComponentAt(i);
        }
    }
    Ref<Object> animator = keys->NewAnimator();
    if (Component* part = ObjectCast<Component>(animator.Get())) {
        compound->AddComponent(part, true);
    }
    return animator;
}

// Key( Object o, Property p, Real t = 0, String Anim = "Idle")
int32_t Key(VirtualMachine* m) {
    const Ref<Object> object = m->PopObject();
    Property p;
    m->PopProperty(p);
    const float time = m->PopReal();
    const Signal id(m->PopString());
    if (!p.info) {
        Log() << "**ERR** " << "Invalid Property specified - unable to set key" << EndLine;
        return 0;
    }
    const ScriptKeys* keys = ScriptKeys::Installed();
    Object* referred = ReferredObject(p);
    if (keys && referred && keys->IsAnimator(referred)) {
        keys->KeyAnimation(referred, id, time);
        return 0;
    }
    if (!object) {
        Log() << "**ERR** " << "Invalid object specified - unable to set key" << EndLine;
        return 0;
    }
    if (const Ref<Object> animator = AnimatorFor(keys, object)) {
        keys->KeyProperty(animator, id, p, time);
    }
    return 0;
}

}  // namespace

void RegisterKeyCommand() {
    RegisterCommand(&Key, "Key( Object o, Property p, Real t = 0, String Anim = \"Idle\")", false,
                    "Set an animation key on an animation or property");
}
