/*
 * Holds the one current editor, which code reaches through CurrentEditor and scripts through a
 * global name, and supplies base behaviour for editors. SetTool and Select do real work; the
 * remaining hooks do nothing, return null or, for dropping a copy, agree.
 */
#include "editor/Editor.h"

#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/PropertyInfo.h"
#include "scene/Node.h"

namespace {

Ref<Editor>& Current() {
    static Ref<Editor> editor;
    return editor;
}

}  // namespace

Class* Editor::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Editor", sizeof(Editor), Object::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace F = PropertyFlag;
        new PropertyInfo("Selected", PropertyType::kObjectList, F::kGetter | F::kSetter | F::kElementwise | F::kElsewhere,
                         0, &record, Node::StaticClass());
    }
    return &record;
}

void Editor::SetCurrent(const Ref<Editor>& editor) {
    // This reference keeps the former editor alive until the function returns, so replacing it
    // cannot destroy it before its global name is gone.
    const Ref<Editor> former = Current();
    Current() = editor;
    // Scripts find the current editor by the name, and only it.
    UnregisterGlobal(nullptr, String::Wrap("Editor"));
    if (editor) {
        RegisterGlobal(editor, String::Wrap("Editor"));
    }
}

Editor* CurrentEditor() {
    return Current().Get();
}

void Editor::SetTool(Tool* tool) {
    SwitchTool(tool);
}

void Editor::ActivatePicked(Node*) {}

void Editor::StartEditing(int32_t, int32_t) {}

void Editor::WorldUnloaded() {}

void Editor::WorldChanged(Object*, const String&) {}

void Editor::BeforeSave(const String&, Object*) {}

void Editor::AfterSave(const String&, Object*) {}

Ref<Object> Editor::RequestMap(const Property&) {
    return nullptr;
}

void Editor::Select(Object* object, int32_t mode) {
    // An object that is not a Node gives null here: kReplace then just clears the selection, while
    // kAdd and kRemove change nothing.
    Node* node = ObjectCast<Node>(object);
    switch (mode) {
        case kReplace:
            ClearSelection();
            [[fallthrough]];
        case kAdd:
            if (node) {
                selection.Append(node);
            }
            break;
        case kRemove:
            if (node) {
                RemoveFromSelection(node);
            }
            break;
        default:
            break;
    }
}

void Editor::Edit(Object*) {}

void Editor::NodeMoved(Node*) {}

bool Editor::CanDropCopy(Node*) {
    return true;
}
