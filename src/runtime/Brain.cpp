/*
 * Runs an agent's tasks from a list ordered by rank, with the top task at the end. Unless the
 * brain is multi-threaded, starting a task suspends active lower ones on other threads, and
 * finishing one lets the top resume. A finished task leaves the list before its output fires, and
 * its successors inherit its thread. Calls into tasks can change the list at almost any point, so
 * tasks are held by references and indices are checked again after such calls.
 */
#include "runtime/Brain.h"

#include "object/Connection.h"
#include "object/Property.h"
#include "runtime/Agent.h"
#include "runtime/Thread.h"

namespace {

// The tasks as they stand, held, for walks over a list that the tasks they
// visit may change.
Array<Ref<Task>> Snapshot(const Array<Ref<Task>>& tasks) {
    Array<Ref<Task>> copy;
    // Reserve is given a size in bytes, hence the factor.
    copy.Reserve(tasks.Count() * static_cast<int32_t>(sizeof(Ref<Task>)));
    for (const Ref<Task>& task : tasks) {
        copy.Append(task);
    }
    return copy;
}

// The task whose "In" the connection ends at, or null.
Task* StartedTask(const Connection* connection) {
    Object* target = connection->targetObject;
    if (!target || !target->IsA(Task::StaticClass()) || !Task::InInfo()->SameAs(connection->targetInfo)) {
        return nullptr;
    }
    return static_cast<Task*>(target);
}

}  // namespace

int32_t Brain::IndexOf(const Task* task) const {
    for (int32_t i = 0; i < tasks.Count(); ++i) {
        if (tasks[i].Get() == task) {
            return i;
        }
    }
    return -1;
}

// Walks down from the top until a task ranks below the new one. With priorities 1, 5, 9 from the
// bottom and no threads, a new 5 gets place 1, under the earlier 5; with a thread it gets place 2.
// blockedAbove reports an active task of another thread among those passed.
int32_t Brain::FindPlace(const Task* task, bool& blockedAbove) const {
    blockedAbove = false;
    for (int32_t i = tasks.Count() - 1; i >= 0; --i) {
        const Task* listed = tasks[i];
        // Among equal priorities a task with a thread ranks above one
        // without; otherwise the earlier task keeps the higher place.
        const bool passed = listed->Priority > task->Priority ||
                            (listed->Priority == task->Priority && (listed->thread || !task->thread));
        if (!passed) {
            return i + 1;
        }
        if (listed->IsActive() && !listed->SameThread(*task)) {
            blockedAbove = true;
        }
    }
    return 0;
}

void Brain::Start(Task* task, Thread* thread) {
    if (!task || task->IsRunning()) {
        return;
    }
    const Ref<Task> held = task;
    if (thread) {
        // Set before FindPlace, which ranks by it. The hold taken here is given back in Detach.
        task->thread = thread;
        Thread::HoldChain(thread);
    }
    bool blockedAbove = false;
    const int32_t place = FindPlace(task, blockedAbove);
    if (IsMultiThreaded()) {
        // Every task runs on its own: nothing is suspended for another.
        tasks.Insert(place, held);
        task->Start(*this);
        return;
    }
    for (int32_t i = place - 1; i >= 0; --i) {
        // Suspending a task may shrink the list, so the bound is tested here and the place is
        // clamped before the insertion.
        if (i < tasks.Count() && tasks[i]->IsActive() && !tasks[i]->SameThread(*task)) {
            Ref<Task> below = tasks[i];
            below->Suspend(*this);
        }
    }
    tasks.Insert(place <= tasks.Count() ? place : tasks.Count(), held);
    task->Start(*this);
    if (blockedAbove) {
        // The task is started first and suspended after, so it waits in the list as a started task
        // until ResumeTop reaches it.
        task->Suspend(*this);
    }
}

