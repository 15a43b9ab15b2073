// Compiling calls of native commands, and dialogs.
#include "core/Console.h"
#include "script/ScriptElement.h"
#include "script/ScriptNativeFn.h"
#include "script/ScriptParser.h"
#include "script/ScriptTypes.h"

namespace {

// Pushes an Enum argument or default: a name that is one of the words.
bool PushEnumWord(VMCompiler& c, const ScriptNativeParam& param, const ScriptElement* value) {
    if (!value || value->Kind() != ElementKind::kName) {
        return false;
    }
    const TextSpan& text = static_cast<const ScriptSymbol*>(value)->text;
    for (const ScriptEnumWord& word : param.Words) {
        if (MatchNameNoCase(word.word, text.begin, text.Length())) {
            c.PushInt(word.value);
            return true;
        }
    }
    return false;
}

// One value for a parameter, as its type asks.
bool CompileArgument(VMCompiler& c, ScriptCodeBlock* scope, const ScriptNativeParam& param, ScriptElement* value) {
    if (param.Type == ScriptType::kEnum) {
        return PushEnumWord(c, param, value);
    }
    int32_t type = param.Type;
    return value && value->Compile(c, scope, &type);
}

// One try of a command for the call: the defaults of the parameters the
// call leaves out, the arguments, the implicit object, the call, its result.
// On failure the caller takes the code back.
bool TryCommand(ScriptFnCall& call, const ScriptNativeFn& fn, bool implicit, VMCompiler& c, ScriptCodeBlock* scope,
                int32_t* requested, const VMCompiler::Mark& entry) {
    const int32_t given = call.arguments.Count();
    const int32_t missing = fn.ParamCount - given - (implicit ? 1 : 0);
    if (missing > fn.DefaultCount) {
        return false;
    }
    // Both lists run last first: the last argument goes to the last
    // parameter, and the first parameter ends on top of the stack.
    const ScriptNativeParam* param = fn.Params;
    for (int32_t i = 0; i < missing && param; ++i, param = param->Next) {
        if (!CompileArgument(c, scope, *param, param->Default)) {
            if (c.Reports()) {
                Log() << "**ERR** " << "Unable to compile default argument: ";
                ScriptElement::DumpOrNull(Log(), param->Default);
                Log() << EndLine;
            }
            return false;
        }
    }
    int32_t next = given - 1;
    for (; param && next >= 0; param = param->Next, --next) {
        if (!call.CompileArgument(c, scope, next, *param)) {
            return false;
        }
    }
    if (next >= 0) {
        return false;
    }
    if (param) {
        if (param->Next) {
            return false;
        }
        int32_t type = param->Type;
        if (call.subject) {
            if (!call.subject->Compile(c, scope, &type)) {
                return false;
            }
        } else if (type == ScriptType::kObject) {
            VariableDescriptor owner;
            owner.type = ScriptType::kObject;
            owner.slot = ~0;
            if (!ScriptVariable::Load(owner, c, scope, &type)) {
                return false;
            }
        } else {
            return false;
        }
    }
    const int32_t after = entry.depth - call.extraBytes;
    c.SetDepth(after);
    fn.EmitCall(c, entry.depth, entry.position, call.noWait != 0);
    if (!fn.ReturnType) {
        return !requested;
    }
    c.PushType(fn.ReturnType);
    if (requested) {
        return c.Convert(fn.ReturnType, *requested);
    }
    // A result given at the console is printed; one that has no text is
    // dropped.
    int32_t text = ScriptType::kString;
    if (c.Convert(fn.ReturnType, text)) {
        c.Emit(Op::kPrintString);
        c.SetDepth(after);
    } else {
        c.Unwind(after, false);
    }
    return true;
}

// A reading of a call: a command of its name, with or without the implicit
// object.
struct Reading {
    const ScriptNativeFn* fn;
    bool implicit;
};

}  // namespace

bool ScriptFnCall::CompileArgument(VMCompiler& c, ScriptCodeBlock* scope, int32_t i, const ScriptNativeParam& param) {
    if (failuresOf != c.Generation()) {
        failures.Clear();
        failuresOf = c.Generation();
    }
    int32_t known = -1;
    for (int32_t k = 0; k < failures.Count() && known < 0; ++k) {
        if (failures[k].argument == i && failures[k].type == param.Type) {
            known = k;
        }
    }
    // Compiled again only to report its errors, when they were not.
    if (known >= 0 && (failures[known].reported || c.Hushed())) {
        return false;
    }
    if (::CompileArgument(c, scope, param, arguments[i])) {
        return true;
    }
    if (known < 0) {
        failures.Append(Failure{i, param.Type, false});
        known = failures.Count() - 1;
    }
    failures[known].reported = failures[known].reported || !c.Hushed();
    return false;
}

