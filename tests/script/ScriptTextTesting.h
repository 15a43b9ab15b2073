#pragma once

#include <memory>
#include <regex>
#include <string>

#include "ScriptTesting.h"
#include "script/ScriptElement.h"
#include "script/ScriptParser.h"

// The dump of a parse of the text (a whole script by default), its lines
// joined with '\n' and a call's address left out ("CALL Print( ...").
inline std::string DumpOf(const std::string& text, int32_t mode = ScriptParser::kWholeScript) {
    ScriptParser parser;
    std::unique_ptr<ScriptElement> tree(parser.Parse(text.data(), static_cast<int32_t>(text.size()), mode));
    LogCapture capture;
    ScriptElement::DumpOrNull(Log(), tree.get());
    Log() << EndLine;
    std::string joined;
    for (const std::string& line : capture.Lines()) {
        joined += (joined.empty() ? "" : "\n") + line;
    }
    return std::regex_replace(joined, std::regex("CALL @[0-9A-Fa-f]+: "), "CALL ");
}

// Compiles a script into a generator kept by the test, so its code can be
// read word by word; the tree lives as long as the fixture.
class ScriptText : public ScriptTest {
protected:
    void TearDown() override {
        for (Ref<VirtualMachine>& machine : machines) {
            machine->Finish();
        }
        machines.clear();
        ScriptTest::TearDown();
    }

    // Parses and compiles the script; the code words are then the
    // generator's until Layout.
    bool Compile(const std::string& text) {
        source = text;
        tree.reset(static_cast<ParsedScript*>(
            parser.Parse(source.data(), static_cast<int32_t>(source.size()), ScriptParser::kWholeScript)));
        c.Begin(parser.LastProperty() != nullptr);
        return tree && tree->Compile(c, nullptr, nullptr);
    }

    // Whether the word occurs among the code words from a position on.
    bool Emitted(uint32_t word, int32_t from = 0) const {
        for (int32_t at = from; at < c.Position(); at += 4) {
            if (c.Word(at) == word) {
                return true;
            }
        }
        return false;
    }

    // Runs the script through RunText with a loop after it that never ends,
    // so the machine stops on its budget with the script's values on its
    // stack (word 0 is the argument, the globals follow).
    VirtualMachine* Hold(const std::string& text) {
        const std::string held = text + "\nwhile 1 { }";
        Ref<VirtualMachine> machine = VirtualMachine::RunText(held.c_str(), 0, nullptr, 0);
        if (!machine) {
            return nullptr;
        }
        machines.push_back(machine);
        return machine;
    }

    static float RealAt(const VirtualMachine* machine, int32_t word) {
        const uint32_t bits = machine->StackWord(word);
        float x = 0.0f;
        std::memcpy(&x, &bits, sizeof(x));
        return x;
    }

    static std::string TextAt(const VirtualMachine* machine, int32_t word) {
        return ScriptValuesText(ScriptHandles::GetBuffer(machine->StackWord(word)));
    }

    std::string source;
    ScriptParser parser;
    std::unique_ptr<ParsedScript> tree;
    std::vector<Ref<VirtualMachine>> machines;
};
