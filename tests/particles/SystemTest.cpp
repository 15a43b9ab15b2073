/*
 * Tests the particle system itself: how its record buffer grows and shrinks, when operators run,
 * how it sits among a container's kids, and how types, shapes and seed components act on it.
 * Records are packed in one buffer and addressed by index, so growth can move them and a kill
 * reorders them. Drawing does more than submit shapes: it checks the record layout, runs the
 * operators once per clock tick and lets an empty system leave its parent. The helper classes
 * count or list calls so that these effects can be seen.
 */
#include <cstring>
#include <vector>

#include "../LogCapture.h"
#include "../NodeTesting.h"
#include "ParticleTesting.h"
#include "geometry/Curve.h"
#include "geometry/Sprite.h"
#include "object/Property.h"
#include "particles/Emitter.h"
#include "particles/ParticleOperators.h"
#include "particles/ParticleShapes.h"
#include "scene/ListContainer.h"
#include "scene/Locator.h"
#include "scene/Renderer.h"

namespace {

// Counts its calls; the system's operator pass runs it.
class CountingOperator : public Component {
public:
    int32_t ModifyParticles(ParticleSystem*, int32_t first, int32_t end) override {
        ++calls;
        // Holds the number of records in the latest pass, not a total.
        seen = end - first;
        return 1;
    }
    int32_t calls = 0;
    int32_t seen = 0;
};

// A node that counts the times it is drawn.
class DrawnNode : public Node {
public:
    void Draw(Renderer& renderer, const Matrix& world) override {
        ++draws;
        // The base draw still runs, so counting does not change how the node is drawn.
        Node::Draw(renderer, world);
    }
    int32_t draws = 0;
};

// A pass that lists what is submitted to it.
class SystemSubmissions : public Renderer {
public:
    void Submit(Shape* shape, Object*, const Matrix& world, int32_t) override {
        items.push_back({shape, world});
    }
    struct Item {
        Shape* shape;
        Matrix world;
    };
    std::vector<Item> items;
};

// A type drawn by one sprite.
Ref<Particle> SpriteType(uint32_t channels) {
    Ref<Particle> type = new Particle();
    type->SetChannels(channels);
    Ref<SpriteParticles> shape = new SpriteParticles();
    // The sprite goes in so that drawn records give submissions; systems take copies of this shape
    // when the type is set.
    shape->AddSprite(new Sprite());
    type->AddShape(shape);
    return type;
}

}  // namespace

using SystemTest = ParticleTest;

TEST_F(SystemTest, AllocateGrowsByHalfTheBytesInUse) {
    // The result is the larger of one and a half times the bytes in use and the bytes needed: 4800
    // gives 7200, enough for 4848 but not for 9600. With nothing in use the need alone decides.
    EXPECT_EQ(ParticleSystem::GrownBytes(4800, 4848), 7200);
    EXPECT_EQ(ParticleSystem::GrownBytes(0, 480), 480);
    EXPECT_EQ(ParticleSystem::GrownBytes(4800, 9600), 9600);

    // This set of channels takes 48 bytes a record, the figure used in the sums below: 10 records
    // need 480.
    Ref<ParticleSystem> system = SystemOf(TypeOf(1 | 4 | 16 | 32 | 64), 0);
    uint8_t* first = system->Allocate(10);
    EXPECT_EQ(first, system->Records());
    EXPECT_EQ(system->Count(), 10);
    EXPECT_GE(system->Capacity(), 480);

    // Filled to its capacity, one more record takes a buffer half as large
    // again as the bytes in use, with those bytes copied.
    const int32_t fill = system->Capacity() / 48 - 10;
    system->Allocate(fill);
    const int32_t used = system->Count() * 48;
    for (int32_t i = 0; i < system->Count(); ++i) {
        *system->At(i, 0) = static_cast<float>(i);
    }
    // Growth may move the buffer, so pointers taken earlier, such as first, must not be used from
    // here on. The call returns the first new record, just after the old bytes.
    uint8_t* added = system->Allocate(1);
    EXPECT_GE(system->Capacity(), used + used / 2);
    EXPECT_EQ(added, system->Records() + used);
    // The newest record is left out: it was never marked, and Allocate promises nothing here about
    // its contents.
    for (int32_t i = 0; i < system->Count() - 1; ++i) {
        ASSERT_EQ(*system->At(i, 0), static_cast<float>(i));
    }
}

