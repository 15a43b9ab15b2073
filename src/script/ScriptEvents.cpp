// Compiling event handlers, event filters and local functions.
#include "script/ScriptEvents.h"

#include "core/Console.h"
#include "script/ScriptElement.h"
#include "script/ScriptNativeFn.h"
#include "script/ScriptTypes.h"
#include "script/VMCode.h"

// The ids are the scene's message kinds: touching, above, below, and the
// machine's own property change.
const ScriptEventRow ScriptEventTable[5] = {
    {6, "Contact", {{"Obj", ScriptType::kObject}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}}},
    {9, "Above", {{"Obj", ScriptType::kObject}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}}},
    {10, "Below", {{"Obj", ScriptType::kObject}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}}},
    {24, "Set", {{"Obj", ScriptType::kObject}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}}},
    {0, nullptr, {{nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}, {nullptr, 0}}},
};

// The walk stops at the row whose id is 0. MatchNameNoCase needs the stored name to end where the
// word does, so neither "Abov" nor an empty word finds a row.
const ScriptEventRow* FindScriptEvent(const char* name, int32_t length) {
    for (const ScriptEventRow* row = ScriptEventTable; row->id; ++row) {
        if (MatchNameNoCase(row->name, name, length)) {
            return row;
        }
    }
    return nullptr;
}

namespace {

// Walks the words of an "on" line or an "events" list, separated
// by whitespace and ','.
struct WordScan {
    const char* p;
    const char* end;

    // Moves p past the separators as well as testing for the end. Call it before Form, which reads
    // *p without checking the end.
    bool AtEnd() {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ',')) {
            ++p;
        }
        return p >= end;
    }
    // A leading '+' or '-': the entry word's flag.
    uint32_t Form() {
        if (*p == '+' || *p == '-') {
            return *p++ == '+' ? EventForm::kStart : EventForm::kEnd;
        }
        return 0;
    }
    // Takes everything up to the next separator. The span is empty when a sign stands alone, as in
    // "+ Contact", and then no event matches.
    TextSpan Word() {
        const char* begin = p;
        while (p < end && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ',') {
            ++p;
        }
        return TextSpan{begin, p};
    }
};

}  // namespace

// Every word of the "on" line gets an entry; the words after the
// first are chained blocks that share this block's code.
bool ScriptEventBlock::Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    if (StatementAsValue(c, *this, requested)) {
        return false;
    }
    // The chain is built anew from eventWords each time, so one left by an earlier compile has to
    // go first.
    delete next;
    next = nullptr;
    WordScan scan{eventWords.begin, eventWords.end};
    ScriptEventBlock* current = this;
    bool first = true;
    while (!scan.AtEnd()) {
        current->entryWord = scan.Form();
        const TextSpan name = scan.Word();
        const ScriptEventRow* found = FindScriptEvent(name.begin, name.Length());
        if (found) {
            current->row = found;
            // The flag and the id share one word: "+Contact" gives EventForm::kStart | 6.
            current->entryWord |= found->id;
            if (first) {
                // What the code before the handler left is released there.
                c.UnwindScript();
            }
            // Unused places carry type 0, so "Contact" passes kObject and four zeros.
            int32_t types[5];
            for (int32_t i = 0; i < 5; ++i) {
                types[i] = found->params[i].type;
            }
            current->codeEntry = c.AddEventHandler(current->entryWord, types);
        } else if (first) {
            // Leaves first true, which the check after the loop takes as failure. A later unknown
            // word does not end the loop; its block just gets no row and no code entry.
            break;
        }
        first = false;
        // A block is made only when another word follows, so a trailing comma adds no empty entry
        // to the chain.
        if (!scan.AtEnd()) {
            current->next = new ScriptEventBlock(eventWords);
            current = current->next;
        }
    }
    // Reached with first still true for an empty list as well as for an unknown first word.
    if (first || !row) {
        if (c.Reports()) {
            Log() << "**ERR** " << "Unrecognised event: ";
            Dump(Log());
            Log() << EndLine;
        }
        return false;
    }
    enclosing = scope;
    // Taken before the body compiles, because FindVariable counts the parameters' slots up from
    // this depth.
    parameterBase = c.Depth();
    const int32_t types = c.TypeCount();
    const bool compiled = CompileStatements(c, scope);
    // Runs whether or not the body compiled, with the type count from before it; hence the result
    // is kept in a local until then.
    c.CutLinks(types);
    return compiled;
}

