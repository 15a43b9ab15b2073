#include "script/ScriptNativeFn.h"

#include <cstring>

#include "core/Console.h"
#include "core/String.h"
#include "script/ScriptElement.h"
#include "script/ScriptParser.h"
#include "script/ScriptTypes.h"
#include "script/VMCompiler.h"

namespace {

const ScriptNativeFn*& Head() {
    static const ScriptNativeFn* head = nullptr;
    return head;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

const char* SkipSpace(const char* p) {
    while (IsSpace(*p)) {
        ++p;
    }
    return p;
}

// The enumeration words from just after '<': "<Add|Remove>" gives Add 0 and
// Remove 1, "<REFERENCE=0|FULL>" REFERENCE 0 and FULL 1. The cursor is left
// at the '>' or the end.
const char* ParseWords(const char* p, Array<ScriptEnumWord>& words) {
    if (*p == '>' || *p == 0) {
        return p;
    }
    int32_t value = 0;
    for (;;) {
        p = SkipSpace(p);
        const char* word = p;
        while (*p && *p != '|' && *p != ',' && *p != '>') {
            if (*p == '=') {
                p = SkipSpace(p + 1);
                value = 0;
                while (*p >= '0' && *p <= '9') {
                    value = value * 10 + (*p - '0');
                    ++p;
                }
                continue;
            }
            ++p;
        }
        words.Append(ScriptEnumWord{word, value});
        if (*p == '>' || *p == 0) {
            return p;
        }
        ++p;  // '|' or ','
        ++value;
    }
}

// The default's text from just after '=', parsed as one expression; the
// cursor is left after the text. A brace default runs to its first '}'
// (which is not part of it: the parser closes the block at the text's end).
const char* ParseDefault(const char* p, ScriptElement*& element) {
    while (*p == ' ') {
        ++p;
    }
    const char* begin = p;
    const char* stops = *p == '{' ? "})" : ",)";
    while (*p && !std::strchr(stops, *p)) {
        ++p;
    }
    ScriptParser parser;
    element = parser.Parse(begin, static_cast<int32_t>(p - begin), 0);
    return p;
}

void DeleteParams(ScriptNativeParam* param) {
    while (param) {
        ScriptNativeParam* next = param->Next;
        delete param;
        param = next;
    }
}

// Parses the parameters from just after '('; false (logged) on a type word
// that is not a script type.
bool ParseParams(ScriptNativeFn& fn, const char* p) {
    const char* end = p + std::strlen(p);
    while (*p && *p != ')') {
        p = SkipSpace(p);
        const char* at = p;
        const ScriptTypeName* type = ScriptParser::MatchScriptType(at, end);
        if (!type) {
            Log() << "**ERR** " << "Unable to register command " << fn.Signature
                  << ": Unrecognised parameter type: " << p << EndLine;
            return false;
        }
        ScriptNativeParam* param = new ScriptNativeParam();
        param->Type = type->type;
        p = SkipSpace(at);
        param->Name = p;
        if (param->Type == ScriptType::kObject && fn.ParamCount == 0) {
            fn.Flags |= CommandFlag::kObjectFirst;
        }
        while (*p && *p != ')' && *p != ',') {
            if (*p == '<') {
                p = ParseWords(p + 1, param->Words);
                if (*p == '>') {
                    ++p;
                }
            } else if (*p == '=') {
                p = ParseDefault(p + 1, param->Default);
            } else {
                ++p;
            }
        }
        if (*p == ',') {
            ++p;
        }
        ++fn.ParamCount;
        if (param->Default) {
            ++fn.DefaultCount;
        } else if (fn.DefaultCount != 0) {
            Log() << "++LOG++ " << "Non-continuous default values ignored in command: " << fn.Signature << EndLine;
            fn.DefaultCount = 0;
        }
        param->Next = fn.Params;
        fn.Params = param;
    }
    return true;
}

}  // namespace

ScriptNativeParam::~ScriptNativeParam() {
    delete Default;
}

ScriptNativeFn::~ScriptNativeFn() {
    DeleteParams(Params);
}

const ScriptNativeFn* ScriptNativeFn::Commands() {
    return Head();
}

void ScriptNativeFn::UnregisterAfter(const ScriptNativeFn* keep) {
    const ScriptNativeFn*& head = Head();
    while (head && head != keep) {
        const ScriptNativeFn* gone = head;
        head = gone->Next;
        delete gone;
    }
}

void ScriptNativeFn::EmitCall(VMCompiler& c, int32_t depth, int32_t position, bool noWait) const {
    // A command without a handler has nothing to call, so it is a bare
    // yield even when the call says not to wait.
    if (!Handler || ((Flags & CommandFlag::kBlocking) && !noWait)) {
        c.EmitBlockingCall(Handler, depth, position, ReturnType);
    } else {
        c.EmitCall(Handler, 0, 0);
    }
}

void RegisterCommand(ScriptNativeHandler handler, const char* signature, bool blocking, const char* description) {
    if (!signature) {
        return;
    }
    ScriptNativeFn* fn = new ScriptNativeFn();
    fn->Signature = signature;
    fn->Handler = handler;
    fn->Description = description;
    fn->Flags = blocking ? CommandFlag::kBlocking : 0;
    const char* p = signature;
    const ScriptTypeName* result = ScriptParser::MatchScriptType(p, signature + std::strlen(signature));
    fn->ReturnType = result ? result->type : 0;
    fn->Name = p;
    while (*p && *p != '(') {
        ++p;
    }
    if (*p == '(' && p[1] != ')' && p[1] != 0 && !ParseParams(*fn, p + 1)) {
        delete fn;
        return;
    }
    fn->Next = Head();
    Head() = fn;
}

bool MatchNameNoCase(const char* stored, const char* word, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        if (stored[i] == 0 || !String::SameNoCase(stored[i], word[i])) {
            return false;
        }
    }
    const char after = stored[length];
    return after == 0 || after == '(' || after == ',' || after == '=' || after == '|' || after == '>';
}
