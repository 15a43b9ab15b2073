// Tasks scheduled by a brain, threads of control handed on through outputs,
// and agents.
#include <cmath>
#include <functional>

#include "LogCapture.h"
#include "RuntimeTesting.h"
#include "object/Clock.h"
#include "object/ClassOrder.h"
#include "object/Connection.h"
#include "scene/Physics.h"
#include "runtime/Agent.h"
#include "runtime/EventHandler.h"
#include "runtime/Task.h"
#include "scene/ListContainer.h"

namespace {

PropertyInfo* doneInfo = nullptr;

// A task that notes what the brain does with it ("Label:Start", ...) and
// fires "Done" when asked.
class TestTask : public Task {
public:
    explicit TestTask(const char* label_ = "T", int32_t priority = 0) : label(label_) { Priority = priority; }
    TestTask(const TestTask& other) : Task(other), label(other.label + "'") {}

    static Class* StaticClass() {
        ClassOrder::Ensure();
        static Class record("TestTask", sizeof(TestTask), Task::StaticClass(), &CreateInstanceOf<TestTask>,
                            &CopyInstanceOf<TestTask>);
        if (record.BeginRegistration()) {
            doneInfo = PropertyInfo::DeclareSignal("Done", &record);
        }
        return &record;
    }
    Class* GetClass() const override { return StaticClass(); }

    void Start(Brain& brain) override {
        Note(label + ":Start");
        Task::Start(brain);
    }
    void Update(Brain& brain) override {
        Note(label + ":Update");
        if (onUpdate) {
            onUpdate(brain);
        }
    }
    void Suspend(Brain& brain) override {
        Note(label + ":Suspend");
        Task::Suspend(brain);
    }
    void Resume(Brain& brain) override {
        Note(label + ":Resume");
        Task::Resume(brain);
    }
    void Stop(Brain& brain) override {
        Note(label + ":Stop");
        Task::Stop(brain);
    }
    int32_t HandleMessage(Brain&, Message* message) override {
        Note(label + ":Message");
        return message->id == takes ? 1 : 0;
    }

    std::string label;
    int32_t takes = -1;
    std::function<void(Brain&)> onUpdate;
};

// The least agent: it notes its orders and levels.
class TestAgent : public Agent {
public:
    static Class* StaticClass() {
        ClassOrder::Ensure();
        static Class record("TestAgent", sizeof(TestAgent), Agent::StaticClass(), &CreateInstanceOf<TestAgent>,
                            &CopyInstanceOf<TestAgent>);
        record.BeginRegistration();
        return &record;
    }
    Class* GetClass() const override { return StaticClass(); }

    void Order(int32_t order, Angle heading) override {
        Note("Order " + std::to_string(order) + " " + std::to_string(heading));
    }
    void SetLevel(int32_t level) override { Note("Level " + std::to_string(level)); }
};

class TestPhysics : public Physics {
public:
    void SetMode(int32_t mode) override {
        Note("Mode " + std::to_string(mode));
        Physics::SetMode(mode);
    }
};

// A part that notes each per-frame modifier pass it is given.
class Modifier : public Component {
public:
    bool ModifyNode(Node*) override {
        Note("Modify");
        return true;
    }
};

// The labels of the brain's tasks, bottom first, with "*" for suspended.
std::vector<std::string> Listing(const Brain& brain) {
    std::vector<std::string> labels;
    for (int32_t i = 0; i < brain.Count(); ++i) {
        const auto* task = static_cast<const TestTask*>(brain.TaskAt(i));
        labels.push_back(task->label + (task->IsSuspended() ? "*" : ""));
    }
    return labels;
}

class TaskTest : public RuntimeTest {
protected:
    void TearDown() override {
        // Running tasks that name their agent hold it, and it holds them.
        for (Ref<TestAgent>& agent : agents) {
            agent->brain.StopAll();
        }
        agents.clear();
        RuntimeTest::TearDown();
    }

    TestAgent* MakeAgent() {
        agents.push_back(new TestAgent());
        return agents.back();
    }

    // Held here too: each count on them is the fixture's plus the tasks'.
    Ref<Thread> one = new Thread();
    Ref<Thread> two = new Thread();
    std::vector<Ref<TestAgent>> agents;
};

}  // namespace

