// The script machine against Lua 5.4 on the same programs, compiled from
// their text: a counting loop, a loop of Real arithmetic, a loop of command
// calls, an iterative Fibonacci over locals, and reading and writing an
// object's property by name (Lua through userdata with C accessors), an
// Int[] filled in order (100,000 and 400,000 elements, timed per element as
// well, so a fill that is not linear shows), a sieve of primes to 100,000
// over an Int[] (a Lua table used as an array) and a String built by
// appending numbers; and parsing with compiling against Lua's loading of the
// same generated program. Before timing, each program runs once in both languages and the
// two results must agree (but for the Real arithmetic: the script's Reals
// are single precision and overflow where Lua's doubles do not).
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "core/Ref.h"
#include "object/ClassOrder.h"
#include "object/Object.h"
#include "object/PropertyInfo.h"
#include "script/ScriptNativeFn.h"
#include "script/ScriptParser.h"
#include "script/ScriptTypes.h"
#include "script/VMCode.h"
#include "script/VMCompiler.h"
#include "script/VirtualMachine.h"

namespace {

int32_t Twice(VirtualMachine* machine) {
    machine->PushInt(machine->PopInt() * 2);
    return 0;
}

int32_t Note(VirtualMachine* machine) {
    benchmark::DoNotOptimize(machine->PopInt());
    return 0;
}

// What the program handed to Result last.
int32_t& LastResult() {
    static int32_t result = 0;
    return result;
}

int32_t Result(VirtualMachine* machine) {
    LastResult() = machine->PopInt();
    return 0;
}

int32_t Length(VirtualMachine* machine) {
    machine->PushInt(machine->PopString().Length());
    return 0;
}

// The commands the programs call, registered once.
void RegisterBenchCommands() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterCommand(&Twice, "int Twice( int n)", false);
        RegisterCommand(&Note, "Note( int n)", false);
        RegisterCommand(&Result, "Result( int n)", false);
        RegisterCommand(&Length, "int Length( String s)", false);
    }
}

// An engine object with one Integer property, as game objects have many.
class Counter : public Object {
public:
    static Class* StaticClass() {
        ClassOrder::Ensure();
        static Class record("BenchCounter", sizeof(Counter), Object::StaticClass(), nullptr, nullptr);
        if (record.BeginRegistration()) {
            new PropertyInfo("Speed", PropertyType::kReal, 0, MemberOffset(&Counter::speed), &record);
            new PropertyInfo("Count", PropertyType::kInteger, 0, MemberOffset(&Counter::count), &record);
        }
        return &record;
    }
    Class* GetClass() const override { return StaticClass(); }

    float speed = 0.0f;
    int32_t count = 0;
};

Ref<Counter> NewCounter() {
    // The class record first: statics are destroyed in the reverse order of
    // their making, so the counter goes at exit while its record stands.
    Counter::StaticClass();
    Ref<Counter> counter = new Counter();
    RegisterGlobal(counter, String::Wrap("Counter"));
    return counter;
}

// The one counter both languages' property programs work on, known to
// scripts as "Counter".
Counter& TheCounter() {
    static const Ref<Counter> counter = NewCounter();
    return *counter;
}

