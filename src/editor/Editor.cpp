#include "editor/Editor.h"

#include "object/ClassOrder.h"

Class* Editor::StaticClass() {
    return ClassRecordOf<Editor>("Editor", Object::StaticClass(), nullptr, nullptr);
}

void Editor::WorldChanged(const String&, Object*) {}

void Editor::WorldUnloaded() {}

void Editor::BeforeSave(const String&, Object*) {}

void Editor::AfterSave(const String&, Object*) {}

void Editor::StartEditing() {}

int32_t Editor::RequestMap(const Property&) {
    return 0;
}

void Editor::Select(Object*, int32_t) {}

void Editor::Edit(Object*) {}

Editor*& CurrentEditor() {
    static Editor* editor = nullptr;
    return editor;
}