TEST_F(TaskTest, AHigherTaskOfAnotherThreadSuspendsTheLowerUntilItStops) {
    Brain brain;
    Ref<TestTask> low = new TestTask("Low", 1);
    Ref<TestTask> high = new TestTask("High", 5);
    brain.Start(low, one.Get());
    brain.Start(high, two.Get());
    EXPECT_EQ(Listing(brain), (std::vector<std::string>{"Low*", "High"}));
    EXPECT_EQ(Events(), (std::vector<std::string>{"Low:Start", "Low:Suspend", "High:Start"}));
    EXPECT_EQ(one->GetRefCount(), 2);
    EXPECT_EQ(low->thread, one.Get());

    Events().clear();
    brain.Stop(high);
    EXPECT_EQ(Listing(brain), std::vector<std::string>{"Low"});
    EXPECT_EQ(Events(), (std::vector<std::string>{"High:Stop", "Low:Resume"}));
    EXPECT_FALSE(high->IsRunning());
    EXPECT_EQ(high->thread, nullptr);
    EXPECT_EQ(two->GetRefCount(), 1);

    // Starting a running task and stopping one not listed do nothing.
    Events().clear();
    brain.Start(low, two.Get());
    brain.Stop(high);
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(low->thread, one.Get());
    brain.StopAll();
    EXPECT_EQ(one->GetRefCount(), 1);
}

TEST_F(TaskTest, ALowerTaskStartedUnderAnActiveTaskOfAnotherThreadIsSuspendedAtOnce) {
    Brain brain;
    Ref<TestTask> high = new TestTask("High", 5);
    Ref<TestTask> low = new TestTask("Low", 1);
    brain.Start(high, two.Get());
    brain.Start(low, one.Get());
    EXPECT_EQ(Listing(brain), (std::vector<std::string>{"Low*", "High"}));
    EXPECT_EQ(Events(), (std::vector<std::string>{"High:Start", "Low:Start", "Low:Suspend"}));
    brain.StopAll();
}

TEST_F(TaskTest, TasksOfOneThreadNeverSuspendEachOther) {
    for (Thread* thread : {one.Get(), static_cast<Thread*>(nullptr)}) {
        Brain brain;
        Ref<TestTask> low = new TestTask("Low", 1);
        Ref<TestTask> high = new TestTask("High", 5);
        Ref<TestTask> lowest = new TestTask("Lowest", -3);
        brain.Start(low, thread);
        brain.Start(high, thread);
        brain.Start(lowest, thread);
        EXPECT_EQ(Listing(brain), (std::vector<std::string>{"Lowest", "Low", "High"}));
        brain.StopAll();
    }
}

TEST_F(TaskTest, EqualPrioritiesRankByThreadThenByAge) {
    struct Case {
        Thread* first;
        Thread* second;
        std::vector<std::string> listing;
    };
    const Case cases[] = {
        // No threads: the later task goes below the earlier.
        {nullptr, nullptr, {"Second", "First"}},
        // A task with a thread ranks above one without.
        {nullptr, one.Get(), {"First*", "Second"}},
        {one.Get(), nullptr, {"Second*", "First"}},
        // Both with a thread: the earlier keeps the higher place.
        {one.Get(), two.Get(), {"Second*", "First"}},
    };
    for (const Case& c : cases) {
        Brain brain;
        Ref<TestTask> first = new TestTask("First", 2);
        Ref<TestTask> second = new TestTask("Second", 2);
        brain.Start(first, c.first);
        brain.Start(second, c.second);
        EXPECT_EQ(Listing(brain), c.listing);
        brain.StopAll();
    }
}

TEST_F(TaskTest, AfterAStopOnlyAnInactiveTopIsResumedWithTheSuspendedTasksOfItsThread) {
    Brain brain;
    Ref<TestTask> a = new TestTask("A", 1);
    Ref<TestTask> b = new TestTask("B", 5);
    Ref<TestTask> c = new TestTask("C", 9);
    Ref<TestTask> d = new TestTask("D", 0);
    brain.Start(a, one.Get());
    brain.Start(d, two.Get());
    brain.Start(b, two.Get());
    brain.Start(c, one.Get());
    EXPECT_EQ(Listing(brain), (std::vector<std::string>{"D*", "A*", "B*", "C"}));

    // The top stays active: nothing is resumed, not even A of its thread.
    Events().clear();
    brain.Stop(d);
    EXPECT_EQ(Listing(brain), (std::vector<std::string>{"A*", "B*", "C"}));
    EXPECT_EQ(Events(), std::vector<std::string>{"D:Stop"});

    // The new top is resumed, with the suspended tasks of its own thread.
    brain.Start(d, two.Get());
    Events().clear();
    brain.Stop(c);
    EXPECT_EQ(Listing(brain), (std::vector<std::string>{"D", "A*", "B"}));
    EXPECT_EQ(Events(), (std::vector<std::string>{"C:Stop", "B:Resume", "D:Resume"}));
    brain.StopAll();
}

