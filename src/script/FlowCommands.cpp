// The commands that wait, run other scripts, move and play nodes, and reach
// the game and the System.
#include "script/FlowCommands.h"

#include "core/Console.h"
#include "object/Clock.h"
#include "scene/Container.h"
#include "scene/DelayedMessage.h"
#include "scene/Node.h"
#include "scene/Signal.h"
#include "scene/StateMessage.h"
#include "script/ScriptHost.h"
#include "script/ScriptNativeFn.h"
#include "script/VirtualMachine.h"
#include "ui/FrameRate.h"

namespace {

// Queues the reply that wakes the machine after the delay: its entry is the
// wait token, and the blocked call's frame will lie where the stack top
// stands now that the arguments are gone.
int32_t PostWakeUp(VirtualMachine* m, int32_t delay) {
    const StateMessage wake(MessageIds::kOperationComplete, nullptr, m, m->StackOffset(), 0);
    DelayedMessage* entry = PostMessage(delay, wake);
    return static_cast<int32_t>(ScriptHandles::OfObject(&entry->message));
}

// The token of a machine just started for the caller: the machine while it
// still runs (it holds itself), which then tells the caller when it ends;
// else 0. A script that ended in its first slice has no one to tell: its
// caller has not begun to wait.
int32_t WaitFor(const Ref<VirtualMachine>& machine, VirtualMachine* caller) {
    if (machine && (machine->Flags() & MachineFlag::kRunning)) {
        machine->SetCaller(caller, caller->StackOffset());
        return static_cast<int32_t>(ScriptHandles::OfObject(machine.Get()));
    }
    return 0;
}

// Sleep( Integer ms): the delay is kept in 16 bits, as the message queue of
// old did, so values whose low half reads 0 or below wait one frame.
int32_t Sleep(VirtualMachine* m) {
    const int32_t ms = static_cast<int16_t>(m->PopInt() & 0xFFFF);
    return PostWakeUp(m, ms);
}

// Run( String ScriptName)
int32_t Run(VirtualMachine* m) {
    const String name = m->PopString();
    const bool nests = VirtualMachine::CanNest();
    const Ref<VirtualMachine> machine = VirtualMachine::RunFile(name, nullptr, nullptr, 0);
    if (!machine) {
        // Too deep a run has said so already.
        if (nests) {
            Log() << "**ERR** " << "Can't find a script called " << name << EndLine;
        }
        return 0;
    }
    return WaitFor(machine, m);
}

// Execute( String Script): a text that does not compile gives no machine,
// so the caller goes on rather than wait for an end that cannot come.
int32_t Execute(VirtualMachine* m) {
    const String text = m->PopString();
    const bool nests = VirtualMachine::CanNest();
    const Ref<VirtualMachine> machine =
        text.IsEmpty() ? nullptr : VirtualMachine::RunText(text.Text(), text.Length(), nullptr, 0);
    if (!machine) {
        if (nests) {
            Log() << "**ERR** " << "Unable to execute " << text << EndLine;
        }
        return 0;
    }
    return WaitFor(machine, m);
}

// Reset()
int32_t Reset(VirtualMachine*) {
    if (ScriptHost* host = ScriptHost::Installed()) {
        host->Reset();
    }
    return 0;
}

// Object Load( String Name, Object Root = NULL)
int32_t Load(VirtualMachine* m) {
    const String name = m->PopString();
    const Ref<Object> root = m->PopObject();
    ScriptHost* host = ScriptHost::Installed();
    const Ref<Object> loaded = host ? host->Load(name, ObjectCast<Node>(root.Get())) : nullptr;
    m->PushObject(loaded);
    return 0;
}

// Save( String Name, Object Root = NULL, Enum <REFERENCE=0|FULL> Mode = REFERENCE)
int32_t Save(VirtualMachine* m) {
    const String name = m->PopString();
    Ref<Object> root = m->PopObject();
    const int32_t mode = m->PopInt();
    if (!root) {
        root = CurrentWorld().Get();
    }
    if (ScriptHost* host = ScriptHost::Installed()) {
        host->Save(name, root, mode != 0);
    }
    return 0;
}

// Exit(): the shut-down runs once the main loop has returned, never from
// inside the script that asked for it.
int32_t Exit(VirtualMachine*) {
    Log() << "++LOG++ " << "Exit command ... shutting down ..." << EndLine;
    if (ScriptHost* host = ScriptHost::Installed()) {
        host->RequestExit();
    }
    return 0;
}

// Move( Node N, Velocity V, int Animation): one frame's step, then a wait
// for the next frame. Without a node the script goes on at once.
int32_t Move(VirtualMachine* m) {
    const Ref<Object> object = m->PopObject();
    const Vector v = m->PopVector();
    m->PopInt();
    Node* node = ObjectCast<Node>(object.Get());
    if (!node) {
        return 0;
    }
    const float step = EngineClock()->stepSeconds;
    const float motion[6] = {v.x * step, v.y * step, v.z * step, 0.0f, 0.0f, 0.0f};
    node->Move(motion, 1.0f, nullptr);
    return PostWakeUp(m, 0);
}

// Play( Node N, String Animation = "Idle", Real Speed = 1.0)
int32_t Play(VirtualMachine* m) {
    const Ref<Object> object = m->PopObject();
    const String animation = m->PopString();
    const float speed = m->PopReal();
    if (Component* component = ObjectCast<Component>(object.Get())) {
        component->Play(Signal(animation), speed, nullptr);
    }
    return 0;
}

// Res( Integer Width = 0, Integer Height = 0): the first mode of the size
// given, current or not.
int32_t Res(VirtualMachine* m) {
    const int32_t width = m->PopInt();
    const int32_t height = m->PopInt();
    ScriptHost* host = ScriptHost::Installed();
    if (!host || (width <= 0 && height <= 0)) {
        return 0;
    }
    const int32_t count = host->DisplayModeCount();
    for (int32_t i = 0; i < count; ++i) {
        int32_t w = 0;
        int32_t h = 0;
        String name;
        if (host->DisplayModeAt(i, w, h, name) && (width <= 0 || w == width) && (height <= 0 || h == height)) {
            host->SetDisplayMode(i);
            return 0;
        }
    }
    return 0;
}

// DisplayModes()
int32_t DisplayModes(VirtualMachine*) {
    ScriptHost* host = ScriptHost::Installed();
    if (!host) {
        return 0;
    }
    const int32_t count = host->DisplayModeCount();
    const int32_t current = host->CurrentDisplayMode();
    for (int32_t i = 0; i < count; ++i) {
        int32_t w = 0;
        int32_t h = 0;
        String name;
        host->DisplayModeAt(i, w, h, name);
        Log() << i << ") " << name << (i == current ? " (*Active)" : "") << EndLine;
    }
    return 0;
}

// DisplayMode( int Idx)
int32_t DisplayMode(VirtualMachine* m) {
    const int32_t index = m->PopInt();
    ScriptHost* host = ScriptHost::Installed();
    if (host && index >= 0 && index < host->DisplayModeCount() && index != host->CurrentDisplayMode()) {
        host->SetDisplayMode(index);
    }
    return 0;
}

// FPS()
int32_t Fps(VirtualMachine*) {
    FrameRate::Toggle();
    return 0;
}

// int Timer(): milliseconds of the System's clock, wrapping with it.
int32_t Timer(VirtualMachine* m) {
    ScriptHost* host = ScriptHost::Installed();
    m->PushInt(static_cast<int32_t>((host ? host->Microseconds() : 0u) / 1000u));
    return 0;
}

}  // namespace

