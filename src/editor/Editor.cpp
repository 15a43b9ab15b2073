#include "editor/Editor.h"

#include "object/ClassOrder.h"

Class* Editor::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Editor", sizeof(Editor), Object::StaticClass(), nullptr, nullptr);
    record.BeginRegistration();
    return &record;
}

void Editor::WorldChanged(const String&, Object*) {}

void Editor::WorldUnloaded() {}

void Editor::BeforeSave(const String&, Object*) {}

void Editor::AfterSave(const String&, Object*) {}

void Editor::StartEditing() {}

Editor*& CurrentEditor() {
    static Editor* editor = nullptr;
    return editor;
}
