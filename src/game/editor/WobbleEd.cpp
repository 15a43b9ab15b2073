#include "game/editor/WobbleEd.h"

#include "object/Class.h"
#include "object/ClassOrder.h"

WobbleEd::WobbleEd(Tumblequince* owner) : game(owner) {}

WobbleEd::~WobbleEd() = default;

Class* WobbleEd::StaticClass() {
    return ClassRecordOf<WobbleEd>("WobbleEd", Editor::StaticClass(), nullptr, nullptr);
}

void WobbleEd::LayoutToolbar() {}

void WobbleEd::EditHole(HoleInfo*, const WidgetAction&, bool) {}

void WobbleEd::StartPlayTest() {}

void WobbleEd::StopPlayTest() {}

void WobbleEd::RestartPlayTest() {}

void WobbleEd::ReloadHole() {}
