#pragma once

#include "core/Ref.h"
#include "runtime/Thread.h"
#include "scene/Locator.h"

// A start point of a map: a player's object is put into the world here
// (Spawn), then "Out" fires with the start point's own token. "Target" holds
// the object only while Out fires.
//
// The token is counted: the start point holds it, and so does every task
// started on it while that task runs, so a start point that goes away while
// its tasks still run leaves them a live token, which dies with the last of
// them.
class Start : public Locator {
public:
    Start() : token(new Thread()) {}
    // The node part only: no target, a fresh token.
    Start(const Start& other) : Locator(other), token(new Thread()) {}
    ~Start() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Gives the object this start point's local transform, puts it under the
    // nearest container above the start point (or takes it out of its parent
    // when there is none), then announces it through Target and Out.
    virtual void Spawn(Node* object);

    // The token passed with Out.
    Thread* Token() const { return token; }

    Ref<Node> Target;

private:
    Ref<Thread> token;
};
