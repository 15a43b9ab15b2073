/*
 * Keeps one program-wide view pointer that callers read or replace through the returned reference.
 */
#include "ui/ScreenView.h"

PickView*& ScreenView() {
    static PickView* view = nullptr;
    return view;
}