TEST_F(TaskTest, TasksReadFromAFileRunInItsOrderAndNoneIsSuspended) {
    TestAgent* agent = MakeAgent();
    Ref<TestTask> high = new TestTask("High", 9);
    Ref<TestTask> low = new TestTask("Low", 1);
    Ref<TestTask> mid = new TestTask("Mid", 5);
    TestStream file(ObjectStream::kRead);
    for (TestTask* task : {high.Get(), low.Get(), mid.Get()}) {
        file.Offer("Tasks", {}).object = task;
    }
    agent->Serialise(&file, nullptr, nullptr);
    EXPECT_EQ(Listing(agent->brain), (std::vector<std::string>{"High", "Low", "Mid"}));
    for (TestTask* task : {high.Get(), low.Get(), mid.Get()}) {
        EXPECT_TRUE(task->IsActive());
    }

    // Writing an entry stops the task there and starts the new one in its
    // place; none stops it only.
    Ref<TestTask> other = new TestTask("Other", 0);
    Events().clear();
    Named(agent, "Tasks").Child(1).SetObject(other);
    EXPECT_EQ(Listing(agent->brain), (std::vector<std::string>{"High", "Other", "Mid"}));
    EXPECT_EQ(Events(), (std::vector<std::string>{"Low:Stop", "Other:Start"}));
    Named(agent, "Tasks").Child(0).SetObject(nullptr);
    EXPECT_EQ(Listing(agent->brain), (std::vector<std::string>{"Other", "Mid"}));
    EXPECT_EQ(Named(agent, "Tasks").Count(), 2);
    EXPECT_EQ(Named(agent, "Tasks").Child(1).GetObject(), mid.Get());
}

TEST_F(TaskTest, ACopiedAgentCarriesOverOnlyItsRunningTasks) {
    TestAgent* agent = MakeAgent();
    Ref<TestTask> low = new TestTask("Low", 1);
    Ref<TestTask> high = new TestTask("High", 5);
    Ref<TestTask> idle = new TestTask("Idle", 3);
    agent->brain.Start(low, one.Get());
    agent->brain.Start(high, two.Get());
    agent->brain.Start(idle, two.Get());
    // Writing "Running" changes the bit only: the brain still lists it.
    Named(idle, "Running").SetInt(0);
    EXPECT_EQ(Listing(agent->brain), (std::vector<std::string>{"Low*", "Idle", "High"}));

    Ref<TestAgent> copy = static_cast<TestAgent*>(agent->Clone(0));
    ASSERT_NE(copy.Get(), agent);
    agents.push_back(copy);
    // The copies run on no thread, in the source's order, and keep its
    // suspension.
    EXPECT_EQ(Listing(copy->brain), (std::vector<std::string>{"Low'*", "High'"}));
    for (int32_t i = 0; i < copy->brain.Count(); ++i) {
        EXPECT_EQ(copy->brain.TaskAt(i)->thread, nullptr);
        EXPECT_EQ(copy->brain.TaskAt(i)->Priority, i == 0 ? 1 : 5);
    }
}

TEST_F(TaskTest, UpdatesAndMessagesGoTopDown) {
    TestAgent* agent = MakeAgent();
    Counter* counter = new Counter();
    agent->AddComponent(counter, true);
    Ref<TestTask> low = new TestTask("Low", 1);
    Ref<TestTask> mid = new TestTask("Mid", 3);
    Ref<TestTask> high = new TestTask("High", 5);
    agent->brain.Start(low, one.Get());
    agent->brain.Start(mid, two.Get());
    agent->brain.Start(high, two.Get());
    // The top stops the one below it during the walk.
    high->onUpdate = [&](Brain& brain) { brain.Stop(mid); };
    EXPECT_EQ(Listing(agent->brain), (std::vector<std::string>{"Low*", "Mid", "High"}));

    // The suspended task is passed over, the stopped one never reached.
    Events().clear();
    EXPECT_TRUE(agent->Update());
    EXPECT_EQ(Events(), (std::vector<std::string>{"High:Update", "Mid:Stop"}));
    high->onUpdate = nullptr;

    // A message goes to the tasks first, suspended or not; the node's parts
    // see only what no task took.
    agent->brain.Start(mid, two.Get());
    high->takes = MessageIds::kAction;
    Events().clear();
    Message action(MessageIds::kAction, agent, agent);
    EXPECT_EQ(agent->Receive(&action), 1);
    EXPECT_EQ(Events(), (std::vector<std::string>{"High:Message"}));
    EXPECT_EQ(counter->seen, 0);
    Events().clear();
    Message enter(MessageIds::kEnter, agent, agent);
    agent->Receive(&enter);
    EXPECT_EQ(Events(), (std::vector<std::string>{"High:Message", "Mid:Message", "Low:Message"}));
    EXPECT_EQ(counter->seen, 1);

    agent->brain.StopAll();
    EXPECT_FALSE(agent->brain.Update());
}