void Brain::Detach(Task* task) {
    task->Stop(*this);
    // Looked up only after Stop, which may have moved or removed entries.
    const int32_t index = IndexOf(task);
    if (index >= 0) {
        tasks.RemoveAt(index);
    }
    if (task->state & Task::kHasChildren) {
        int32_t i = tasks.Count() - 1;
        while (i >= 0) {
            if (i < tasks.Count() && tasks[i]->parent.Get() == task) {
                const Ref<Task> child = tasks[i];
                // Cleared first, so that the child's own Detach does not turn back to stop this
                // task.
                child->parent = nullptr;
                Stop(child);
                if (i > tasks.Count()) {
                    // Stopping a child can remove several entries. If i was 5 and 2 entries
                    // remain, i becomes 2 and the decrement below lands on the last one.
                    i = tasks.Count();
                }
            }
            --i;
        }
        task->state &= ~Task::kHasChildren;
    }
    if (task->parent) {
        const Ref<Task> parent = task->parent;
        // A child that ends also ends its parent, and through it the remaining siblings. The
        // recursion comes to an end because a task has left the list by now, and Finish ignores
        // tasks that are not listed.
        Stop(parent);
        task->parent = nullptr;
    }
    Thread* chain = task->thread;
    task->thread = nullptr;
    Thread::ReleaseChain(chain);
}

void Brain::ResumeTop() {
    if (IsMultiThreaded() || tasks.IsEmpty()) {
        return;
    }
    const Ref<Task> top = tasks.Last();
    if (top->IsActive()) {
        return;
    }
    // Tasks sharing the top's thread run together with it, so the loop below resumes those as
    // well; other threads stay suspended.
    top->Resume(*this);
    for (int32_t i = tasks.Count() - 2; i >= 0; --i) {
        if (i < tasks.Count() && tasks[i]->IsSuspended() && tasks[i]->SameThread(*top)) {
            const Ref<Task> below = tasks[i];
            below->Resume(*this);
        }
    }
}

void Brain::Stop(Task* task) {
    Finish(task, nullptr);
}

void Brain::Finish(Task* task, PropertyInfo* output) {
    if (!task || IndexOf(task) < 0) {
        return;
    }
    const Ref<Task> held = task;
    // The chain outlives the task's own hold, for the firing below.
    Thread* chain = task->thread;
    // Detach gives back the task's own hold, so without this one the chain could be gone before
    // the successors take it over.
    Thread::HoldChain(chain);
    Detach(task);
    if (output) {
        // The successors carry on on the finished task's thread.
        Fire(Property::ForInfo(task, output), chain);
    }
    Thread::ReleaseChain(chain);
    // Comes after the firing, so that a successor which now ranks highest is taken as the top.
    ResumeTop();
}

void Brain::StopAll() {
    while (!tasks.IsEmpty()) {
        // The top is read afresh each round, since one Stop can take children and parents out as
        // well.
        const Ref<Task> top = tasks.Last();
        Stop(top);
    }
}

// Places the task by index alone, without regard to priority, and suspends nothing. A null task
// just stops the entry at that index. The index is clamped after the stop, which may have
// shortened the list: index 5 with 2 entries left inserts at 2.
void Brain::SetTask(int32_t index, Task* task) {
    if (index >= 0 && index < tasks.Count()) {
        const Ref<Task> former = tasks[index];
        Stop(former);
    }
    if (!task) {
        return;
    }
    if (index < 0) {
        index = 0;
    } else if (index > tasks.Count()) {
        index = tasks.Count();
    }
    const Ref<Task> held = task;
    tasks.Insert(index, held);
    task->Start(*this);
}

bool Brain::Update() {
    const Array<Ref<Task>> walk = Snapshot(tasks);
    for (int32_t i = walk.Count() - 1; i >= 0; --i) {
        Task* task = walk[i];
        // A task stopped by an earlier one in this walk is skipped; one started during the walk
        // waits for the next update.
        if (IndexOf(task) >= 0 && !task->IsSuspended()) {
            task->Update(*this);
        }
    }
    return !tasks.IsEmpty();
}

