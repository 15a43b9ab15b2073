#pragma once

#include <cstdint>

#include "core/String.h"
#include "script/VirtualMachine.h"

class Node;

// A script machine that is a part of a node: its "Program" (script text, or
// the name of a ".cs" script) runs with the node as its own object. At each
// yield point (Step, the yield after a blocking call, the end of the
// initialisation code) it waits for the next update of the container nearest
// above its node; "In" restarts it without those waits.
class ScriptController : public VirtualMachine {
public:
    // Idle, no code; waits at yield points.
    ScriptController();
    // The machine's copy with no program and no node: idle until a program
    // is written to it while it is attached.
    ScriptController(const ScriptController& other);
    // Logged, for tracing controllers that outlive their scenes.
    ~ScriptController() override;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    // "Program" replaces the program and, on a node, starts it; any other
    // property is the script's own (its Set event).
    void SetProperty(const Property& handle, const void* value) override;
    // Logs that the copy shares nothing yet and records the pair.
    Object* Copy(CopyMap& map, int32_t flags, Object* copy) override;
    // A node becomes the owner; attaching does not start the program.
    bool Attach(Compound* owner) override;
    // Taken off its node, the controller stops its script: a node that lets
    // it go thereby ends it.
    void Detach(Compound* owner) override;
    // The container's update: the next slice after the yield point.
    bool Update() override;
    // A waiting controller's registration follows its node to the container
    // now nearest above it, or goes when there is none.
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t mode, const Matrix* transfer) override;
    // At a yield point: waits for the next update.
    void Resume() override;
    // Moves a waiting controller's registration between containers.
    virtual void ChangeUpdateContainer(Node* newContainer, Node* oldContainer);

    // Runs the program (when there is one) from its start on the node.
    void Start();
    // Starts the program without waits at yield points.
    void In();

    // Not counted: the node holds the controller.
    Node* OwnerNode = nullptr;
    String Program;

private:
    void RegisterWithContainer();
};

// A plain object holding a "Program": each "In" runs it in a new machine
// and fires "Out" once its first slice has run.
class Script : public Object {
public:
    Script() = default;
    // Shares the program.
    Script(const Script& other) : Object(other), Program(other.Program) {}

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }

    void In();

    String Program;
};