void RegisterFlowCommands(bool outside) {
    RegisterCommand(&Sleep, "Sleep( Integer ms)", true);
    RegisterCommand(nullptr, "Step()", true);
    if (!outside) {
        return;
    }
    RegisterCommand(&Run, "Run( String ScriptName)", true);
    RegisterCommand(&Execute, "Execute( String Script)", true);
    RegisterCommand(&Reset, "Reset()", false);
    RegisterCommand(&Load, "Object Load( String Name, Object Root = NULL)", false);
    RegisterCommand(&Save, "Save( String Name, Object Root = NULL, Enum <REFERENCE=0|FULL> Mode = REFERENCE)", false);
    RegisterCommand(&Exit, "Exit()", false);
}

void RegisterMotionCommands() {
    RegisterCommand(&Move, "Move( Node N, Velocity V, int Animation)", true);
    RegisterCommand(&Play, "Play( Node N, String Animation = \"Idle\", Real Speed = 1.0)", true, "Play a behaviour");
}

void RegisterDisplayCommands(bool outside) {
    if (outside) {
        RegisterCommand(&Res, "Res( Integer Width = 0, Integer Height = 0)", false);
        RegisterCommand(&DisplayModes, "DisplayModes()", false);
        RegisterCommand(&DisplayMode, "DisplayMode( int Idx)", false);
    }
    RegisterCommand(&Fps, "FPS()", false);
    RegisterCommand(&Timer, "int Timer()", false);
}