TEST_F(SystemTest, AllocateRefusesWhatNoBufferHolds) {
    LogCapture log;
    Ref<ParticleSystem> system = SystemOf(TypeOf(ParticleChannel::kAll), 3);
    // The byte count for that many records does not fit in 32 bits. A refused request returns
    // null, logs one line and leaves the three records in place.
    EXPECT_EQ(system->Allocate(0x7FFFFFFF), nullptr);
    EXPECT_EQ(system->Allocate(-1), nullptr);
    EXPECT_EQ(system->Count(), 3);
    EXPECT_EQ(log.Count("**ERR** ParticleSystem::Allocate"), 2);
}

TEST_F(SystemTest, KillMovesTheLastRecordIntoTheSlot) {
    Ref<ParticleSystem> system = SystemOf(TypeOf(ParticleChannel::kEnergy), 4);
    for (int32_t i = 0; i < 4; ++i) {
        *system->At(i, 0) = static_cast<float>(10 + i);  // A, B, C, D
    }
    // D moves into B's place, giving A, D, C. The order is not kept, so an index can name another
    // particle after a kill.
    system->Kill(1);
    ASSERT_EQ(system->Count(), 3);
    EXPECT_EQ(*system->At(0, 0), 10.0f);
    EXPECT_EQ(*system->At(1, 0), 13.0f);
    EXPECT_EQ(*system->At(2, 0), 12.0f);
    // Killing the last record moves nothing; the count just drops and D stays at index 1.
    system->Kill(2);
    ASSERT_EQ(system->Count(), 2);
    EXPECT_EQ(*system->At(1, 0), 13.0f);
}

TEST_F(SystemTest, RecordsOfAnotherLayoutAreDropped) {
    Ref<Particle> type = TypeOf(ParticleChannel::kPosition);
    Ref<ParticleSystem> system = SystemOf(type, 5);
    // The decay needs an energy, so the type grows from 12 to 16 bytes under a system that holds
    // 12-byte records. CheckLayout notices and drops all 5, as they can no longer be indexed.
    type->AddComponent(new ParticleDecay(), true);
    system->CheckLayout();
    EXPECT_EQ(system->Count(), 0);
    // A new type of the same record size keeps them.
    Ref<ParticleSystem> same = SystemOf(type, 2);
    // Position with energy and velocity with energy are both 16 bytes. The size is what is
    // compared, so old positions are now read as velocities.
    same->SetParticle(TypeOf(ParticleChannel::kVelocity | ParticleChannel::kEnergy));
    same->CheckLayout();
    EXPECT_EQ(same->Count(), 2);
    same->SetParticle(TypeOf(ParticleChannel::kShape));
    SystemSubmissions pass;
    // Drawing makes the same layout check, so no separate call is needed before it.
    same->Draw(pass, IdentityMatrix);
    EXPECT_EQ(same->Count(), 0);
}

TEST_F(SystemTest, OperatorsRunOncePerGameTick) {
    Ref<CountingOperator> op = new CountingOperator();
    Ref<CountingOperator> own = new CountingOperator();
    Ref<ParticleSystem> system = SystemOf(SpriteType(ParticleChannel::kPosition | ParticleChannel::kEnergy), 3);
    // One operator belongs to the type and one to the system; a single pass runs both.
    system->Type()->AddComponent(op, true);
    system->AddComponent(own, true);
    // A system made this tick has had its pass for it.
    Tick(16);
    SystemSubmissions first;
    SystemSubmissions second;
    system->Draw(first, IdentityMatrix);
    // The second pass in the same tick finds the clock unchanged, so the particles move once
    // however many passes draw them.
    system->Draw(second, IdentityMatrix);
    EXPECT_EQ(op->calls, 1);
    EXPECT_EQ(own->calls, 1);
    EXPECT_EQ(op->seen, 3);
    // The clock stands still while paused: no pass.
    system->Draw(first, IdentityMatrix);
    EXPECT_EQ(op->calls, 1);
    Tick(16);
    system->Draw(first, IdentityMatrix);
    EXPECT_EQ(op->calls, 2);
    // Drawing with a caller's transform runs no pass.
    Tick(16);
    system->DrawTransformed(first, IdentityMatrix, 1, 0);
    EXPECT_EQ(op->calls, 2);
}

