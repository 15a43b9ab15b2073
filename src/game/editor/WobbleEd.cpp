#include "game/editor/WobbleEd.h"

#include "object/Class.h"
#include "object/ClassOrder.h"

WobbleEd::WobbleEd(Tumblequince* owner) : game(owner) {}

WobbleEd::~WobbleEd() = default;

Class* WobbleEd::StaticClass() {
    return ClassRecordOf<WobbleEd>("WobbleEd", Editor::StaticClass(), nullptr, nullptr);
}

void WobbleEd::LayoutToolbar() {}
