// The script machine against Lua 5.4 on the same three programs, compiled
// from their text: a counting loop, a loop of Real arithmetic and a loop of
// command calls; and parsing with compiling against Lua's loading of the
// same generated program.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "core/Ref.h"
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

// The commands the programs call, registered once.
void RegisterBenchCommands() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterCommand(&Twice, "int Twice( int n)", false);
        RegisterCommand(&Note, "Note( int n)", false);
    }
}

const char* const kScripts[] = {
    "sane\nInt i = 0\nwhile i < 1000000 {\ni = i + 1\n}",
    "sane\nInt i = 0\nReal x = 0.0\nwhile i < 1000000 {\nx = x * 1.0001 + 0.5\ni = i + 1\n}",
    "sane\nInt i = 0\nInt y = 0\nwhile i < 100000 {\ny = Twice(i)\ni = i + 1\n}",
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

void RunMachine(benchmark::State& state, int which) {
    Ref<VMCode> code = Program(which);
    if (!code) {
        state.SkipWithError("the program does not compile");
        return;
    }
    code->Release();
    for (auto _ : state) {
        Ref<VirtualMachine> machine = new VirtualMachine(code, nullptr, 0);
        machine->Start();
        benchmark::DoNotOptimize(machine->IsEnded());
    }
}

const char* const kLua[] = {
    "local i = 0 while i < 1000000 do i = i + 1 end",
    "local i = 0 local x = 0.0 while i < 1000000 do x = x * 1.0001 + 0.5 i = i + 1 end",
    "local twice = twice local i = 0 local y = 0 while i < 100000 do y = twice(i) i = i + 1 end",
};

int LuaTwice(lua_State* lua) {
    lua_pushinteger(lua, luaL_checkinteger(lua, 1) * 2);
    return 1;
}

void RunLua(benchmark::State& state, int which) {
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    lua_register(lua, "twice", &LuaTwice);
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

}  // namespace

BENCHMARK(BM_ScriptCountingLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaCountingLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptRealArithmetic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaRealArithmetic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptCommandCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaCommandCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptParseAndCompile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LuaLoad)->Unit(benchmark::kMicrosecond);
