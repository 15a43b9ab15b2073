#pragma once

#include <cstdint>

#include "core/Angle.h"
#include "runtime/Brain.h"
#include "scene/Thing.h"

// An actor of the scene: a thing that runs tasks through its brain. Its
// "Tasks" are the brain's list (written from a file they run in the file's
// order); "MultiThreaded" is the brain's flag. Messages go to its tasks
// first, then to the node.
//
// Abstract: the game's actors supply Order and the tests.
class Agent : public Thing {
public:
    Agent() = default;
    // The node part and the brain's flags; no tasks (Copy starts the running
    // ones in the copy).
    Agent(const Agent& other) : Thing(other) { brain.flags = other.brain.flags; }
    // Drops the tasks without stopping them, then the node goes.
    ~Agent() override = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // An entry of "Tasks" goes to Brain::SetTask.
    void SetProperty(const Property& handle, const void* value) override;
    // The node copy, then the copy's brain starts copies of the running
    // tasks, suspended where they are.
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override;
    // Tasks first; the node when none took the message.
    int32_t Receive(Message* message) override;
    // Stops every task first.
    void CopyProperties(Object* source, const MemberSet& kept) override;
    // The brain's update, then the modifier pass once per game time; true
    // when tasks are left or a modifier changed the agent.
    bool Update() override;
    // The node, then every task top down; then the agent's per-frame update
    // moves to the container above its new place.
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;

    virtual void Order(int32_t order, Angle heading) = 0;
    // SetLevel 0, then Order 0 with a zero heading.
    virtual void ClearOrder();
    virtual int32_t TestFirst();
    virtual void SetLevel(int32_t level);
    virtual int32_t TestSecond();
    virtual int32_t TestThird();
    // The turn about the vertical axis of the world matrix.
    virtual Angle Heading();
    // Sets the mode bits of the physics that moves the agent; the second
    // word is kept for the callers' sake and not used.
    virtual void SetPhysicsMode(int32_t mode, int32_t extra);
    // Kept for the game; nothing here reads it.
    virtual void SetLink(void* pointer);

    Brain brain;
    void* link = nullptr;
};