// Each program ends handing its result to Result, and the Lua chunk returns
// the same.
const char* const kScripts[] = {
    "sane\nInt i = 0\nwhile i < 1000000 {\ni = i + 1\n}\nResult(i)",
    "sane\nInt i = 0\nReal x = 0.0\nwhile i < 1000000 {\nx = x * 1.0001 + 0.5\ni = i + 1\n}\nResult(i)",
    "sane\nInt i = 0\nInt y = 0\nwhile i < 100000 {\ny = Twice(i)\ni = i + 1\n}\nResult(y)",
    "sane\nInt r = 0\nInt n = 0\nwhile n < 25000 {\nInt a = 0\nInt b = 1\nInt k = 0\n"
    "while k < 40 {\nInt t = a + b\na = b\nb = t\nk = k + 1\n}\nr = a\nn = n + 1\n}\nResult(r)",
    "sane\nObject o = Counter\nInt i = 0\nwhile i < 100000 {\no.Count = o.Count + 1\ni = i + 1\n}\n"
    "Result(o.Count)",
    "sane\nInt[] a\nInt i = 0\nwhile i < 100000 {\na[i] = i\ni = i + 1\n}\nResult(a[99999])",
    "sane\nInt[] a\nInt i = 0\nwhile i < 400000 {\na[i] = i\ni = i + 1\n}\nResult(a[399999])",
    // Every number is marked by stepping from its double: i * i overflows.
    "sane\nInt n = 100000\nInt[] c\nInt k = 0\nwhile k <= n {\nc[k] = 0\nk = k + 1\n}\n"
    "Int count = 0\nInt i = 2\nwhile i <= n {\nif c[i] == 0 {\ncount = count + 1\nInt j = i + i\n"
    "while j <= n {\nc[j] = 1\nj = j + i\n}\n}\ni = i + 1\n}\nResult(count)",
    "sane\nString s = \"\"\nInt i = 0\nwhile i < 10000 {\ns = s + i\ni = i + 1\n}\nResult(Length(s))",
};

VMCode* Compiled(const char* text, int32_t length) {
    ScriptParser parser;
    ScriptElement* tree = parser.Parse(text, length, ScriptParser::kWholeScript);
    VMCompiler c;
    VMCode* code = c.Compile(static_cast<ParsedScript*>(tree), parser.LastProperty());
    delete tree;
    return code;
}

VMCode* Program(int which) {
    RegisterBenchCommands();
    return Compiled(kScripts[which], 0 + static_cast<int32_t>(std::strlen(kScripts[which])));
}

// The program's result once it has run to its end.
int64_t RunScriptOnce(VMCode* code) {
    TheCounter().count = 0;
    LastResult() = -1;
    Ref<VirtualMachine> machine = new VirtualMachine(code, nullptr, 0);
    machine->Start();
    return machine->IsEnded() ? LastResult() : -1;
}

const char* const kLua[] = {
    "local i = 0 while i < 1000000 do i = i + 1 end return i",
    "local i = 0 local x = 0.0 while i < 1000000 do x = x * 1.0001 + 0.5 i = i + 1 end return i",
    "local twice = twice local i = 0 local y = 0 while i < 100000 do y = twice(i) i = i + 1 end return y",
    "local r = 0 local n = 0 while n < 25000 do local a = 0 local b = 1 local k = 0 "
    "while k < 40 do local t = a + b a = b b = t k = k + 1 end r = a n = n + 1 end return r",
    "local o = counter local i = 0 while i < 100000 do o.Count = o.Count + 1 i = i + 1 end return o.Count",
    "local a = {} local i = 0 while i < 100000 do a[i + 1] = i i = i + 1 end return a[100000]",
    "local a = {} local i = 0 while i < 400000 do a[i + 1] = i i = i + 1 end return a[400000]",
    "local n = 100000 local c = {} local k = 0 while k <= n do c[k + 1] = 0 k = k + 1 end "
    "local count = 0 local i = 2 while i <= n do if c[i + 1] == 0 then count = count + 1 local j = i + i "
    "while j <= n do c[j + 1] = 1 j = j + i end end i = i + 1 end return count",
    "local s = \"\" local i = 0 while i < 10000 do s = s .. i i = i + 1 end return #s",
};

int LuaTwice(lua_State* lua) {
    lua_pushinteger(lua, luaL_checkinteger(lua, 1) * 2);
    return 1;
}

// The counter's accessors: the property named by the key, by name.
int LuaCounterGet(lua_State* lua) {
    Counter* counter = *static_cast<Counter**>(luaL_checkudata(lua, 1, "BenchCounter"));
    const char* name = luaL_checkstring(lua, 2);
    if (std::strcmp(name, "Count") == 0) {
        lua_pushinteger(lua, counter->count);
    } else if (std::strcmp(name, "Speed") == 0) {
        lua_pushnumber(lua, counter->speed);
    } else {
        lua_pushnil(lua);
    }
    return 1;
}

