// Running script text and files: parse, compile, start.
#include <cstring>

#include "core/Console.h"
#include "core/FileBuffer.h"
#include "persist/ModuleScripts.h"
#include "persist/ReplacingFile.h"
#include "persist/Resource.h"
#include "script/ScriptParser.h"
#include "script/ScriptTypes.h"
#include "script/VirtualMachine.h"

namespace {

// A script that runs a script blocks in the caller's slice, so a file that
// runs itself would nest without end: running text, files and Execute go at
// most this deep.
constexpr int32_t kMaxNesting = 32;
int32_t nesting = 0;

// One more level for the scope, when there is room for it; else the run of
// the named script is refused, logged.
class Nesting {
public:
    Nesting() : entered(nesting < kMaxNesting) {
        if (entered) {
            ++nesting;
        }
    }
    ~Nesting() {
        if (entered) {
            --nesting;
        }
    }
    bool Refused(const String& name) const {
        if (!entered) {
            Log() << "**ERR** " << "Script nesting deeper than " << kMaxNesting << " levels: " << name << EndLine;
        }
        return !entered;
    }

private:
    bool entered;
};

// The compiled code of a whole script, or null (logged).
VMCode* CompileText(ScriptParser& parser, const char* text, int32_t length) {
    ScriptElement* tree = parser.Parse(text, length, ScriptParser::kWholeScript);
    if (!tree) {
        return nullptr;
    }
    VMCompiler compiler;
    VMCode* code = compiler.Compile(static_cast<ParsedScript*>(tree), parser.LastProperty());
    delete tree;
    return code;
}

// A "Scripts" resource read whole; false when there is no such file (the
// resolved size, below 1, is given).
bool ReadScript(const String& name, Module* module, FileBuffer& file, int32_t& size) {
    Resource resource(&ResourceKind::Scripts, Resource::kRead, name, module);
    resource.Resolve();
    size = resource.size;
    return resource.size >= 1 && file.Load(NativePath(resource.path).c_str()) >= 1;
}

// The runner of the modules' "init" scripts.
class ModuleInitRunner : public ModuleScriptRunner {
public:
    Ref<Object> RunFile(const String& scriptName, Module* module, Object* object, int32_t) override {
        return Ref<Object>(VirtualMachine::RunFile(scriptName, module, object, 0));
    }
};

}  // namespace

Ref<VirtualMachine> VirtualMachine::RunText(const char* text, int32_t length, Object* caller, int32_t replySlot) {
    if (!text) {
        return nullptr;
    }
    if (length <= 0) {
        length = static_cast<int32_t>(std::strlen(text));
    }
    const Nesting level;
    if (level.Refused(String::WrapData(text, length))) {
        return nullptr;
    }
    VMCode* code = CompileText(ScriptParser::Shared(), text, length);
    if (!code) {
        return nullptr;
    }
    Ref<VirtualMachine> machine = new VirtualMachine(code, caller, replySlot);
    code->Release();
    machine->Start();
    return machine;
}

Ref<VirtualMachine> VirtualMachine::RunFile(const String& name, Module* module, Object* caller, int32_t replySlot) {
    if (!CanNest()) {
        Nesting().Refused(name);
        return nullptr;
    }
    FileBuffer file;
    int32_t size = 0;
    if (!ReadScript(name, module, file, size)) {
        Log() << "**ERR** " << "Unable to resolve script " << name << EndLine;
        return nullptr;
    }
    return RunText(file.Text(), file.Length(), caller, replySlot);
}

bool VirtualMachine::CanNest() {
    return nesting < kMaxNesting;
}

void VirtualMachine::Execute(const String& text, Object* argument, bool holdArgument) {
    Finish();
    const Nesting level;
    if (level.Refused(text)) {
        return;
    }
    FileBuffer file;
    const char* source = text.Text();
    int32_t length = text.Length();
    if (text.EndsWithNoCase(String::Wrap(".cs"))) {
        int32_t size = 0;
        if (!ReadScript(text, nullptr, file, size)) {
            Log() << "**ERR** " << "Unable to resolve Script " << text << " with " << (size < 1 ? size : 0)
                  << " bytes" << EndLine;
            return;
        }
        source = file.Text();
        length = file.Length();
    }
    // Execute may run inside a parse of the shared parser's caller: it
    // parses with its own.
    ScriptParser parser;
    VMCode* compiled = length > 0 ? CompileText(parser, source, length) : nullptr;
    ReleaseStack(0);
    keptObjects.Clear();
    flags &= ~(MachineFlag::kRunning | MachineFlag::kPaused);
    InstallCode(compiled);
    if (compiled) {
        compiled->Release();
    }
    // The argument is held like every reference on the stack, so its word
    // is released with the stack; an owner is named only, so that the two
    // do not keep each other alive.
    const bool held = argument && holdArgument;
    if (held) {
        argument->AddRef();
    }
    Push(ScriptHandles::OfObject(argument), held ? ScriptType::kObject : 0);
    // Without code nothing would ever end the run and drop the machine's
    // hold on itself.
    if (compiled) {
        Start();
    }
}

void VirtualMachine::InstallModuleRunner() {
    static ModuleInitRunner runner;
    ModuleScriptRunner::Install(&runner);
}