// The machine has already pushed the parameters when the handler starts, so only their types are
// recorded here. They go in row order, the order in which FindVariable counts slots.
bool ScriptEventBlock::Prologue(VMCompiler& c, ScriptCodeBlock*) {
    for (const ScriptEventParam& param : row->params) {
        if (param.type) {
            c.PushType(param.type);
        }
    }
    return true;
}

// The block's own variables come first and so hide a parameter of the same name; the enclosing
// code comes last. With parameterBase 4, Obj is in slot 4 and a parameter after it would be in 4 +
// Size(kObject). On false, out may still describe an enclosing variable that is not global, so use
// it only on true.
bool ScriptEventBlock::FindVariable(const ScriptSymbol& name, bool, VariableDescriptor& out) const {
    if (FindOwn(name, out)) {
        return true;
    }
    int32_t slot = parameterBase;
    for (int32_t i = 0; row && i < 5; ++i) {
        const ScriptEventParam& param = row->params[i];
        if (param.name && MatchNameNoCase(param.name, name.text.begin, name.text.Length())) {
            out = VariableDescriptor();
            out.type = param.type;
            out.slot = slot;
            out.name = name.text;
            return true;
        }
        if (param.type) {
            slot += ScriptType::Size(param.type);
        }
    }
    // The code around the handler has ended when it runs: only its globals
    // are still there.
    return enclosing && enclosing->FindVariable(name, true, out) && out.IsGlobal();
}

// Emits kSetEvents, then a pair of words for each filter, then 0. "~all, +Contact" becomes
// kSetEvents, 1, 255, 2, kStart | 6, 0. The first word of a pair is 1 or 2, which leaves 0 free to
// mark the end.
bool ScriptEventFilter::Compile(VMCompiler& c, ScriptCodeBlock*, int32_t* requested) {
    if (StatementAsValue(c, *this, requested)) {
        return false;
    }
    constexpr uint32_t kOff = 1;
    constexpr uint32_t kOn = 2;
    constexpr uint32_t kAllEntries = 255;
    c.Emit(Op::kSetEvents);
    WordScan scan{text.begin, text.end};
    while (!scan.AtEnd()) {
        const bool off = *scan.p == '~';
        scan.p += off ? 1 : 0;
        c.Emit(off ? kOff : kOn);
        // The length test keeps the three-letter span inside the text.
        if (scan.end - scan.p >= 3 && TextSpan{scan.p, scan.p + 3}.IsNoCase("all")) {
            c.Emit(kAllEntries);
            scan.p += 3;
            continue;
        }
        // A '~' can be the last character, leaving p at the end, where Form must not read.
        const uint32_t form = scan.p < scan.end ? scan.Form() : 0;
        const TextSpan name = scan.Word();
        const ScriptEventRow* found = FindScriptEvent(name.begin, name.Length());
        if (!found) {
            if (c.Reports()) {
                Log() << "**ERR** " << "Unrecognised event filter: " << name << EndLine;
            }
            // The words emitted so far are not taken back here.
            return false;
        }
        c.Emit(found->id | form);
    }
    c.Emit(0);
    return true;
}

// The body runs in line, where it is written; nothing calls it.
bool ScriptLocalFn::Compile(VMCompiler& c, ScriptCodeBlock* scope, int32_t* requested) {
    if (StatementAsValue(c, *this, requested)) {
        return false;
    }
    c.UnwindScript();
    enclosing = scope;
    return CompileStatements(c, scope);
}

// The base class finds the variable; this adds the link to the parameter when it is one.
// Parameters are the first parameterCount entries of variables.
bool ScriptLocalFn::FindVariable(const ScriptSymbol& name, bool searchEnclosing, VariableDescriptor& out) const {
    if (!ScriptCodeBlock::FindVariable(name, searchEnclosing, out)) {
        return false;
    }
    for (int32_t i = 0; i < parameterCount && i < variables.Count(); ++i) {
        // Compares where the names stand in the source, not their letters, so another variable
        // spelled the same is not taken for the parameter.
        if (variables[i]->place.name.begin == out.name.begin) {
            out.parameter = variables[i];
        }
    }
    return true;
}