TEST_F(TaskTest, AMultiThreadedBrainSuspendsNothing) {
    Brain brain;
    brain.flags = Brain::kMultiThreaded;
    Ref<TestTask> low = new TestTask("Low", 1);
    Ref<TestTask> high = new TestTask("High", 5);
    brain.Start(low, one);
    brain.Start(high, two);
    EXPECT_EQ(Listing(brain), (std::vector<std::string>{"Low", "High"}));
    EXPECT_EQ(high->thread, two.Get());
    Events().clear();
    brain.Stop(high);
    EXPECT_EQ(Events(), std::vector<std::string>{"High:Stop"});
    EXPECT_EQ(two->GetRefCount(), 1);
    brain.StopAll();
}

TEST_F(TaskTest, AStartPointsTokenIsHeldByItsTasksAndOutlivesTheStartPoint) {
    TestAgent* agent = MakeAgent();
    Ref<TestTask> guard = new TestTask("Guard", 1);
    guard->agent = agent;
    Ref<TestWorld> world = new TestWorld();
    Start* start = MakeStart("Start", world, 0.0f);
    Connect(Named(start, "Out"), Named(guard, "In"));
    Thread* token = start->Token();
    EXPECT_EQ(token->GetRefCount(), 1);

    Ref<Node> ball = MakeNode("Ball");
    start->Spawn(ball);
    EXPECT_TRUE(guard->IsActive());
    EXPECT_EQ(guard->thread, token);
    EXPECT_EQ(token->GetRefCount(), 2);
    // A second spawn finds the task running: nothing changes.
    Ref<Node> other = MakeNode("Other");
    start->Spawn(other);
    EXPECT_EQ(token->GetRefCount(), 2);

    // The map goes, and its start point with it; the task keeps the token,
    // which goes with the task's stop.
    world = nullptr;
    EXPECT_EQ(guard->thread, token);
    EXPECT_EQ(token->GetRefCount(), 1);
    agent->brain.Stop(guard);
    EXPECT_EQ(guard->thread, nullptr);
}

TEST_F(TaskTest, FinishingATaskHandsItsThreadOnThroughItsOutput) {
    TestAgent* agent = MakeAgent();
    TestAgent* elsewhere = MakeAgent();
    Ref<TestTask> first = new TestTask("First", 1);
    Ref<TestTask> next = new TestTask("Next", 1);
    Ref<TestTask> remote = new TestTask("Remote", 1);
    remote->agent = elsewhere;
    Ref<Probe> probe = new Probe();
    Connect(Named(first, "Done"), Named(next, "In"));
    Connect(Named(first, "Done"), Named(probe, "Fired"));
    Connect(Named(next, "Done"), Named(remote, "In"));
    agent->brain.Start(first, one);
    Events().clear();

    agent->brain.Finish(first, doneInfo);
    EXPECT_FALSE(first->IsRunning());
    EXPECT_EQ(first->thread, nullptr);
    EXPECT_EQ(Listing(agent->brain), std::vector<std::string>{"Next"});
    EXPECT_EQ(next->thread, one.Get());
    EXPECT_EQ(one->GetRefCount(), 2);
    // Anything else on the output gets the thread as its value.
    EXPECT_EQ(probe->arguments, std::vector<intptr_t>{reinterpret_cast<intptr_t>(one.Get())});
    EXPECT_EQ(Events(), (std::vector<std::string>{"First:Stop", "Next:Start"}));

    // A task of another agent starts in that agent's brain.
    agent->brain.Finish(next, doneInfo);
    EXPECT_EQ(agent->brain.Count(), 0);
    EXPECT_EQ(Listing(elsewhere->brain), std::vector<std::string>{"Remote"});
    EXPECT_EQ(remote->thread, one.Get());
    EXPECT_EQ(one->GetRefCount(), 2);

    // Without an output it is a stop.
    elsewhere->brain.Finish(remote, nullptr);
    EXPECT_EQ(one->GetRefCount(), 1);
}

