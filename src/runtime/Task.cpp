/*
 * Turns a firing of "In" into a running task: CallIn passes the token to the virtual In, which
 * finds a brain through the agent reference and hands both to Brain::Start. The lifecycle methods
 * only flip bits in the state word. Nothing here adds counts to a thread chain; the destructor and
 * CopyProperties give back those already held.
 */
#include "runtime/Task.h"

#include "core/Console.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "runtime/Agent.h"
#include "runtime/Brain.h"
#include "runtime/Thread.h"

namespace {

PropertyInfo* inInfo = nullptr;

int32_t CallIn(const Property& handle, intptr_t argument) {
    static_cast<Task*>(handle.object)->In(reinterpret_cast<Thread*>(argument));
    // The connections leaving "In" run whatever the task made of it.
    return 1;
}

// Lets go of the thread chain the task holds.
void DropThread(Task& task) {
    // Cleared before the release, so the task never points at links that have just been deleted; a
    // null chain releases nothing.
    Thread* chain = task.thread;
    task.thread = nullptr;
    Thread::ReleaseChain(chain);
}

}  // namespace

Class* Task::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Task", sizeof(Task), Component::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        record.SetCategory("Tasks");
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        new PropertyInfo("Agent", T::kObject, F::kElsewhere | F::kByReference, MemberOffset(&Task::agent), &record,
                         Object::StaticClass());
        inInfo = PropertyInfo::DeclareMethod("In", F::kMethod, &CallIn, &record);
        new PropertyInfo("Priority", T::kInteger, 0, MemberOffset(&Task::Priority), &record);
        // The bit numbers must match the masks: bit 0 is kRunning (0x1), bit 1 is kSuspended
        // (0x2).
        new PropertyInfo("Running", T::kBit + 0, 0, MemberOffset(&Task::state), &record);
        new PropertyInfo("Suspended", T::kBit + 1, 0, MemberOffset(&Task::state), &record);
    }
    return &record;
}

PropertyInfo* Task::InInfo() {
    // Registration fills inInfo, so it has to run before the pointer is read.
    StaticClass();
    return inInfo;
}

Task::~Task() {
    Log() << "--DBG-- " << Log().IndentText() << "Deleting Task" << static_cast<const void*>(this) << " "
          << GetName() << EndLine;
    // A task normally lets go of its thread when it stops; one dropped while
    // it runs (with its agent) must not keep the chain alive for ever.
    DropThread(*this);
}

void Task::CopyProperties(Object* source, const MemberSet& kept) {
    DropThread(*this);
    parent = nullptr;
    agent = nullptr;
    Component::CopyProperties(source, kept);
}

void Task::Start(Brain&) {
    state |= kRunning;
}

void Task::Update(Brain&) {}

void Task::Suspend(Brain&) {
    state |= kSuspended;
}

void Task::Resume(Brain&) {
    state &= ~kSuspended;
}

// Clears Running alone: a suspended task at 0x3 ends at 0x2, still suspended, its thread
// untouched.
void Task::Stop(Brain&) {
    state &= ~kRunning;
}

int32_t Task::In(Thread* thread) {
    Object* named = agent;
    if (!named) {
        return 0;
    }
    Brain* brain = nullptr;
    if (named->IsA(::Agent::StaticClass())) {
        brain = &static_cast<::Agent*>(named)->brain;
    } else if (named->IsA(Node::StaticClass())) {
        Component* part = static_cast<Node*>(named)->GetComponent(::Agent::StaticClass());
        // A node without an agent part leaves brain null, so nothing starts and the answer is 0.
        brain = part ? &static_cast<::Agent*>(part)->brain : nullptr;
    }
    if (!brain) {
        return 0;
    }
    brain->Start(this, thread);
    return 1;
}

int32_t Task::HandleMessage(Brain&, Message*) {
    return 0;
}
