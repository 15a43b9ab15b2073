#pragma once

#include <string>
#include <vector>

#include "ScriptTextTesting.h"
#include "script/ScriptLibrary.h"
#include "script/ScriptNativeFn.h"

// What the recording commands saw, in order, as text.
inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// A fixture whose commands go when it ends.
class Commands : public ScriptText {
protected:
    void SetUp() override {
        ScriptText::SetUp();
        Calls().clear();
        kept = ScriptNativeFn::Commands();
    }
    void TearDown() override {
        ScriptText::TearDown();
        ScriptNativeFn::UnregisterAfter(kept);
    }

    // The newest command of the name.
    static const ScriptNativeFn* Newest(const char* name) {
        for (const ScriptNativeFn* fn = ScriptNativeFn::Commands(); fn; fn = fn->Next) {
            if (MatchNameNoCase(fn->Name, name, static_cast<int32_t>(std::strlen(name)))) {
                return fn;
            }
        }
        return nullptr;
    }

    // The log lines of running the text, or of failing to.
    static std::vector<std::string> Run(const char* text, bool* ran = nullptr) {
        LogCapture log;
        Ref<VirtualMachine> machine = VirtualMachine::RunText(text, 0, nullptr, 0);
        if (ran) {
            *ran = machine != nullptr;
        }
        if (machine) {
            machine->Finish();
        }
        return log.Lines();
    }

    const ScriptNativeFn* kept = nullptr;
};
