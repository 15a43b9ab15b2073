#pragma once

#include <cstdint>

#include "core/String.h"
#include "object/Object.h"

class Property;

// The in-game editor. The runtime tells it when the world changes, is
// unloaded or saved, asks it to start when a game runs without a world, and
// offers it the map loads that data triggers.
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
    // Asked before a map is loaded through the input the handle names;
    // non-zero takes the load over. This editor always answers 0.
    virtual int32_t RequestMap(const Property& handle);
    // Makes the object the selection (mode 1: the selection becomes it
    // alone); only nodes can be selected. Nothing here.
    virtual void Select(Object* object, int32_t mode);
    // Takes an object to edit. Nothing here.
    virtual void Edit(Object* object);
};

// The one editor of the run; null when there is none. Not counted.
Editor*& CurrentEditor();
