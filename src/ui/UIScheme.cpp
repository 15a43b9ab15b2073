/*
 * Publishes the installed scheme through one counted reference local to CurrentUIScheme. Install
 * assigns it, and the registered "Install" method reaches that same virtual call, so an installed
 * scheme needs no other owner to stay alive.
 */
#include "ui/UIScheme.h"

#include "object/ClassOrder.h"
#include "object/Property.h"

namespace {

int32_t InstallMethod(const Property& handle, intptr_t) {
    if (UIScheme* scheme = ObjectCast<UIScheme>(handle.object)) {
        scheme->Install();
    }
    return 1;
}

}  // namespace

Class* UIScheme::StaticClass() {
    ClassOrder::Ensure();
    static Class record("UIScheme", sizeof(UIScheme), Object::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        PropertyInfo::DeclareMethod("Install", PropertyFlag::kMethod, &InstallMethod, &record);
    }
    return &record;
}

void UIScheme::Install() {
    CurrentUIScheme() = this;
}

// Slot 3 stops at the first test and -1 at the second, so the last line indexes 0 to 2.
void UIScheme::SetFont(Font* font, int32_t slot) {
    if (slot >= kSlots) {
        return;
    }
    if (slot < 0) {
        fonts[kConsoleSlot] = font;
        fonts[kFrameRateSlot] = font;
        return;
    }
    fonts[slot] = font;
}

Font* UIScheme::GetFont(int32_t slot) const {
    return slot >= 0 && slot < kSlots ? fonts[slot].Get() : nullptr;
}

Ref<UIScheme>& CurrentUIScheme() {
    static Ref<UIScheme> scheme;
    return scheme;
}
