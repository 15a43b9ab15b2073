#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "object/Clock.h"
#include "core/Ref.h"
#include "object/Object.h"
#include "script/ScriptHandles.h"
#include "script/ScriptTimer.h"
#include "script/ScriptTypes.h"
#include "script/ScriptValues.h"
#include "script/StateMessage.h"
#include "script/VMCode.h"
#include "script/VMCompiler.h"
#include "script/VirtualMachine.h"

// What the test commands saw, in order.
inline std::vector<int32_t>& Notes() {
    static std::vector<int32_t> notes;
    return notes;
}

// Note(Integer): records its argument.
inline int32_t Note(VirtualMachine* machine) {
    Notes().push_back(machine->PopInt());
    return 0;
}

// Twice(Integer) -> Integer.
inline int32_t Twice(VirtualMachine* machine) {
    machine->PushInt(machine->PopInt() * 2);
    return 0;
}

// The object a blocking test command hands out as its wait token, and the
// result slot it was told.
struct Waiting {
    static Ref<Object>& Token() {
        static Ref<Object> token;
        return token;
    }
    static int32_t& Slot() {
        static int32_t slot = 0;
        return slot;
    }
};

// Wait(): blocks until the test replies about Waiting::Token().
inline int32_t Wait(VirtualMachine* machine) {
    Waiting::Slot() = machine->StackOffset();
    return static_cast<int32_t>(ScriptHandles::OfObject(Waiting::Token()));
}

// An object that counts its destructions.
class Counted : public Object {
public:
    ~Counted() override { ++Gone(); }
    static int& Gone() {
        static int gone = 0;
        return gone;
    }
};

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        Notes().clear();
        Counted::Gone() = 0;
        Waiting::Token() = new Object();
        step = EngineClock()->TimeStep;
    }
    void TearDown() override {
        Waiting::Token() = nullptr;
        ScriptTimer::CancelAll();
        EngineClock()->TimeStep = step;
    }

    int32_t step = 0;

    // A handler entry's parameter types, none by default.
    struct Params {
        int32_t types[5] = {0, 0, 0, 0, 0};
    };

    // A machine on the code, started.
    static Ref<VirtualMachine> Start(VMCode* code) {
        Ref<VirtualMachine> machine = new VirtualMachine(code, nullptr, 0);
        code->Release();
        machine->Start();
        return machine;
    }

    // The reply a blocking command arranges, sent at once.
    static int32_t Reply(VirtualMachine* machine, int32_t id, Object* subject, int32_t slot, int32_t result = 0) {
        StateMessage reply(id, subject, machine, slot, result);
        return machine->Receive(&reply);
    }

    static int32_t Send(VirtualMachine* machine, int32_t id, Object* subject = nullptr) {
        UberMessage message(id, subject, machine);
        return machine->Receive(&message);
    }

    VMCompiler c;
};

// The characters of a buffer as a std::string.
inline std::string ScriptValuesText(const ByteBuffer* buffer) {
    return buffer ? std::string(reinterpret_cast<const char*>(buffer->Data()), static_cast<size_t>(buffer->Length()))
                  : std::string();
}

// A two-operand instruction on the generator's stack: two values of four
// bytes become one of the result type.
inline void Binary(VMCompiler& c, uint32_t op, int32_t resultType) {
    c.Emit(op);
    c.SetDepth(c.Depth() - 8);
    c.PushType(resultType);
}
