#pragma once

#include "core/Ref.h"
#include "editor/Edit.h"
#include "scene/Component.h"
#include "scene/Compound.h"

// A component put among a compound's components; undone, taken out again.
class AddComponent : public Edit {
public:
    AddComponent(Compound* owner_, Component* component_) : owner(owner_), component(component_) {}

    void Do() override;
    void Undo() override;

private:
    Ref<Compound> owner;
    Ref<Component> component;
};

// A component taken out of a compound; undone, put back.
class RemoveComponent : public Edit {
public:
    RemoveComponent(Compound* owner_, Component* component_) : owner(owner_), component(component_) {}

    void Do() override;
    void Undo() override;

private:
    Ref<Compound> owner;
    Ref<Component> component;
};