TEST_F(SystemTest, EmptySystemLeavesItsParentWhileTheWalkGoesOn) {
    Ref<ListContainer> room = new ListContainer();
    Ref<Particle> type = SpriteType(ParticleChannel::kPosition | ParticleChannel::kEnergy);
    DrawnNode* before = MakeNode<DrawnNode>("before", room);
    ParticleSystem* system = MakeNode<ParticleSystem>("sparks", room);
    // No records, no emitter and no keep flag: this is the one that goes during the draw. The
    // pointer is not used afterwards, since the room may have held the last reference.
    system->SetParticle(type);
    DrawnNode* after = MakeNode<DrawnNode>("after", room);
    Ref<ParticleSystem> kept = MakeNode<ParticleSystem>("kept", room);
    kept->SetParticle(type);
    kept->flags |= ParticleSystem::kKeepWhenEmpty;
    ParticleSystem* fed = MakeNode<ParticleSystem>("fed", room);
    fed->SetParticle(type);
    // An emitter kid is enough to hold an empty system in place, as it may still feed it.
    fed->AddKid(new PointEmitter(), ParentMode::kKeepLocal, nullptr, true);
    ASSERT_EQ(room->GetKids().Count(), 5);

    SystemSubmissions pass;
    room->Draw(pass, IdentityMatrix);
    EXPECT_EQ(before->draws, 1);
    // The sibling straight after the leaving system must be drawn exactly once, neither skipped
    // nor repeated, when the list shrinks under the walk.
    EXPECT_EQ(after->draws, 1);
    const Array<Ref<Node>> kids = room->CopyKids();
    ASSERT_EQ(kids.Count(), 4);
    for (Node* stays : {static_cast<Node*>(before), static_cast<Node*>(after), static_cast<Node*>(kept.Get()),
                        static_cast<Node*>(fed)}) {
        EXPECT_GE(kids.Find(Ref<Node>(stays)), 0) << stays->OwnName().Text();
    }
}

TEST_F(SystemTest, ShapeCopiesPointBackAndCarryShadows) {
    Ref<Particle> type = SpriteType(ParticleChannel::kPosition);
    // Set before the system exists, because the system takes the flag up while copying the shapes.
    static_cast<Component*>(type->Shapes()[0].Get())->flags |= ComponentFlag::kCastsShadows;
    Ref<ParticleSystem> system = SystemOf(type, 0);
    ASSERT_EQ(system->ShapeCopies().Count(), 1);
    ParticleShape* copy = static_cast<ParticleShape*>(system->ShapeCopies()[0].Get());
    EXPECT_NE(copy, type->Shapes()[0].Get());
    EXPECT_EQ(copy->System(), system.Get());
    EXPECT_TRUE(system->HasFlags(ComponentFlag::kCastsShadows));
    system->SetParticle(nullptr);
    EXPECT_EQ(system->ShapeCopies().Count(), 0);
    // Dropping the type clears the copies but not the flag that was taken from them.
    EXPECT_TRUE(system->HasFlags(ComponentFlag::kCastsShadows));
}

TEST_F(SystemTest, ParticleWritesOnlyATypeAndACopyDrawsNothing) {
    Ref<ParticleSystem> system = new ParticleSystem();
    const Property particle = Property::ForObject(system).Find(String::Wrap("Particle"));
    Ref<Particle> type = SpriteType(ParticleChannel::kPosition);
    particle.SetObject(type);
    EXPECT_EQ(system->Type(), type.Get());
    Ref<Object> other = new Sprite();
    // An object of another class is not kept: it clears the type instead of leaving the old one.
    system->SetProperty(particle, &other);
    EXPECT_EQ(system->Type(), nullptr);

    system->SetParticle(type);
    system->Allocate(2);
    // The copy shares the type but starts with no records and no shape copies, so it has nothing
    // to draw with.
    Ref<ParticleSystem> copy = static_cast<ParticleSystem*>(system->Clone(CopyFlag::kReal));
    EXPECT_EQ(copy->Type(), type.Get());
    EXPECT_EQ(copy->Count(), 0);
    EXPECT_EQ(copy->ShapeCopies().Count(), 0);
}

