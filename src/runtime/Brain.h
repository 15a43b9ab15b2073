#pragma once

#include <cstdint>

#include "core/Array.h"
#include "core/Ref.h"
#include "object/Object.h"
#include "runtime/Task.h"

class Message;
class Property;
class PropertyInfo;
class Thread;

// The scheduler inside an agent: it keeps the agent's running tasks in
// priority order, runs them, hands them messages, and suspends and resumes
// them so that the highest-ranked task of one thread of control pushes aside
// the tasks of other threads. Two tasks are on the same thread when their
// thread chains are the same (or neither has one).
class Brain {
public:
    // Bit of the flags word: every task runs on its own, none is suspended
    // for another's sake.
    static constexpr uint32_t kMultiThreaded = 0x1;

    Brain() = default;
    Brain(const Brain&) = delete;
    Brain& operator=(const Brain&) = delete;
    // Drops the tasks without stopping them.
    virtual ~Brain() = default;

    // Lists the task by its priority and starts it on the thread, suspending
    // the active tasks of other threads below it; it is suspended at once
    // when an active task of another thread ranks above it. Nothing for no
    // task or a running one.
    void Start(Task* task, Thread* thread);
    // Stops the task and takes it out, with the children it started and the
    // parent that started it; then, when the top task is not active, resumes
    // it and the suspended tasks of its thread. Nothing for a task not
    // listed.
    void Stop(Task* task);
    // Stops the task as Stop does, firing its output (when given) on its
    // thread before the others are resumed.
    void Finish(Task* task, PropertyInfo* output);
    // Stops every task, top first.
    void StopAll();
    // The writing of one entry of an agent's "Tasks": the task listed there
    // is stopped, and the new one is put at that place and started, with no
    // ranking and no suspension, so that tasks read from a file run in its
    // order.
    void SetTask(int32_t index, Task* task);
    // Updates every task not suspended, top first; whether any task is left.
    bool Update();
    // Offers the message to every task, top first; 1 when one took it.
    int32_t HandleMessage(Message* message);
    // Starts in the destination a copy of every running task (found in the
    // map or made), suspended when the source is.
    void CopyFrom(CopyMap& map, int32_t flags, Brain& destination);
    // Starts, on the parent's thread, every task whose "In" the parent's
    // output is connected to, as the parent's children.
    void StartChildren(Task* parent, PropertyInfo* output);
    // Fires the property on the thread: a task whose "In" it reaches is
    // started in its agent's brain (or this one), every other connection is
    // updated with the thread as its value.
    void Fire(const Property& handle, Thread* thread);
    // As Fire, stopping the source task, when it has a parent, before each
    // task is started.
    void FireFrom(const Property& handle, Thread* thread, Task* source);

    bool IsMultiThreaded() const { return (flags & kMultiThreaded) != 0; }
    int32_t Count() const { return tasks.Count(); }
    Task* TaskAt(int32_t i) const { return tasks[i]; }
    int32_t IndexOf(const Task* task) const;

    // Lowest ranked first; the top is the last.
    Array<Ref<Task>> tasks;
    uint32_t flags = 0;

private:
    // Where a task of that priority and thread goes: above the first task,
    // from the top down, that it does not pass over. Tells whether it passed
    // over an active task of another thread.
    int32_t FindPlace(const Task* task, bool& blockedAbove) const;
    // The steps of a stop up to the dropping of the task's thread.
    void Detach(Task* task);
    // The resumption that ends a stop.
    void ResumeTop();
    void FireTasks(const Property& handle, Thread* thread, Task* source);
};
