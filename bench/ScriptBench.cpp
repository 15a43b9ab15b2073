// The script machine against Lua 5.4 on the same three programs: a counting
// loop, a loop of Real arithmetic and a loop of command calls. The machine's
// code is made with the generator's emitters as the compiler emits it.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include "core/Ref.h"
#include "script/ScriptTypes.h"
#include "script/VMCode.h"
#include "script/VMCompiler.h"
#include "script/VirtualMachine.h"

namespace {

constexpr int32_t kLoops = 1000000;
constexpr int32_t kCalls = 100000;

// "while (i < limit)": the limit first, since the machine only asks "greater".
int32_t BeginWhile(VMCompiler& c, const VariablePlace& i, int32_t limit, int32_t& out) {
    const int32_t top = c.Position();
    c.PushInt(limit);
    c.LoadVariable(i, false, 0);
    c.Emit(Op::kGreaterInt);
    c.SetDepth(c.Depth() - 8);
    c.PushType(ScriptType::kInteger);
    out = c.CreateBranch(ScriptType::kInteger, false);
    return top;
}

void EndWhile(VMCompiler& c, const VariablePlace& i, int32_t top, int32_t out) {
    // "i = i + 1"
    c.LoadVariable(i, false, 0);
    c.PushInt(1);
    c.Emit(Op::kAddInt);
    c.SetDepth(c.Depth() - 8);
    c.PushType(ScriptType::kInteger);
    c.StoreVariable(i, false);
    c.PatchBranch(c.CreateBranch(VMCompiler::kNoCondition, false), top);
    c.PatchBranch(out);
}

int32_t Twice(VirtualMachine* machine) {
    machine->PushInt(machine->PopInt() * 2);
    return 0;
}

// "sane; int i = 0; while (i < n) i = i + 1;" and the variants: with a body
// of Real arithmetic, or of one command call.
VMCode* Program(int which) {
    VMCompiler c;
    c.Begin(false);
    c.Emit(Op::kUnlimit);
    const VariablePlace i = c.DeclareVariable(ScriptType::kInteger, true);
    const VariablePlace x = c.DeclareVariable(ScriptType::kReal, true);
    const VariablePlace y = c.DeclareVariable(ScriptType::kInteger, true);
    int32_t out = 0;
    const int32_t top = BeginWhile(c, i, which == 2 ? kCalls : kLoops, out);
    if (which == 1) {
        // "x = x * 1.0001 + 0.5"
        c.LoadVariable(x, false, 0);
        c.PushReal(1.0001f);
        c.Emit(Op::kMulReal);
        c.SetDepth(c.Depth() - 8);
        c.PushType(ScriptType::kReal);
        c.PushReal(0.5f);
        c.Emit(Op::kAddReal);
        c.SetDepth(c.Depth() - 8);
        c.PushType(ScriptType::kReal);
        c.StoreVariable(x, false);
    } else if (which == 2) {
        // "y = Twice(i)"
        c.LoadVariable(i, false, 0);
        c.EmitCall(&Twice, 4, ScriptType::kInteger);
        c.StoreVariable(y, false);
    }
    EndWhile(c, i, top, out);
    c.UnwindScript();
    return c.Layout();
}

void RunMachine(benchmark::State& state, int which) {
    Ref<VMCode> code = Program(which);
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