int32_t Brain::HandleMessage(Message* message) {
    const Array<Ref<Task>> walk = Snapshot(tasks);
    for (int32_t i = walk.Count() - 1; i >= 0; --i) {
        // Suspended tasks are asked too, and the first to take the message ends the walk.
        if (walk[i]->HandleMessage(*this, message)) {
            return 1;
        }
    }
    return 0;
}

void Brain::CopyFrom(CopyMap& map, int32_t copyFlags, Brain& destination) {
    destination.tasks.Reserve((destination.tasks.Count() + tasks.Count()) * static_cast<int32_t>(sizeof(Ref<Task>)));
    const Array<Ref<Task>> walk = Snapshot(tasks);
    for (const Ref<Task>& task : walk) {
        if (!task->IsRunning()) {
            continue;
        }
        // A task already copied in this pass is taken from the map, so other references to it and
        // the list share one copy.
        Object* made = map.Contains(task) ? map.Find(task) : task->Copy(map, copyFlags | CopyFlag::kReal, nullptr);
        if (!made || !made->IsA(Task::StaticClass())) {
            continue;
        }
        const Ref<Task> copy = static_cast<Task*>(made);
        // Copies start without a thread, whatever the original ran on.
        destination.Start(copy, nullptr);
        if (task->IsSuspended()) {
            copy->Suspend(destination);
        }
    }
}

void Brain::StartChildren(Task* parent, PropertyInfo* output) {
    if (!parent || !output) {
        return;
    }
    const Ref<Task> held = parent;
    const Property handle = Property::ForInfo(parent, output);
    const PropertyInfo* list = handle.CurrentInfo();
    if (!list || !list->connections) {
        return;
    }
    Connection::Cursor cursor(list, list->connections);
    while (Connection* c = cursor.Next()) {
        Task* child = c->IsFrom(handle) ? StartedTask(c) : nullptr;
        if (child) {
            const Ref<Task> started = child;
            // The link and the flag are set before the start, so that a child ending at once still
            // finds its parent. Sharing the parent's thread keeps the two from suspending each
            // other.
            started->parent = parent;
            parent->state |= Task::kHasChildren;
            Start(started, parent->thread);
        }
    }
}

void Brain::Fire(const Property& handle, Thread* thread) {
    FireTasks(handle, thread, nullptr);
}

void Brain::FireFrom(const Property& handle, Thread* thread, Task* source) {
    FireTasks(handle, thread, source);
}

void Brain::FireTasks(const Property& handle, Thread* thread, Task* source) {
    const PropertyInfo* list = handle.CurrentInfo();
    if (!list || !list->connections) {
        return;
    }
    const Ref<Task> heldSource = source;
    Connection::Cursor cursor(list, list->connections);
    while (Connection* c = cursor.Next()) {
        if (!c->IsFrom(handle)) {
            continue;
        }
        Task* target = StartedTask(c);
        if (!target) {
            // A connection that does not start a task is fired directly, with the thread passed
            // along as its argument.
            c->Fire(reinterpret_cast<intptr_t>(thread));
            continue;
        }
        const Ref<Task> started = target;
        // Stopping the source may release its hold on the chain before the target has taken one,
        // so the chain is held across both.
        Thread::HoldChain(thread);
        // Only a source that is someone's child is stopped; this ends its parent too. Detach
        // clears the link, so later connections do not stop it again.
        if (source && source->parent) {
            Stop(source);
        }
        Object* agent = started->agent;
        Agent* owner = ObjectCast<Agent>(agent);
        // A target that belongs to another agent starts in that agent's brain, otherwise in this
        // one.
        Brain& brain = owner ? owner->brain : *this;
        brain.Start(started, thread);
        Thread::ReleaseChain(thread);
    }
}
