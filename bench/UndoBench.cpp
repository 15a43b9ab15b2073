// The editor's undo queue against the usual command stack (a std::vector of
// std::unique_ptr commands with an index): 100,000 records (and 1,000) each
// applied and added, then every step undone one by one and redone one by one, in steps
// of 1 and of 100 records. Both sides' records do the same: swap a float
// with the value they hold. The benchmark times the whole cycle (adding
// included, the final teardown not) and counts the heap allocations of
// each phase: adding may allocate the record itself, undoing and redoing
// nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "AllocationCount.h"
#include "editor/UndoQueue.h"

namespace {

using Clock = std::chrono::steady_clock;

double Nanoseconds(Clock::time_point from, Clock::time_point to) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count());
}

class Swap : public Undoable {
public:
    Swap(float* target_, float value_) : target(target_), value(value_) {}
    void Do() override { std::swap(*target, value); }
    void Undo() override { std::swap(*target, value); }

private:
    float* target;
    float value;
};

// The peer: commands in a vector, an index past the last applied one, and
// each command marking whether it ends its step. A command stack is library
// code that cannot know its commands' types, as the queue's own separately
// compiled walk cannot know its records': the stack's operations stay out of
// line, as the queue's do, and its walks call each command through its
// vtable, never through an inlined copy that gcc would otherwise guess from
// the one command class in sight.
#if defined(__clang__)
#define TQ_PEER_WALK __attribute__((noinline))
#else
#define TQ_PEER_WALK __attribute__((noinline, optimize("no-devirtualize", "no-devirtualize-speculatively")))
#endif

class Command {
public:
    Command(float* target_, float value_, bool endsStep_) : endsStep(endsStep_), target(target_), value(value_) {}
    virtual ~Command() = default;
    virtual void Do() { std::swap(*target, value); }
    virtual void Undo() { std::swap(*target, value); }

    const bool endsStep;

private:
    float* target;
    float value;
};

class CommandStack {
public:
    __attribute__((noinline)) void Add(std::unique_ptr<Command> command) {
        commands.resize(index);
        commands.push_back(std::move(command));
        ++index;
    }
    TQ_PEER_WALK bool Undo() {
        if (index == 0) {
            return false;
        }
        do {
            commands[--index]->Undo();
        } while (index > 0 && !commands[index - 1]->endsStep);
        return true;
    }
    TQ_PEER_WALK bool Redo() {
        if (index == commands.size()) {
            return false;
        }
        do {
            commands[index++]->Do();
        } while (index < commands.size() && !commands[index - 1]->endsStep);
        return true;
    }

private:
    std::vector<std::unique_ptr<Command>> commands;
    size_t index = 0;
};

// What one cycle cost, summed over the iterations.
struct Totals {
    double addNs = 0.0;
    double undoNs = 0.0;
    double redoNs = 0.0;
    int64_t addAllocations = 0;
    int64_t stepAllocations = 0;
    double steps = 0.0;

    void Report(benchmark::State& state, int count) const {
        const double records = static_cast<double>(state.iterations()) * count;
        state.counters["add_ns_per_record"] = addNs / records;
        state.counters["undo_ns_per_record"] = undoNs / records;
        state.counters["redo_ns_per_record"] = redoNs / records;
        state.counters["allocs_per_add"] = static_cast<double>(addAllocations) / records;
        state.counters["allocs_undo_redo"] = static_cast<double>(stepAllocations);
        state.counters["steps"] = steps / static_cast<double>(state.iterations());
    }
};

// The queue's side: each record carries its step marks.
class QueueSide {
public:
    void Add(float* target, float value, bool first, bool last) {
        Swap* record = new Swap(target, value);
        record->Do();
        record->flags = (first ? Undoable::kFirstInGroup : 0) | (last ? Undoable::kLastInGroup : 0);
        queue.Add(record);
    }
    bool Undo() { return queue.Undo(); }
    bool Redo() { return queue.Redo(); }

private:
    UndoQueue queue{-1};
};

// The peer's side: each command knows whether it ends its step.
class StackSide {
public:
    void Add(float* target, float value, bool, bool last) {
        std::unique_ptr<Command> command(new Command(target, value, last));
        command->Do();
        stack.Add(std::move(command));
    }
    bool Undo() { return stack.Undo(); }
    bool Redo() { return stack.Redo(); }

private:
    CommandStack stack;
};

template <class Side>
void Cycle(benchmark::State& state) {
    const int step = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    std::vector<float> values(static_cast<size_t>(count), 0.0f);
    Totals totals;
    for (auto _ : state) {
        auto side = std::make_unique<Side>();
        const Clock::time_point start = Clock::now();
        const int64_t beforeAdd = AllocationCount();
        for (int i = 0; i < count; ++i) {
            const int place = i % step;
            side->Add(&values[static_cast<size_t>(i)], static_cast<float>(i), place == 0,
                      place == step - 1 || i == count - 1);
        }
        const int64_t beforeSteps = AllocationCount();
        const Clock::time_point added = Clock::now();
        while (side->Undo()) {
            totals.steps += 1.0;
        }
        const Clock::time_point undone = Clock::now();
        while (side->Redo()) {
        }
        const Clock::time_point redone = Clock::now();
        totals.stepAllocations += AllocationCount() - beforeSteps;
        totals.addAllocations += beforeSteps - beforeAdd;
        totals.addNs += Nanoseconds(start, added);
        totals.undoNs += Nanoseconds(added, undone);
        totals.redoNs += Nanoseconds(undone, redone);
        benchmark::DoNotOptimize(values.data());
        state.PauseTiming();
        side.reset();
        state.ResumeTiming();
    }
    totals.Report(state, count);
}

void UndoQueueCycle(benchmark::State& state) {
    Cycle<QueueSide>(state);
}
void CommandStackCycle(benchmark::State& state) {
    Cycle<StackSide>(state);
}

// Steps of 1 and 100 over 100,000 records; 1,000 records show the same
// walks with every record in the cache.
BENCHMARK(UndoQueueCycle)->ArgsProduct({{1, 100}, {100000, 1000}})->Unit(benchmark::kMicrosecond);
BENCHMARK(CommandStackCycle)->ArgsProduct({{1, 100}, {100000, 1000}})->Unit(benchmark::kMicrosecond);

}  // namespace