int LuaCounterSet(lua_State* lua) {
    Counter* counter = *static_cast<Counter**>(luaL_checkudata(lua, 1, "BenchCounter"));
    const char* name = luaL_checkstring(lua, 2);
    if (std::strcmp(name, "Count") == 0) {
        counter->count = static_cast<int32_t>(luaL_checkinteger(lua, 3));
    } else if (std::strcmp(name, "Speed") == 0) {
        counter->speed = static_cast<float>(luaL_checknumber(lua, 3));
    }
    return 0;
}

lua_State* NewLua() {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    lua_register(lua, "twice", &LuaTwice);
    *static_cast<Counter**>(lua_newuserdata(lua, sizeof(Counter*))) = &TheCounter();
    luaL_newmetatable(lua, "BenchCounter");
    lua_pushcfunction(lua, &LuaCounterGet);
    lua_setfield(lua, -2, "__index");
    lua_pushcfunction(lua, &LuaCounterSet);
    lua_setfield(lua, -2, "__newindex");
    lua_setmetatable(lua, -2);
    lua_setglobal(lua, "counter");
    return lua;
}

// The chunk's result, or -1 when it fails.
int64_t RunLuaOnce(lua_State* lua, int chunk) {
    TheCounter().count = 0;
    lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
    if (lua_pcall(lua, 0, 1, 0) != LUA_OK) {
        lua_pop(lua, 1);
        return -1;
    }
    const int64_t result = lua_tointeger(lua, -1);
    lua_pop(lua, 1);
    return result;
}

// Both languages agree on the program's result (the Real arithmetic's
// count of rounds stands in for its value).
bool SameResults(int which, VMCode* code) {
    lua_State* lua = NewLua();
    luaL_loadstring(lua, kLua[which]);
    const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
    const int64_t theirs = RunLuaOnce(lua, chunk);
    lua_close(lua);
    const int64_t ours = RunScriptOnce(code);
    return ours == theirs && ours >= 0;
}

