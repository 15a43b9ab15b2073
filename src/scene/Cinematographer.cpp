/*
 * Registers the director base under Component, with one factory for a fresh object and one for a
 * copy, and gives neutral answers to the director calls, so that a derived director overrides only
 * those it takes part in.
 */
#include "scene/Cinematographer.h"

#include "object/ClassOrder.h"

Class* Cinematographer::StaticClass() {
    return ClassRecordOf<Cinematographer>("Cinematographer", Component::StaticClass(), &Cinematographer::Create,
                                          &Cinematographer::CreateCopy);
}

Object* Cinematographer::Create() {
    return new Cinematographer();
}

Object* Cinematographer::CreateCopy(const Object* source) {
    return new Cinematographer(*static_cast<const Cinematographer*>(source));
}

bool Cinematographer::HandleInput(int32_t) {
    return false;
}

Node* Cinematographer::GetTarget() {
    return nullptr;
}

bool Cinematographer::SetTarget(Node*, bool) {
    return false;
}

void Cinematographer::Snap() {}

void Cinematographer::MatchCamera(Camera*) {}
