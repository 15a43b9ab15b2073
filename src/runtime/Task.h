#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "scene/Component.h"

class Brain;
class Thread;

// One behaviour of an actor: a part that a brain starts, updates every
// frame, suspends, resumes and stops, and that can take messages. Data starts
// a task by firing its "In" with a thread token (a start point's Out, an
// event handler's Out, another task's output); the task holds the token's
// chain while it runs.
//
// Abstract: only the game's own tasks are made.
class Task : public Component {
public:
    // Bits of the state word.
    static constexpr uint32_t kRunning = 0x1;
    static constexpr uint32_t kSuspended = 0x2;
    // Its output started tasks that have it as their parent.
    static constexpr uint32_t kHasChildren = 0x8;

    Task() = default;
    // The state without Running and Suspended, and the priority; no thread,
    // parent or agent.
    Task(const Task& other)
        : Component(other), state(other.state & ~(kRunning | kSuspended)), Priority(other.Priority) {}
    // Lets go of the thread chain it still holds.
    ~Task() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // Drops its thread, parent and agent, then copies the plain properties.
    void CopyProperties(Object* source, const MemberSet& kept) override;
    // A task is never shared.
    bool IsSharable() const override { return false; }

    using Component::Stop;
    using Component::Update;

    // Each sets or clears its state bit; a task adds its own work and calls
    // them.
    virtual void Start(Brain& brain);
    // The per-frame work; nothing here.
    virtual void Update(Brain& brain);
    virtual void Suspend(Brain& brain);
    virtual void Resume(Brain& brain);
    virtual void Stop(Brain& brain);
    // Starts the task in the brain of its agent (the agent itself, or the
    // first agent part of the node it names) on the thread; 0 without one.
    virtual int32_t In(Thread* thread);
    // Non-zero when the task took the message; 0 here.
    virtual int32_t HandleMessage(Brain& brain, Message* message);

    bool IsRunning() const { return (state & kRunning) != 0; }
    bool IsSuspended() const { return (state & kSuspended) != 0; }
    // Running and not suspended.
    bool IsActive() const { return (state & (kRunning | kSuspended)) == kRunning; }
    // Both have the same thread, or neither has one.
    bool SameThread(const Task& other) const { return thread == other.thread; }

    // The description of "In", against which brains tell the connections
    // that start tasks.
    static PropertyInfo* InInfo();

    uint32_t state = 0;
    int32_t Priority = 0;
    // The chain the task runs for; each link holds one count for the task.
    Thread* thread = nullptr;
    Ref<Task> parent;
    // "Agent": the agent that runs the task.
    Ref<Object> agent;
};
