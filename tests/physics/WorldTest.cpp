/*
 * Checks how a physics world keeps its defaults, its down direction, its list of fields and its
 * own lifetime, rather than how bodies move. A world built with false stays out of the shared
 * current slot and is reached directly. One built with the default argument becomes current, and
 * fields, containers and bodies then find it through that slot. Order matters there: a container
 * takes the world that is current when it is built, and building another current world lets go of
 * the one before.
 */
#include "PhysicsTesting.h"
#include "physics/Field.h"
#include "scene/ListContainer.h"

namespace {

class WorldTest : public PhysicsTest {};

class TestField : public Field {
public:
    void Apply(const Array<Physics*>&, float) override {}
};

// Counts its destructions.
class CountedWorld : public PhysicsWorld {
public:
    explicit CountedWorld(int* deaths_) : deaths(deaths_) {}
    ~CountedWorld() override { ++*deaths; }
    // The count lives outside the world, so a test can still read it once the world is gone.
    int* deaths;
};

TEST_F(WorldTest, ANewWorldHasTheDefaults) {
    Ref<PhysicsWorld> world = new PhysicsWorld(false);
    EXPECT_EQ(world->gravity.y, -7.5f);
    // The default is exactly -1, whereas writing the same gravity through the property gives
    // -0.99995, as the next test shows.
    EXPECT_EQ(world->down.y, -1.0f);
    EXPECT_EQ(world->terminalVelocity, 0.0f);
    EXPECT_EQ(world->clock, 0);
    EXPECT_TRUE(world->fields.IsEmpty());
    EXPECT_EQ(CurrentPhysicsWorld(), nullptr);
}

TEST_F(WorldTest, GravityGivesTheDownDirection) {
    struct Case {
        Vector gravity;
        Vector down;
    };
    // Down is gravity scaled to a length of about 0.99995: (3, 4, 0) has length 5, so x is 0.6 *
    // 0.99995 = 0.59997. Gravity already of length 1 comes back exact, and zero gravity, which has
    // no direction, gives +y.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
        {{0.0f, -2.0f, 0.0f}, {0.0f, -0.99995f, 0.0f}},
        {{0.0f, -1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
        {{0.0f, -7.5f, 0.0f}, {0.0f, -0.99995f, 0.0f}},
        {{3.0f, 4.0f, 0.0f}, {0.59997f, 0.79996f, 0.0f}},
    };
    for (const Case& c : cases) {
        Ref<PhysicsWorld> world = new PhysicsWorld(false);
        Prop(world, "Gravity").SetVector(c.gravity);
        EXPECT_EQ(world->gravity.y, c.gravity.y);
        EXPECT_FLOAT_EQ(world->down.x, c.down.x);
        EXPECT_FLOAT_EQ(world->down.y, c.down.y);
    }
}

TEST_F(WorldTest, AWorldIgnoresTheWritesOfABody) {
    Ref<PhysicsWorld> world = new PhysicsWorld(false);
    // Set directly, so that a lock on x which stopped the world would show as a lost speed.
    world->velocity = {1.0f, 0.0f, 0.0f};
    Prop(world, "AxisLock").SetText(String::Wrap("xy"));
    Prop(world, "Scoot").SetVector({1.0f, 1.0f, 1.0f});
    Prop(world, "Turn").SetVector({1.0f, 1.0f, 1.0f});
    EXPECT_EQ(world->physicsFlags & PhysicsFlag::kLocks, 0u);
    EXPECT_EQ(world->velocity.x, 1.0f);
    EXPECT_EQ(world->scoot.x, 0.0f);
    EXPECT_EQ(world->turn.x, 0.0f);
    Prop(world, "TerminalVelocity").SetReal(12.0f);
    EXPECT_EQ(world->terminalVelocity, 12.0f);
}

TEST_F(WorldTest, RemovingAFieldMovesTheLastIntoItsPlace) {
    Ref<PhysicsWorld> world = new PhysicsWorld(false);
    Ref<TestField> a = new TestField();
    Ref<TestField> b = new TestField();
    Ref<TestField> c = new TestField();
    world->AddField(a);
    world->AddField(b);
    world->AddField(c);
    // From [a, b, c] the last entry fills the gap, giving [c, b]; the order of the fields is not
    // kept.
    world->RemoveField(a);
    ASSERT_EQ(world->fields.Count(), 2);
    EXPECT_EQ(world->fields[0], c.Get());
    EXPECT_EQ(world->fields[1], b.Get());
    // Removing a field that is no longer listed changes nothing.
    world->RemoveField(a);
    EXPECT_EQ(world->fields.Count(), 2);
    world->RemoveField(b);
    world->RemoveField(c);
    // Taking out the last field also gives back the list's storage.
    EXPECT_EQ(world->fields.Capacity(), 0);

    // Duplicates are kept.
    world->AddField(a);
    world->AddField(a);
    EXPECT_EQ(world->fields.Count(), 2);
    world->fields.Clear();
}

TEST_F(WorldTest, AFieldIsListedWhileItHasAParent) {
    Ref<PhysicsWorld> world = new PhysicsWorld();
    Ref<Node> first = MakeNode("first");
    Ref<Node> second = MakeNode("second");
    Ref<TestField> other = new TestField();
    Ref<TestField> field = new TestField();
    EXPECT_TRUE(world->fields.IsEmpty());
    first->AddKid(field, ParentMode::kKeepLocal, nullptr, true);
    second->AddKid(other, ParentMode::kKeepLocal, nullptr, true);
    ASSERT_EQ(world->fields.Count(), 2);
    EXPECT_EQ(world->fields[0], field.Get());
    // Changing parents takes the field out and lists it again: other drops into place 0 and field
    // goes to the end.
    field->SetParent(second, ParentMode::kKeepLocal, nullptr);
    ASSERT_EQ(world->fields.Count(), 2);
    EXPECT_EQ(world->fields[0], other.Get());
    EXPECT_EQ(world->fields[1], field.Get());
    field->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
    EXPECT_EQ(world->fields.Count(), 1);
    other->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
}

TEST_F(WorldTest, ASecondCurrentWorldTakesTheNameAndTheFirstDies) {
    int deaths = 0;
    // No Ref is taken: being current is all that keeps this world alive, so the pointer must not
    // be used once second is built.
    CountedWorld* first = new CountedWorld(&deaths);
    EXPECT_EQ(FindGlobal(String::Wrap("Physics")), first);
    Ref<PhysicsWorld> second = new PhysicsWorld();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(FindGlobal(String::Wrap("Physics")), second.Get());
    EXPECT_EQ(CurrentPhysicsWorld(), second.Get());
    Ref<ListContainer> room = new ListContainer();
    EXPECT_EQ(room->physics, second.Get());
    room = nullptr;
    // Gives up the name and the current slot even though second still holds the world.
    PhysicsWorld::ReleaseCurrent();
    EXPECT_EQ(FindGlobal(String::Wrap("Physics")), nullptr);
    EXPECT_EQ(CurrentPhysicsWorld(), nullptr);
}

// A container holds the world that adopted it, so a newer current world
// does not leave it pointing at a dead one.
TEST_F(WorldTest, AContainerKeepsTheWorldThatAdoptedIt) {
    int deaths = 0;
    CountedWorld* first = new CountedWorld(&deaths);
    Ref<ListContainer> room = new ListContainer();
    EXPECT_EQ(room->physics, first);

    Ref<PhysicsWorld> second = new PhysicsWorld();
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(CurrentPhysicsWorld(), second.Get());
    EXPECT_EQ(room->physics, first);
    // The container steps the world it adopted, not the newer current one.
    room->Update();
    EXPECT_EQ(first->steps, 1);

    // The container held the last reference, so the first world dies with it.
    room = nullptr;
    EXPECT_EQ(deaths, 1);
}

// A world told about bodies.
class Registry : public PhysicsWorld {
public:
    void AddBody(Physics*) override { ++added; }
    void RemoveBody(Physics*) override { ++removed; }
    bool ModifyBody(Physics*) override {
        ++offered;
        return true;
    }
    int added = 0;
    int removed = 0;
    int offered = 0;
};

TEST_F(WorldTest, BodiesTellTheCurrentWorld) {
    Registry* world = new Registry();
    Ref<RigidBody> body = new RigidBody();
    Ref<Node> node = MakeNode("ball");
    node->AddComponent(body, true);
    EXPECT_EQ(world->added, 1);
    // The body's update offers it to the current world through ModifyBody, which is how a solver
    // gets to enrol it.
    body->Update();
    EXPECT_EQ(world->offered, 1);
    node->RemoveComponent(body);
    EXPECT_EQ(world->removed, 1);
}

}  // namespace
