/*
 * Turns names into small indices through one process-wide list, so that signals compare as
 * integers. The constructors go through Names, which fills the list on first use, and Intern then
 * finds or appends the name.
 */
#include "scene/Signal.h"

namespace {

bool built = false;

Array<String>& TheNames() {
    // A function-local static, so a Signal constructed during another file's static initialisation
    // still finds a constructed list.
    static Array<String> names;
    return names;
}

void InitNames() {
    built = true;
    Array<String>& names = TheNames();
    if (names.IsEmpty()) {
        // Slot 0 is taken by the empty name, so the names below get 1 ("Default") to 10 ("On").
        names.Append(String());
    } else {
        names[0] = String();
    }
    static const char* const kFirst[] = {"Default", "Idle", "Run", "Jump", "Leap",
                                         "Fall",    "Land", "Push", "Open", "On"};
    for (const char* name : kFirst) {
        Signal::Intern(names, String::Wrap(name));
    }
}

}  // namespace

Signal::Signal(const char* name) : index(Intern(Names(), String::Wrap(name))) {}

Signal::Signal(const String& name) : index(Intern(Names(), name)) {}

Array<String>& Signal::Names() {
    if (!built) {
        InitNames();
    }
    return TheNames();
}

String Signal::Name() const {
    const Array<String>& names = Names();
    return index >= 1 && index < names.Count() ? names[index] : String();
}

int32_t Signal::Intern(Array<String>& list, const String& name) {
    if (name.IsEmpty()) {
        return 0;
    }
    for (int32_t i = list.Count() - 1; i >= 0; --i) {
        if (list[i].EqualsNoCase(name)) {
            return i;
        }
    }
    list.Append(name);
    return list.Count() - 1;
}
