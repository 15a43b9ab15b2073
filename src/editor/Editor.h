#pragma once

#include "core/String.h"
#include "object/Object.h"

// The in-game editor. The runtime tells it when the world changes, is
// unloaded or saved, and asks it to start when a game runs without a world.
// Every hook does nothing here.
class Editor : public Object {
public:
    Editor() = default;
    ~Editor() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    virtual void WorldChanged(const String& name, Object* world);
    virtual void WorldUnloaded();
    virtual void BeforeSave(const String& name, Object* object);
    virtual void AfterSave(const String& name, Object* object);
    virtual void StartEditing();
};

// The one editor of the run; null when there is none. Not counted.
Editor*& CurrentEditor();
