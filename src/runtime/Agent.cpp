/*
 * Ties a scene node to the brain embedded in it. Messages, updates, parent changes and copies pass
 * through here, and each override settles whether the tasks or the node part goes first. Tasks may
 * change the list, or let go of the agent, while they run, so the walks recheck their bounds and
 * the agent is held during messages and updates.
 */
#include "runtime/Agent.h"

#include <cmath>

#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/Physics.h"
#include "scene/Container.h"

namespace {

PropertyInfo* tasksInfo = nullptr;

}  // namespace

Class* Agent::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Agent", sizeof(Agent), Thing::StaticClass(), nullptr, nullptr);
    if (record.BeginRegistration()) {
        namespace T = PropertyType;
        namespace F = PropertyFlag;
        const intptr_t inBrain = MemberOffset(&Agent::brain);
        // The offsets add the brain's place in the agent to the member's place in the brain, so
        // the property reaches the embedded list directly.
        tasksInfo = new PropertyInfo("Tasks", T::kObjectList, F::kSetter | F::kOwnsObjects,
                                     inBrain + MemberOffset(&Brain::tasks), &record, Task::StaticClass());
        new PropertyInfo("MultiThreaded", T::kBit + 0, 0, inBrain + MemberOffset(&Brain::flags), &record);
    }
    return &record;
}

void Agent::SetProperty(const Property& handle, const void* value) {
    // tasksInfo is set during registration and read here without a null test, so StaticClass must
    // have run before.
    if (handle.Is(tasksInfo->Element())) {
        Object* given = *static_cast<Object* const*>(value);
        Task* task = ObjectCast<Task>(given);
        brain.SetTask(handle.ElementIndex(), task);
        return;
    }
    Thing::SetProperty(handle, value);
}

Object* Agent::Copy(CopyMap& map, int32_t flags, Object* copy) {
    // Reached again within one copy: the copy made then has its tasks.
    if (!copy && map.Contains(this)) {
        return map.Find(this);
    }
    Object* made = Thing::Copy(map, flags, copy);
    // Tasks are copied only into a different object that is itself an agent.
    if (made && made != this && made->IsA(StaticClass())) {
        brain.CopyFrom(map, flags, static_cast<Agent*>(made)->brain);
    }
    return made;
}

int32_t Agent::Receive(Message* message) {
    KeepAlive held(this);
    if (brain.HandleMessage(message)) {
        return 1;
    }
    return Thing::Receive(message);
}

void Agent::CopyProperties(Object* source, const MemberSet& kept) {
    brain.StopAll();
    Thing::CopyProperties(source, kept);
}

bool Agent::Update() {
    KeepAlive held(this);
    const bool busy = brain.Update();
    // RunModifiers stands first because || would skip it whenever tasks are left.
    return RunModifiers() || busy;
}

void Agent::ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) {
    Thing::ParentChanged(node, newParent, oldParent, mode, transfer);
    const int32_t n = brain.Count();
    for (int32_t i = n - 1; i >= 0; --i) {
        // A task told of the change may remove others, so the index is checked against the current
        // count.
        if (i < brain.Count()) {
            brain.TaskAt(i)->ParentChanged(node, newParent, oldParent, mode, transfer);
        }
    }
    // When an ancestor moves, the agent's update container changes only when
    // no container lies between the two.
    for (Node* between = node == this ? nullptr : GetParent(); between;
         between = between == node ? nullptr : between->GetParent()) {
        // The moved node counts too: if it is itself a container, the agent stays with it and
        // nothing changes.
        if (between->IsA(Container::StaticClass())) {
            return;
        }
    }
    ChangeUpdateContainer(this, newParent, oldParent);
}

void Agent::ClearOrder() {
    SetLevel(0);
    Order(0, 0);
}

int32_t Agent::TestFirst() {
    return 0;
}

void Agent::SetLevel(int32_t) {}

int32_t Agent::TestSecond() {
    return 0;
}

int32_t Agent::TestThird() {
    return 0;
}

Angle Agent::Heading() {
    const float* m = WorldMatrix().m;
    // m[8] = 0 with m[10] = 1 gives heading 0; a uniform scale cancels out in the quotient.
    return RadiansToAngle(std::atan2(-m[8], m[10]));
}

void Agent::SetPhysicsMode(int32_t mode, int32_t) {
    // Without physics the mode is dropped, not remembered for later.
    if (physics) {
        physics->SetMode(mode);
    }
}

void Agent::SetLink(void* pointer) {
    link = pointer;
}
