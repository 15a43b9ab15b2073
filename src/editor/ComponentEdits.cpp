/*
 * Adding and removing are inverses, so both edits share the same two helpers in opposite order; a
 * record lacking its compound or its component does nothing.
 */
#include "editor/ComponentEdits.h"

namespace {

void Put(Compound* owner, Component* component) {
    if (owner && component) {
        owner->AddComponent(component, true);
    }
}

void Take(Compound* owner, Component* component) {
    if (owner && component) {
        owner->RemoveComponent(component);
    }
}

}  // namespace

void AddComponent::Do() {
    Put(owner, component);
}

void AddComponent::Undo() {
    Take(owner, component);
}

void RemoveComponent::Do() {
    Take(owner, component);
}

void RemoveComponent::Undo() {
    Put(owner, component);
}