bool ScriptFnCall::Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    if (!c.Spend()) {
        return false;
    }
    if (text.IsNoCase("sane")) {
        c.Emit(Op::kUnlimit);
        return true;
    }
    const VMCompiler::Mark entry = c.Save();
    Array<Reading> readings;
    for (const ScriptNativeFn* fn = ScriptNativeFn::Commands(); fn; fn = fn->Next) {
        if (MatchNameNoCase(fn->Name, text.begin, text.Length())) {
            const bool objectFirst = (fn->Flags & CommandFlag::kObjectFirst) != 0;
            readings.Append(Reading{fn, subject || objectFirst});
            if (objectFirst && !subject) {
                readings.Append(Reading{fn, false});
            }
        }
    }
    // Only the errors of the last reading tried are the call's; a name read
    // as a member or a value afterwards has none.
    const bool named = arguments.Count() == 0 && (subject || requested);
    for (int32_t r = 0; r < readings.Count(); ++r) {
        const bool hush = named || r + 1 < readings.Count();
        if (hush) {
            c.Hush();
        }
        const bool done = TryCommand(*this, *readings[r].fn, readings[r].implicit, c, scope, requested, entry);
        if (hush) {
            c.Unhush();
        }
        if (done) {
            return true;
        }
        c.Restore(entry);
    }
    if (subject && arguments.Count() == 0) {
        // subject.Name: a property or member read.
        ScriptSymbol name(text);
        ScriptOperation member(ScriptOperator::kDot, subject);
        member.right = &name;
        int32_t type = requested ? *requested : ScriptType::kString;
        const bool done = member.Compile(c, scope, &type);
        member.left = nullptr;
        member.right = nullptr;
        if (requested) {
            if (done) {
                *requested = type;
                return true;
            }
            c.Restore(entry);
            return false;
        }
        if (done) {
            c.Emit(Op::kPrintString);
            c.SetDepth(entry.depth);
            return true;
        }
        c.Restore(entry);
    } else if (arguments.Count() == 0 && requested) {
        ScriptSymbol name(text);
        if (name.Compile(c, scope, requested)) {
            return true;
        }
        c.Restore(entry);
        return false;
    }
    if (c.Reports()) {
        Report();
    }
    return false;
}

void ScriptFnCall::Report() const {
    bool named = false;
    for (const ScriptNativeFn* fn = ScriptNativeFn::Commands(); fn; fn = fn->Next) {
        if (!MatchNameNoCase(fn->Name, text.begin, text.Length())) {
            continue;
        }
        if (!named) {
            Log() << "Script error ";
            Dump(Log());
            Log() << EndLine << "Function syntax: " << EndLine;
            named = true;
        }
        Log() << "   " << fn->Signature << EndLine;
    }
    if (!named) {
        Log() << "Unknown script command ";
        Dump(Log());
        Log() << EndLine;
    }
}

namespace {

struct DialogOptions {
    ScriptDialog* dialog;
    ScriptCodeBlock* scope;
};

void CompileOption(VMCompiler& c, int32_t option, void* context) {
    const DialogOptions& options = *static_cast<const DialogOptions*>(context);
    options.dialog->options[option]->Compile(c, options.scope, nullptr);
}

}  // namespace

// The command gets the option labels below its own arguments, above an
// Integer 0 that ends them, and answers the chosen option's index, on which
// the options' blocks switch.
bool ScriptDialog::Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    if (options.Count() == 0) {
        return ScriptFnCall::Compile(c, scope, nullptr);
    }
    c.PushInt(0);
    int32_t labels = 0;
    for (ScriptDialogOption* option : options) {
        const VMCompiler::Mark before = c.Save();
        int32_t type = ScriptType::kString;
        if (option->label && option->label->Compile(c, scope, &type)) {
            ++labels;
        } else {
            c.Restore(before);
        }
    }
    // Only the labels that compiled lie on the stack for the command to
    // take.
    extraBytes = 4 * (labels + 1);
    int32_t index = ScriptType::kInteger;
    if (!ScriptFnCall::Compile(c, scope, &index)) {
        return false;
    }
    (void)requested;
    DialogOptions context{this, scope};
    return c.EmitSwitch(options.Count(), &CompileOption, &context);
}
