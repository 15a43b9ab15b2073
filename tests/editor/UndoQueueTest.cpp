#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../LogCapture.h"
#include "editor/UndoQueue.h"

namespace {

using Trace = std::vector<std::string>;

// A record that notes its calls ("+n" applied, "-n" undone) and its deletion.
class Noted : public Undoable {
public:
    Noted(int32_t id_, int32_t flags_, Trace& trace_, std::vector<int32_t>& deleted_)
        : id(id_), trace(trace_), deleted(deleted_) {
        flags = flags_;
    }
    ~Noted() override { deleted.push_back(id); }
    void Do() override { trace.push_back("+" + std::to_string(id)); }
    void Undo() override { trace.push_back("-" + std::to_string(id)); }

    int32_t id;
    Trace& trace;
    std::vector<int32_t>& deleted;
};

class UndoQueueTest : public ::testing::Test {
protected:
    Noted* Make(int32_t flags) { return new Noted(next++, flags, trace, deleted); }
    Noted* Add(UndoQueue& queue, int32_t flags) {
        Noted* record = Make(flags);
        queue.Add(record);
        return record;
    }
    // The calls one operation made: "U" undo, "R" redo, "A<flags>" add; a
    // false answer reads "false".
    std::string Run(UndoQueue& queue, const std::string& op) {
        trace.clear();
        bool answer = true;
        if (op == "U") {
            answer = queue.Undo();
        } else if (op == "R") {
            answer = queue.Redo();
        } else {
            Add(queue, std::stoi(op.substr(1)));
        }
        if (!answer) {
            return "false";
        }
        std::string calls;
        for (const std::string& call : trace) {
            calls += (calls.empty() ? "" : " ") + call;
        }
        return calls;
    }
    std::vector<int32_t> Flags(const UndoQueue& queue) {
        std::vector<int32_t> flags;
        for (const Undoable* r = queue.UndoHead(); r; r = r->next) {
            flags.insert(flags.begin(), r->flags);
        }
        return flags;
    }

    int32_t next = 0;
    Trace trace;
    std::vector<int32_t> deleted;
};

struct Steps {
    const char* name;
    std::vector<int32_t> added;
    // Each operation with the calls it makes.
    std::vector<std::pair<std::string, std::string>> ops;
};

}  // namespace

TEST_F(UndoQueueTest, StepsFollowTheGroupFlags) {
    const Steps cases[] = {
        {"singles one at a time", {3, 3, 3}, {{"U", "-2"}, {"U", "-1"}, {"R", "+1"}, {"R", "+2"}, {"R", "false"}}},
        {"a step of three under a single",
         {1, 0, 2, 3},
         {{"U", "-3"}, {"U", "-2 -1 -0"}, {"U", "false"}, {"R", "+0 +1 +2"}, {"R", "+3"}}},
        {"a joining record undone with the step before", {3, 3, 6}, {{"U", "-2 -1"}, {"U", "-0"}, {"R", "+0"}}},
        {"no group flags undo as one step", {0, 0, 0}, {{"U", "-2 -1 -0"}, {"R", "+0 +1 +2"}}},
        {"an add after an undo ends redo", {3, 3}, {{"U", "-1"}, {"A3", ""}, {"R", "false"}, {"U", "-2"}}},
    };
    for (const Steps& c : cases) {
        SCOPED_TRACE(c.name);
        next = 0;
        UndoQueue queue(-1);
        for (int32_t flags : c.added) {
            Add(queue, flags);
        }
        for (const auto& op : c.ops) {
            EXPECT_EQ(Run(queue, op.first), op.second) << op.first;
        }
    }
}

TEST_F(UndoQueueTest, AJoiningRecordTakesTheLastMarkFromTheStepBefore) {
    UndoQueue queue(-1);
    Add(queue, 3);
    Add(queue, 6);
    EXPECT_EQ(Flags(queue), (std::vector<int32_t>{1, 6}));
}

TEST_F(UndoQueueTest, AGroupMakesWhatWasAddedInsideOneStep) {
    UndoQueue queue(-1);
    Add(queue, 3);
    {
        UndoGroup nothing(queue);
    }
    EXPECT_EQ(Flags(queue), (std::vector<int32_t>{3}));
    for (int32_t added : {4, 6, 0}) {
        SCOPED_TRACE(added);
        UndoQueue alone(-1);
        {
            UndoGroup group(alone);
            Add(alone, added);
        }
        EXPECT_EQ(Flags(alone), (std::vector<int32_t>{3}));
    }
    next = 1;
    {
        UndoGroup group(queue);
        Add(queue, 3);
        Add(queue, 3);
        Add(queue, 1);
        Add(queue, 2);
    }
    EXPECT_EQ(Flags(queue), (std::vector<int32_t>{3, 1, 0, 0, 2}));
    EXPECT_EQ(Run(queue, "U"), "-4 -3 -2 -1");
    EXPECT_EQ(Run(queue, "U"), "-0");
}