TEST_F(SystemTest, MakingASystemLogsTheVolumeLine) {
    LogCapture log;
    // Construction alone logs the line and leaves the radius enormous, before any type or record
    // is there.
    Ref<ParticleSystem> system = new ParticleSystem();
    EXPECT_EQ(log.Count("**ERR** Work out when/how to calculate ParticleSystem volume"), 1);
    EXPECT_GT(system->radius, 1e30f);
}

TEST_F(SystemTest, EmittersOfOneOrAnEquivalentTypeShareASystem) {
    Ref<ListContainer> room = new ListContainer();
    Ref<Component> decay = new ParticleDecay();
    Ref<Particle> a = TypeOf(ParticleChannel::kPosition, {decay});
    // A separate object with the same channels and the same decay counts as equivalent. The type
    // further down lacks the decay and gets a system of its own, making two kids in the room.
    Ref<Particle> b = TypeOf(ParticleChannel::kPosition, {decay});
    ParticleSystem* first = ParticleSystem::FindOrCreate(a, room);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ParticleSystem::FindOrCreate(a, room), first);
    EXPECT_EQ(ParticleSystem::FindOrCreate(b, room), first);
    ParticleSystem* other = ParticleSystem::FindOrCreate(TypeOf(ParticleChannel::kPosition), room);
    EXPECT_NE(other, first);
    EXPECT_EQ(room->GetKids().Count(), 2);
    // Without a container there is nowhere to search or to put a new system, so the result is
    // null.
    EXPECT_EQ(ParticleSystem::FindOrCreate(a, nullptr), nullptr);
}

TEST_F(SystemTest, CurveAndLocatorSeedRecords) {
    Ref<ParticleSystem> system = SystemOf(TypeOf(ParticleChannel::kPosition | ParticleChannel::kEnergy), 0);
    Ref<Locator> locator = new Locator();
    locator->world.matrix.SetRow(3, {1.0f, 2.0f, 3.0f});
    EXPECT_TRUE(system->AddComponent(locator, true));
    ASSERT_EQ(system->Count(), 1);
    EXPECT_EQ(F(system, 0, ParticleChannel::kPosition, 1), 2.0f);
    // The locator is used up: the call reports success, one record appears at its world position,
    // and it is not kept as a component.
    EXPECT_EQ(system->ComponentCount(), 0);

    Ref<Curve> curve = new Curve();
    curve->SetChannels(Curve::kPosition);
    curve->Resize(5, 12);
    for (int32_t i = 0; i < 5; ++i) {
        curve->SetPoint(i, {static_cast<float>(i), 0.0f, 0.0f});
    }
    EXPECT_TRUE(system->AddComponent(curve, true));
    // One record from the locator and one for each of the curve's 5 points; record 5 is the last
    // point, x = 4.
    ASSERT_EQ(system->Count(), 6);
    EXPECT_EQ(F(system, 5, ParticleChannel::kPosition), 4.0f);
    EXPECT_EQ(F(system, 5, ParticleChannel::kEnergy), 0.0f);
}

TEST_F(SystemTest, SeedsWithoutAPositionAreSkippedOnce) {
    Ref<Particle> energyOnly = TypeOf(ParticleChannel::kEnergy);
    // Both cases lack a position to seed, one for want of a type and the other for want of the
    // channel. The seed is still accepted, with one log line and no record.
    for (Particle* type : {static_cast<Particle*>(nullptr), energyOnly.Get()}) {
        LogCapture log;
        Ref<ParticleSystem> system = SystemOf(type, 0);
        EXPECT_TRUE(system->AddComponent(new Locator(), true));
        EXPECT_EQ(system->Count(), 0);
        EXPECT_EQ(system->ComponentCount(), 0);
        EXPECT_EQ(log.Count("**ERR** ParticleSystem::AddComponent"), 1);
    }
}
