#include "backend/platform/BBKeyboard.h"

#include "object/ClassOrder.h"

namespace {

BBKeyboard::VirtualKeyboardHook virtualKeyboard = nullptr;

void AskPlatform(bool show) {
    if (virtualKeyboard) {
        virtualKeyboard(show);
    }
}

}  // namespace

BBKeyboard::BBKeyboard() : Keyboard(String::Wrap("BlackberryVirtualKeyboard")) {}

Class* BBKeyboard::StaticClass() {
    return ClassRecordOf<BBKeyboard>("BBKeyboard", Keyboard::StaticClass(), nullptr, nullptr);
}

void BBKeyboard::ShowVirtualKeyboard() {
    if (!shown) {
        shown = true;
        AskPlatform(true);
    }
}

void BBKeyboard::HideVirtualKeyboard() {
    if (shown) {
        shown = false;
        AskPlatform(false);
    }
}

void BBKeyboard::KeyboardVisible() {}

void BBKeyboard::KeyboardHidden() {
    if (shown) {
        // Cleared first: a handler that ends its text entry on the key may
        // hide or show the keyboard again, and the state must be the one it
        // leaves.
        shown = false;
        OfferKeyDown(KeyCode::kKeyboardClosed, 0);
    }
}

void BBKeyboard::KeyPressed(int32_t key) {
    OfferKeyDown(key, 0);
}

BBKeyboard::VirtualKeyboardHook BBKeyboard::SetVirtualKeyboardHook(VirtualKeyboardHook hook) {
    const VirtualKeyboardHook former = virtualKeyboard;
    virtualKeyboard = hook;
    return former;
}