// Each group is one step, whatever flags its records came with: taking its
// records back gives exactly what adding it took, so the tool context's
// count of -1 never climbs to 0.
TEST_F(UndoQueueTest, GroupsKeepTheStepCountExact) {
    LogCapture log;
    UndoQueue queue(-1);
    for (int32_t i = 0; i < 5; ++i) {
        UndoGroup group(queue);
        Add(queue, 0);
        Add(queue, 0);
    }
    EXPECT_EQ(queue.RemainingCapacity(), -6);
    queue.ClearList(UndoQueue::List::kUndo);
    EXPECT_EQ(queue.RemainingCapacity(), -1);
    {
        UndoGroup group(queue);
        Add(queue, 3);
        Add(queue, 3);
    }
    EXPECT_EQ(queue.RemainingCapacity(), -2);
    queue.Undo();
    Add(queue, 3);
    EXPECT_EQ(queue.RemainingCapacity(), -2);
    EXPECT_EQ(log.Count("Implement UndoQueue shrink!"), 0);
}

TEST_F(UndoQueueTest, AnExhaustedCapacityIsReportedAndTheRecordStillAdded) {
    LogCapture log;
    UndoQueue queue(0);
    Noted* first = Add(queue, 3);
    EXPECT_EQ(log.Count("**ERR** Implement UndoQueue shrink!"), 1);
    EXPECT_EQ(queue.UndoHead(), first);
    EXPECT_EQ(queue.RemainingCapacity(), -1);
    Add(queue, 3);
    EXPECT_EQ(log.Count("Implement UndoQueue shrink!"), 1);
}

TEST_F(UndoQueueTest, ClearingAndDestroyingDeleteEveryRecordOnce) {
    {
        UndoQueue queue(-1);
        for (int32_t i = 0; i < 4; ++i) {
            Add(queue, 3);
        }
        queue.Undo();
        queue.Undo();
        queue.ClearList(UndoQueue::List::kRedo);
        EXPECT_EQ(deleted, (std::vector<int32_t>{2, 3}));
        EXPECT_FALSE(queue.Redo());
        Add(queue, 3);
        queue.Undo();
        deleted.clear();
    }
    // The undo list newest first, then the redo list.
    EXPECT_EQ(deleted, (std::vector<int32_t>{1, 0, 4}));
}

TEST_F(UndoQueueTest, DroppingTheNewestStepLeavesTheStepsBelowWhole) {
    UndoQueue queue(-1);
    for (int32_t flags : {3, 1, 0, 2, 1, 2}) {
        Add(queue, flags);
    }
    queue.DropNewestGroup(UndoQueue::List::kUndo);
    EXPECT_EQ(Flags(queue), (std::vector<int32_t>{3, 1, 0, 2}));
    // On the redo list a step ends where the next one begins: dropping the
    // step undone last leaves the one undone before it whole.
    queue.Undo();
    queue.Undo();
    queue.DropNewestGroup(UndoQueue::List::kRedo);
    EXPECT_EQ(Run(queue, "R"), "+1 +2 +3");
    EXPECT_EQ(Run(queue, "R"), "false");
    EXPECT_EQ(queue.RemainingCapacity(), -2);
}

// A group whose opening record left the undo list meanwhile cannot tell
// which records are its own: it leaves every flag and says so once.
TEST_F(UndoQueueTest, AGroupThatLostItsOpeningPointChangesNothing) {
    UndoQueue queue(-1);
    Add(queue, 3);
    Add(queue, 3);
    {
        LogCapture log;
        {
            UndoGroup group(queue);
            Add(queue, 3);
            queue.Undo();
            queue.Undo();
        }
        EXPECT_EQ(Flags(queue), (std::vector<int32_t>{3}));
        EXPECT_EQ(log.Count("**ERR** UndoGroup::Close lost its opening point"), 1);
    }
    {
        LogCapture log;
        // Made before the clear, so that neither can take the address of
        // the cleared opening record.
        Noted* later = Make(3);
        Noted* last = Make(3);
        {
            UndoGroup group(queue);
            queue.ClearList(UndoQueue::List::kUndo);
            queue.Add(later);
            queue.Add(last);
        }
        EXPECT_EQ(Flags(queue), (std::vector<int32_t>{3, 3}));
        EXPECT_EQ(log.Count("**ERR** UndoGroup::Close lost its opening point"), 1);
    }
}