TEST_F(TaskTest, ChildrenRunOnTheirParentsThreadAndStopWithIt) {
    Brain brain;
    Ref<TestTask> parent = new TestTask("Parent", 1);
    Ref<TestTask> left = new TestTask("Left", 1);
    Ref<TestTask> right = new TestTask("Right", 1);
    Ref<Probe> probe = new Probe();
    Connect(Named(parent, "Done"), Named(left, "In"));
    Connect(Named(parent, "Done"), Named(right, "In"));
    Connect(Named(parent, "Done"), Named(probe, "Fired"));
    brain.Start(parent, one);

    brain.StartChildren(parent, doneInfo);
    EXPECT_EQ(brain.Count(), 3);
    for (TestTask* child : {left.Get(), right.Get()}) {
        EXPECT_EQ(child->parent.Get(), parent.Get());
        EXPECT_EQ(child->thread, one.Get());
    }
    EXPECT_NE(parent->state & Task::kHasChildren, 0u);
    EXPECT_TRUE(probe->arguments.empty());
    EXPECT_EQ(one->GetRefCount(), 4);

    // Stopping a child stops its parent, and the parent its other children.
    brain.Stop(left);
    EXPECT_EQ(brain.Count(), 0);
    EXPECT_EQ(right->parent.Get(), nullptr);
    EXPECT_EQ(parent->state & Task::kHasChildren, 0u);
    EXPECT_EQ(one->GetRefCount(), 1);

    // Firing from a child stops it, and with it its parent, before the
    // next task starts.
    Ref<TestTask> after = new TestTask("After", 1);
    Connect(Named(left, "Done"), Named(after, "In"));
    brain.Start(parent, one);
    brain.StartChildren(parent, doneInfo);
    brain.FireFrom(Property::ForInfo(left, doneInfo), one, left);
    EXPECT_EQ(Listing(brain), std::vector<std::string>{"After"});
    EXPECT_EQ(after->thread, one.Get());
    // A source without a parent keeps running.
    brain.FireFrom(Property::ForInfo(left, doneInfo), one, after);
    EXPECT_EQ(Listing(brain), (std::vector<std::string>{"After"}));
    brain.StopAll();
    EXPECT_EQ(one->GetRefCount(), 1);
}

TEST_F(TaskTest, InStartsTheTaskInTheBrainOfItsAgent) {
    Ref<TestTask> task = new TestTask("Task", 0);
    Ref<Probe> onward = new Probe();
    Connect(Named(task, "In"), Named(onward, "Fired"));

    // Without an agent nothing starts, yet what leaves "In" runs on.
    Named(task, "In").Invoke(reinterpret_cast<intptr_t>(one.Get()));
    EXPECT_FALSE(task->IsRunning());
    EXPECT_EQ(onward->arguments, std::vector<intptr_t>{reinterpret_cast<intptr_t>(one.Get())});
    Ref<Node> plain = MakeNode("Plain");
    task->agent = plain.Get();
    EXPECT_EQ(task->In(one), 0);
    EXPECT_FALSE(task->IsRunning());

    // A node that is no agent lends its agent part.
    TestAgent* inner = MakeAgent();
    plain->AddKid(inner, ParentMode::kKeepLocal, nullptr, true);
    EXPECT_EQ(task->In(one), 1);
    EXPECT_EQ(Listing(inner->brain), std::vector<std::string>{"Task"});
    EXPECT_EQ(task->thread, one.Get());
}

