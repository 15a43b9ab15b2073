#pragma once

#include "core/Ref.h"
#include "object/RefCounter.h"
#include "scene/Locator.h"

// The token that a firing passes along to the tasks it starts; they hold it
// while they run on its behalf.
class Thread : public RefCounter {
public:
    // The thread this one continues; none for a start point's own.
    Thread* next = nullptr;
};

// A start point of a map: a player's object is put into the world here
// (Spawn), then "Out" fires with the start point's own token. "Target" holds
// the object only while Out fires.
class Start : public Locator {
public:
    Start() = default;
    // The node part only: no target, a fresh token.
    Start(const Start& other) : Locator(other) {}
    ~Start() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    // Gives the object this start point's local transform, puts it under the
    // nearest container above the start point (or takes it out of its parent
    // when there is none), then announces it through Target and Out.
    virtual void Spawn(Node* object);

    Ref<Node> Target;

private:
    // Lives and dies with its start point: never deleted on its own.
    class Token : public Thread {
    public:
        void Destroy() override {}
    };

    Token token;
};
