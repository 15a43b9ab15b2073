/*
 * Runs a script as a part of a scene node, one slice at a time. A write to "Program" or a call of
 * In leads to Start, which executes the text on the owner node. At a yield point Resume sets
 * kPaused and registers with the node's parent; Update later takes that registration back and lets
 * the base machine go on. The flag and the registration have to change together, so attaching,
 * detaching, reparenting and restarting each look at kPaused first. The plain Script object at the
 * end has no node and runs its program in a machine of its own.
 */
#include "script/ScriptController.h"

#include "core/Console.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/Node.h"
#include "script/ScriptTypes.h"
#include "script/VMCode.h"

namespace {

// Filled in when the two classes register: SetProperty recognises the program by the first, and
// Script::In fires its signal through the second.
PropertyInfo* programInfo = nullptr;
PropertyInfo* outInfo = nullptr;

// The cast is unchecked. It holds because the method is declared on the ScriptController record,
// so the handle's object has to be one.
int32_t ControllerIn(const Property& handle, intptr_t) {
    static_cast<ScriptController*>(handle.object)->In();
    return 1;
}

int32_t ScriptIn(const Property& handle, intptr_t) {
    static_cast<Script*>(handle.object)->In();
    return 1;
}

// The container a node's waiting parts are updated by: the nearest at or
// above it.
Node* UpdatingContainer(Node* node) {
    // The search begins at the node itself, so a container passed in is its own answer. A null
    // node, or a chain without a container, gives null.
    while (node && !node->HasFlags(ComponentFlag::kContainer)) {
        node = node->GetParent();
    }
    return node;
}

}  // namespace

ScriptController::ScriptController() {
    flags |= MachineFlag::kYieldAtYieldPoints;
}

ScriptController::ScriptController(const ScriptController& other) : VirtualMachine(other) {
    Log() << "**ERR** " << "TODO: Implement ScriptController copy constructor + code sharing" << EndLine;
}

ScriptController::~ScriptController() {
    Log() << "--DBG-- " << Log().IndentText() << "Destroying ScriptController " << static_cast<const void*>(this)
          << EndLine;
}

Class* ScriptController::StaticClass() {
    ClassOrder::Ensure();
    static Class record("ScriptController", sizeof(ScriptController), VirtualMachine::StaticClass(),
                        []() -> Object* { return new ScriptController(); },
                        [](const Object* source) -> Object* {
                            return new ScriptController(*static_cast<const ScriptController*>(source));
                        });
    // StaticClass is called again by each GetClass, so the declarations, made with new, stand
    // behind this guard.
    if (record.BeginRegistration()) {
        programInfo = new PropertyInfo("Program", PropertyType::kString, PropertyFlag::kSetter,
                                       MemberOffset(&ScriptController::Program), &record);
        PropertyInfo::DeclareMethod("In", PropertyFlag::kMethod, &ControllerIn, &record);
    }
    return &record;
}

void ScriptController::SetProperty(const Property& handle, const void* value) {
    if (!handle.Is(programInfo)) {
        VirtualMachine::SetProperty(handle, value);
        return;
    }
    // Stored before Start, which reads it. Without a node the text just stays here, and an empty
    // text leaves a waiting script as it is, because Start returns at once.
    Program = *static_cast<const String*>(value);
    if (OwnerNode) {
        Start();
    }
}

Object* ScriptController::Copy(CopyMap& map, int32_t copyFlags, Object* copy) {
    if (!copy) {
        // GetClass is virtual, so a derived class with a copy function is copied as its own type.
        // A copy handed in by the caller is used as it is.
        const CopyFunction function = GetClass()->GetCopy();
        copy = function ? function(this) : new ScriptController(*this);
    }
    Log() << "**ERR** " << "TODO: Implement ScriptController copy + code sharing" << EndLine;
    return Component::Copy(map, copyFlags | CopyFlag::kReal, copy);
}

bool ScriptController::Attach(Compound* owner) {
    // An owner that is not a Node is accepted without effect: the answer is still true, but
    // OwnerNode does not change.
    Node* node = ObjectCast<Node>(owner);
    if (!node) {
        return true;
    }
    OwnerNode = node;
    // The machine's argument names its node without holding it: the node
    // holds the controller.
    if (top == 0) {
        Push(0, 0);
    }
    // A nonzero tag marks a value that must be released before the slot is overwritten. The tag
    // then becomes 0, which is how Detach knows the slot holds the bare node handle.
    if (tags[0]) {
        ReleaseValue(stack[0], tags[0]);
        tags[0] = 0;
    }
    stack[0] = ScriptHandles::OfObject(node);
    // A controller that was already waiting when it got its node has no registration yet, and
    // without one no update would reach it.
    if (flags & MachineFlag::kPaused) {
        RegisterWithContainer();
    }
    return true;
}