TEST_F(TaskTest, ATaskCopyKeepsItsPriorityAndNothingOfItsRun) {
    Ref<TestTask> task = new TestTask("Task", 4);
    Ref<Node> someone = MakeNode("Someone");
    task->state = Task::kRunning | Task::kSuspended | Task::kHasChildren;
    task->parent = new TestTask("Parent");
    task->agent = someone.Get();
    task->thread = one;
    Thread::HoldChain(one);
    EXPECT_FALSE(task->IsSharable());

    Ref<TestTask> copy = static_cast<TestTask*>(task->Clone(CopyFlag::kReal));
    EXPECT_EQ(copy->Priority, 4);
    EXPECT_EQ(copy->state, Task::kHasChildren);
    EXPECT_EQ(copy->thread, nullptr);
    EXPECT_EQ(copy->parent.Get(), nullptr);
    EXPECT_EQ(copy->agent.Get(), nullptr);

    // Taking another task's values lets go of the run.
    Ref<TestTask> source = new TestTask("Source", 7);
    task->CopyProperties(source, MemberSet());
    EXPECT_EQ(task->Priority, 7);
    EXPECT_EQ(task->thread, nullptr);
    EXPECT_EQ(task->parent.Get(), nullptr);
    EXPECT_EQ(task->agent.Get(), nullptr);
    EXPECT_EQ(one->GetRefCount(), 1);

    // A task dropped while it holds a thread lets go of it, and says so.
    task->thread = one;
    Thread::HoldChain(one);
    LogCapture log;
    task = nullptr;
    EXPECT_EQ(log.Count("--DBG-- "), 1);
    EXPECT_EQ(log.Count("Deleting Task"), 1);
    EXPECT_EQ(one->GetRefCount(), 1);
}

TEST_F(TaskTest, AgentDefaultsHeadingAndPhysicsMode) {
    TestAgent* agent = MakeAgent();
    agent->ClearOrder();
    EXPECT_EQ(Events(), (std::vector<std::string>{"Level 0", "Order 0 0"}));
    EXPECT_EQ(agent->TestFirst() + agent->TestSecond() + agent->TestThird(), 0);
    int marker = 0;
    agent->SetLink(&marker);
    EXPECT_EQ(agent->link, &marker);

    EXPECT_EQ(agent->Heading(), 0);
    // A quarter turn about the vertical axis: the third row's first element
    // is -1.
    agent->world.matrix.m[8] = -1.0f;
    agent->world.matrix.m[10] = 0.0f;
    EXPECT_EQ(agent->Heading(), 16384);

    // Without a physics nothing happens; with one the mode bits change.
    Events().clear();
    agent->SetPhysicsMode(0x40, 3);
    EXPECT_TRUE(Events().empty());
    TestPhysics physics;
    physics.physicsFlags = 0x101;
    agent->physics = &physics;
    agent->SetPhysicsMode(0x40, 3);
    agent->physics = nullptr;
    EXPECT_EQ(Events(), std::vector<std::string>{"Mode 64"});
    EXPECT_EQ(physics.physicsFlags, 0x41u);
}

TEST_F(TaskTest, AnAgentUpdatesItsTasksAndItsModifiersOncePerGameTime) {
    TestAgent* agent = MakeAgent();
    agent->AddComponent(new Modifier(), true);
    const int32_t before = EngineClock()->Time;
    EngineClock()->Time += 10;
    Events().clear();
    // No task is left, but a modifier changed the agent.
    EXPECT_TRUE(agent->Update());
    EXPECT_FALSE(agent->Update());
    EXPECT_EQ(Events(), std::vector<std::string>{"Modify"});
    EngineClock()->Time = before;
}

TEST_F(TaskTest, AnAgentsUpdateFollowsItToTheContainerAboveItsPlace) {
    Ref<ListContainer> first = new ListContainer();
    Ref<ListContainer> second = new ListContainer();
    TestAgent* agent = MakeAgent();
    Ref<TestTask> task = new TestTask("Task", 0);
    agent->brain.Start(task, nullptr);
    auto updatedBy = [&](ListContainer* container) {
        Events().clear();
        container->Update();
        return Events() == std::vector<std::string>{"Task:Update"};
    };

    first->AddKid(agent, ParentMode::kKeepLocal, nullptr, true);
    EXPECT_TRUE(updatedBy(first));
    EXPECT_FALSE(updatedBy(second));

    // Under a group in the second container: the second updates it.
    Node* group = MakeNode("Group", second);
    group->AddKid(agent, ParentMode::kKeepLocal, nullptr, true);
    EXPECT_FALSE(updatedBy(first));
    EXPECT_TRUE(updatedBy(second));

    // The group moves to the first container and carries the agent along.
    first->AddKid(group, ParentMode::kKeepLocal, nullptr, true);
    EXPECT_TRUE(updatedBy(first));
    EXPECT_FALSE(updatedBy(second));

    // A container that moves keeps the agents inside it.
    Ref<ListContainer> room = new ListContainer();
    room->AddKid(agent, ParentMode::kKeepLocal, nullptr, true);
    second->AddKid(room, ParentMode::kKeepLocal, nullptr, true);
    EXPECT_TRUE(updatedBy(room));
    EXPECT_FALSE(updatedBy(first));
    EXPECT_FALSE(updatedBy(second));
}