// Time per element of a program over that many elements.
void CountPerElement(benchmark::State& state, int64_t elements) {
    state.counters["per_element"] = benchmark::Counter(
        static_cast<double>(elements), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RunMachine(benchmark::State& state, int which) {
    Ref<VMCode> code = Program(which);
    if (!code) {
        state.SkipWithError("the program does not compile");
        return;
    }
    code->Release();
    if (!SameResults(which, code)) {
        state.SkipWithError("the script's result differs from Lua's");
        return;
    }
    for (auto _ : state) {
        Ref<VirtualMachine> machine = new VirtualMachine(code, nullptr, 0);
        machine->Start();
        benchmark::DoNotOptimize(machine->IsEnded());
    }
}

void RunLua(benchmark::State& state, int which) {
    lua_State* lua = NewLua();
    luaL_loadstring(lua, kLua[which]);
    const int chunk = luaL_ref(lua, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, chunk);
        if (lua_pcall(lua, 0, 0, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
    }
    lua_close(lua);
}

// A generated program of 2,000 statements (declarations, arithmetic, if,
// while, calls) in both languages. One compiled script holds at most 32,678
// bytes of code, so it comes as eight scripts of 250 statements, and Lua
// loads the same eight chunks; declarations sit in blocks of 50 statements
// because a Lua function holds at most 200 locals.
struct Generated {
    std::vector<std::string> script;
    std::vector<std::string> lua;
};

const Generated& Generate() {
    static Generated g;
    if (!g.script.empty()) {
        return g;
    }
    for (int part = 0; part < 8; ++part) {
        std::string s = "Int a = 0\nInt b = 0\nInt c = 0\n";
        std::string l = "local a, b, c = 0, 0, 0\n";
        for (int k = 0; k < 250; ++k) {
            const std::string n = std::to_string(part * 250 + k);
            if (k % 50 == 0) {
                s += "{\n";
                l += "do\n";
            }
            switch (k % 5) {
            case 0:
                s += "Int d" + n + " = " + n + "\n";
                l += "local d" + n + " = " + n + "\n";
                break;
            case 1:
                s += "a = b * 3 + c - " + n + "\n";
                l += "a = b * 3 + c - " + n + "\n";
                break;
            case 2:
                s += "if a > " + n + " {\nb = b + 1\n}\n";
                l += "if a > " + n + " then b = b + 1 end\n";
                break;
            case 3:
                s += "while c < " + n + " {\nc = c + 1\n}\n";
                l += "while c < " + n + " do c = c + 1 end\n";
                break;
            default:
                s += "Note(a)\n";
                l += "note(a)\n";
                break;
            }
            if (k % 50 == 49) {
                s += "}\n";
                l += "end\n";
            }
        }
        g.script.push_back(s);
        g.lua.push_back(l);
    }
    return g;
}

void BM_ScriptParseAndCompile(benchmark::State& state) {
    RegisterBenchCommands();
    const Generated& g = Generate();
    for (auto _ : state) {
        for (const std::string& text : g.script) {
            VMCode* code = Compiled(text.data(), static_cast<int32_t>(text.size()));
            if (!code) {
                state.SkipWithError("the generated script does not compile");
                return;
            }
            code->Release();
        }
    }
}

void BM_LuaLoad(benchmark::State& state) {
    const Generated& g = Generate();
    lua_State* lua = luaL_newstate();
    for (auto _ : state) {
        for (const std::string& text : g.lua) {
            if (luaL_loadbuffer(lua, text.data(), text.size(), "generated") != LUA_OK) {
                state.SkipWithError(lua_tostring(lua, -1));
                lua_close(lua);
                return;
            }
            lua_pop(lua, 1);
        }
    }
    lua_close(lua);
}

void BM_ScriptCountingLoop(benchmark::State& state) {
    RunMachine(state, 0);
}
void BM_LuaCountingLoop(benchmark::State& state) {
    RunLua(state, 0);
}
void BM_ScriptRealArithmetic(benchmark::State& state) {
    RunMachine(state, 1);
}
void BM_LuaRealArithmetic(benchmark::State& state) {
    RunLua(state, 1);
}
void BM_ScriptCommandCalls(benchmark::State& state) {
    RunMachine(state, 2);
}
void BM_LuaCommandCalls(benchmark::State& state) {
    RunLua(state, 2);
}
void BM_ScriptFibonacci(benchmark::State& state) {
    RunMachine(state, 3);
}
void BM_LuaFibonacci(benchmark::State& state) {
    RunLua(state, 3);
}
void BM_ScriptPropertyByName(benchmark::State& state) {
    RunMachine(state, 4);
}
void BM_LuaPropertyByName(benchmark::State& state) {
    RunLua(state, 4);
}
void BM_ScriptArrayFill100k(benchmark::State& state) {
    RunMachine(state, 5);
    CountPerElement(state, 100000);
}
void BM_LuaArrayFill100k(benchmark::State& state) {
    RunLua(state, 5);
    CountPerElement(state, 100000);
}
void BM_ScriptArrayFill400k(benchmark::State& state) {
    RunMachine(state, 6);
    CountPerElement(state, 400000);
}
void BM_LuaArrayFill400k(benchmark::State& state) {
    RunLua(state, 6);
    CountPerElement(state, 400000);
}
void BM_ScriptSieve(benchmark::State& state) {
    RunMachine(state, 7);
}
void BM_LuaSieve(benchmark::State& state) {
    RunLua(state, 7);
}
void BM_ScriptStringBuilding(benchmark::State& state) {
    RunMachine(state, 8);
}
void BM_LuaStringBuilding(benchmark::State& state) {
    RunLua(state, 8);
}

}  // namespace

BENCHMARK(BM_ScriptCountingLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaCountingLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptRealArithmetic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaRealArithmetic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptCommandCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaCommandCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFibonacci)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaFibonacci)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptPropertyByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaPropertyByName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptArrayFill100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaArrayFill100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptArrayFill400k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaArrayFill400k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptSieve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaSieve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptStringBuilding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaStringBuilding)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptParseAndCompile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaLoad)->Unit(benchmark::kMicrosecond);