void ScriptController::Detach(Compound* owner) {
    if (!OwnerNode || owner != OwnerNode) {
        return;
    }
    // This needs both the flag and OwnerNode, so it comes before either is cleared.
    if ((flags & MachineFlag::kPaused) && OwnerNode->GetParent()) {
        OwnerNode->GetParent()->UnregisterForUpdate(OwnerNode, this);
    }
    flags &= ~MachineFlag::kPaused;
    OwnerNode = nullptr;
    if (top > 0 && !tags[0]) {
        stack[0] = 0;
    }
    Finish();
}

bool ScriptController::Update() {
    if (!OwnerNode) {
        // Taken off its node: the script has no object to run on.
        flags &= ~MachineFlag::kPaused;
        return true;
    }
    // Unregisters before the slice runs, because the slice may reach another yield point and
    // register again through Resume. In the other order that new registration would be lost.
    if (OwnerNode->GetParent()) {
        OwnerNode->GetParent()->UnregisterForUpdate(OwnerNode, this);
    }
    // Steps past the yield point and runs the next slice.
    VirtualMachine::Resume();
    return true;
}

void ScriptController::ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t, const Matrix*) {
    if (!(flags & MachineFlag::kPaused) || !OwnerNode || !node) {
        return;
    }
    // When an ancestor moved, a container between it and the controller's
    // node keeps the registration where it is.
    if (node != OwnerNode) {
        // Climbs from the controller's node to the one that moved. With parents A, then B, and B
        // moved, A is tested and then B; if either is a container, the registration stays.
        for (Node* at = OwnerNode->GetParent(); at; at = at->GetParent()) {
            if (at->HasFlags(ComponentFlag::kContainer)) {
                return;
            }
            if (at == node) {
                break;
            }
        }
    }
    // The searches start at the two parents. Two parents under the same container give the same
    // answer, and nothing is changed.
    Node* former = UpdatingContainer(oldParent);
    Node* next = UpdatingContainer(newParent);
    if (former != next) {
        ChangeUpdateContainer(next, former);
    }
}

// The flag is set even when there is no node or parent to register with, so that Attach or
// ParentChanged can register later. Update calls the base version by its qualified name, since
// this override would only wait again.
void ScriptController::Resume() {
    flags |= MachineFlag::kPaused;
    RegisterWithContainer();
}

void ScriptController::ChangeUpdateContainer(Node* newContainer, Node* oldContainer) {
    if (!(flags & MachineFlag::kPaused) || !OwnerNode) {
        return;
    }
    // Either container may be null, which skips its half: a node taken out of the tree only
    // unregisters.
    if (oldContainer) {
        oldContainer->UnregisterForUpdate(OwnerNode, this);
    }
    if (newContainer) {
        newContainer->RegisterForUpdate(OwnerNode, this);
    }
}

void ScriptController::Start() {
    if (Program.IsEmpty()) {
        return;
    }
    // A restart while waiting for an update leaves that wait first.
    if ((flags & MachineFlag::kPaused) && OwnerNode && OwnerNode->GetParent()) {
        OwnerNode->GetParent()->UnregisterForUpdate(OwnerNode, this);
    }
    // Cleared after the test above has used it, so the new run begins with no wait outstanding.
    flags &= ~MachineFlag::kPaused;
    Execute(Program, OwnerNode, false);
}

void ScriptController::In() {
    flags &= ~MachineFlag::kYieldAtYieldPoints;
    Start();
}

void ScriptController::RegisterWithContainer() {
    if (OwnerNode && OwnerNode->GetParent()) {
        OwnerNode->GetParent()->RegisterForUpdate(OwnerNode, this);
    }
}

Class* Script::StaticClass() {
    ClassOrder::Ensure();
    static Class record("Script", sizeof(Script), Object::StaticClass(), []() -> Object* { return new Script(); },
                        [](const Object* source) -> Object* { return new Script(*static_cast<const Script*>(source)); });
    if (record.BeginRegistration()) {
        record.SetCategory("Actions");
        PropertyInfo::DeclareMethod("In", PropertyFlag::kMethod, &ScriptIn, &record);
        outInfo = PropertyInfo::DeclareSignal("Out", &record);
        new PropertyInfo("Program", PropertyType::kString, 0, MemberOffset(&Script::Program), &record);
    }
    return &record;
}

void Script::In() {
    // A program still waiting after its first slice keeps its machine alive
    // until it ends.
    const Ref<VirtualMachine> machine = new VirtualMachine();
    // The local reference holds the machine until this function returns, so it is still there
    // while "Out" is being handled.
    machine->Execute(Program, nullptr);
    Property::ForInfo(this, outInfo).Invoke(0);
}
