#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "core/String.h"
#include "editor/ToolContext.h"

class Node;
class Property;

// A tool context the engine knows as an editor: it has the class "Editor",
// one editor is the program's current editor, and the runtime tells it about
// worlds, saves and map loads, and the script commands Select and Edit,
// through the hooks below. Every hook does nothing here; a game's editor
// builds its tools and interface in Setup and fills the hooks it needs.
//
// "Selected" (the selection as a list of nodes) is served by the accessors
// of an editor that exposes its selection; this one serves none.
class Editor : public ToolContext {
public:
    // Modes of Select.
    static constexpr int32_t kAdd = 0;
    static constexpr int32_t kReplace = 1;
    static constexpr int32_t kRemove = 3;

    Editor() = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Makes the editor current (none: no editor) and the one named "Editor".
    static void SetCurrent(const Ref<Editor>& editor);

    void SetTool(Tool* tool) override;
    void ActivatePicked(Node* node) override;

    using Object::Setup;
    // Builds the editor's tools and interface.
    virtual void Setup() = 0;
    // The editor key (with its value), or a game started without a world.
    virtual void StartEditing(int32_t key, int32_t value);
    virtual void WorldUnloaded();
    virtual void WorldChanged(Object* world, const String& name);
    virtual void BeforeSave(const String& name, Object* object);
    virtual void AfterSave(const String& name, Object* object);
    // A map load asks first, with the handle of the asking input; an object
    // answered takes the load's place. None here.
    virtual Ref<Object> RequestMap(const Property& handle);
    // Mode 0 appends a node to the selection (also one already there), 1
    // makes it the selection alone, 3 takes it out; other objects are not
    // selected, and the current node stays.
    virtual void Select(Object* object, int32_t mode);
    // The script command Edit.
    virtual void Edit(Object* object);
    // The move tool moved the node and reads its position back next: the
    // editor may adjust it.
    virtual void NodeMoved(Node* node);
    // Whether a copy of the edited node is dropped now, while it is dragged.
    virtual bool CanDropCopy(Node* node);
};

// The current editor, or null; counted, released at exit.
Editor* CurrentEditor();
