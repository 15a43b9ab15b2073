/*
 * Exercises the class records, property access, copying and signals of the gameplay objects
 * without a running game. Objects are made by class name, compared with the record their C++ type
 * reports, read through named properties and copied through the copy function of their own record.
 * The tests share no fixture; each makes its own objects, and the helpers hand them back in a Ref
 * that keeps them alive. A last test sends a delete message to several node classes and checks
 * which of them leave their parent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/Ref.h"
#include "game/Hole.h"
#include "game/WobbleCourse.h"
#include "game/objects/Barrel.h"
#include "game/objects/Bomb.h"
#include "game/objects/Bubble.h"
#include "game/objects/Bumper.h"
#include "game/objects/Cannon.h"
#include "game/objects/Destructablock.h"
#include "game/objects/Flipper.h"
#include "game/objects/GameSignals.h"
#include "game/objects/Magnet.h"
#include "game/objects/Projectile.h"
#include "game/objects/Rope.h"
#include "game/objects/Tee.h"
#include "game/objects/Token.h"
#include "game/objects/WobbleTot.h"
#include "object/Class.h"
#include "object/Property.h"
#include "scene/Message.h"

namespace {

// An unknown or unbuildable name gives an empty Ref, so check it before use. A temporary such as
// Make("Bumper").Get() stays alive until the end of the full expression, long enough for RealOf to
// read it.
Ref<Object> Make(const char* name) {
    return Ref<Object>(Class::CreateByName(String::Wrap(name)));
}

// The copy function comes from the object's runtime class, not from the pointer's type, so a Bomb
// passed as a plain Object is still copied by the function in Bomb's record.
Ref<Object> CopyOf(const Object* source) {
    return Ref<Object>(source->GetClass()->GetCopy()(source));
}

// A missing property fails the test but does not stop it; the -1 then avoids a read through a null
// info and matches none of the values expected below.
float RealOf(Object* object, const char* name) {
    const Property property = Property::ForObject(object).Find(String::Wrap(name));
    EXPECT_NE(property.info, nullptr) << name;
    return property.info ? property.GetReal() : -1.0f;
}

}  // namespace

TEST(GameClassesTest, TheGameBuildsTheCharacterAndTheTeeAndDataBuildsEveryOtherClass) {
    // Both constructors take the game as an argument, and creation by name passes only a name, so
    // the result for these two is null.
    EXPECT_EQ(Class::CreateByName(String::Wrap("WobbleTot")), nullptr);
    EXPECT_EQ(Class::CreateByName(String::Wrap("Tee")), nullptr);
    // Every other gameplay class is made by name and copied as itself, and
    // sits in the game's category, the three barrel kinds by inheritance.
    struct Case {
        const char* name;
        Class* record;
        Class* parent;
    };
    // The parent column holds the direct parent only: ProjectileCannon leads to Cannon, Cannon to
    // Barrel and Barrel to Node. A new by-name class needs a row here.
    const Case cases[] = {
        {"Barrel", Barrel::StaticClass(), Node::StaticClass()},
        {"Goal", Goal::StaticClass(), Barrel::StaticClass()},
        {"Cannon", Cannon::StaticClass(), Barrel::StaticClass()},
        {"ProjectileCannon", ProjectileCannon::StaticClass(), Cannon::StaticClass()},
        {"Projectile", Projectile::StaticClass(), Node::StaticClass()},
        {"Token", Token::StaticClass(), Node::StaticClass()},
        {"Bubble", Bubble::StaticClass(), Node::StaticClass()},
        {"Rope", Rope::StaticClass(), Node::StaticClass()},
        {"Magnet", Magnet::StaticClass(), Field::StaticClass()},
        {"Destructablock", Destructablock::StaticClass(), Node::StaticClass()},
        {"Bumper", Bumper::StaticClass(), Node::StaticClass()},
        {"Flipper", Flipper::StaticClass(), Node::StaticClass()},
        {"Bomb", Bomb::StaticClass(), Node::StaticClass()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.record->GetParent(), c.parent);
        ASSERT_NE(c.record->Category(), nullptr);
        EXPECT_STREQ(c.record->Category(), "Tumblequince");
        const Ref<Object> made = Make(c.name);
        // An assertion rather than an expectation, because the next line dereferences the object;
        // a failure ends the whole test and leaves the later rows unchecked.
        ASSERT_NE(made.Get(), nullptr);
        EXPECT_EQ(made->GetClass(), c.record);
        const Ref<Object> copy = CopyOf(made.Get());
        ASSERT_NE(copy.Get(), nullptr);
        // Catches a class that merely inherits its parent's copy function: a Goal copied as a
        // Barrel would report Barrel's record.
        EXPECT_EQ(copy->GetClass(), c.record);
    }
    EXPECT_STREQ(WobbleTot::StaticClass()->Category(), "Tumblequince");
    EXPECT_STREQ(Tee::StaticClass()->Category(), "Tumblequince");
    // The lookup name need not be the C++ name: "Course" leads to the record of WobbleCourse.
    EXPECT_EQ(Class::Find(String::Wrap("Course"), false), WobbleCourse::StaticClass());
    EXPECT_EQ(Class::Find(String::Wrap("Hole"), false), Hole::StaticClass());
}

TEST(GameClassesTest, NewObjectsTakeTheTablesDefaultsAndCopiesTheSourcesValues) {
    // The defaults have to be read before the bomb is changed further down, since lit points to
    // this same object.
    const Ref<Object> bomb = Make("Bomb");
    EXPECT_EQ(RealOf(bomb.Get(), "Force"), 500.0f);
    EXPECT_EQ(static_cast<Bomb*>(bomb.Get())->fuseThreshold, 0.01f);
    EXPECT_EQ(static_cast<Bomb*>(bomb.Get())->fuse, 0);
    EXPECT_EQ(RealOf(Make("Bumper").Get(), "Power"), 10.0f);

    // Construction alone leaves a magnet with neither force nor reach; the 10 and 15 come from
    // Setup. The copy must show 15, which tells it apart from a newly constructed magnet with
    // radius 0.
    const Ref<Object> magnet = Make("Magnet");
    EXPECT_EQ(RealOf(magnet.Get(), "Force"), 0.0f);
    EXPECT_EQ(RealOf(magnet.Get(), "Radius"), 0.0f);
    magnet->Setup(nullptr);
    EXPECT_EQ(RealOf(magnet.Get(), "Force"), 10.0f);
    EXPECT_EQ(RealOf(magnet.Get(), "Radius"), 15.0f);
    EXPECT_EQ(RealOf(CopyOf(magnet.Get()).Get(), "Radius"), 15.0f);

    const Ref<Object> cannon = Make("Cannon");
    EXPECT_EQ(RealOf(cannon.Get(), "Power"), 20.0f);
    const Property autoFire = Property::ForObject(cannon.Get()).Find(String::Wrap("AutoFire"));
    ASSERT_NE(autoFire.info, nullptr);
    EXPECT_EQ(autoFire.GetInt(), 0);
    // The property is bound to this cannon, so setting it writes into the object. Both values are
    // moved off their defaults (0 to 1, 20 to 33) so that a copy which only constructs a new
    // cannon would fail.
    autoFire.SetInt(1);
    Property::ForObject(cannon.Get()).Find(String::Wrap("Power")).SetReal(33.0f);
    const Ref<Object> cannonCopy = CopyOf(cannon.Get());
    EXPECT_EQ(RealOf(cannonCopy.Get(), "Power"), 33.0f);
    EXPECT_EQ(Property::ForObject(cannonCopy.Get()).Find(String::Wrap("AutoFire")).GetInt(), 1);
    EXPECT_EQ(static_cast<Cannon*>(cannonCopy.Get())->FireState(), Cannon::kIdle);

    Bomb* lit = static_cast<Bomb*>(bomb.Get());
    lit->force = 80.0f;
    lit->fuseThreshold = 2.0f;
    lit->fuse = 150;
    const Ref<Object> bombCopy = CopyOf(lit);
    const Bomb* copied = static_cast<const Bomb*>(bombCopy.Get());
    EXPECT_EQ(copied->force, 80.0f);
    EXPECT_EQ(copied->fuseThreshold, 2.0f);
    EXPECT_EQ(copied->fuse, 150);

    // A projectile cannon's copy shares the prototype and keeps the pattern.
    const Ref<Object> shooter = Make("ProjectileCannon");
    ProjectileCannon* source = static_cast<ProjectileCannon*>(shooter.Get());
    EXPECT_TRUE(source->firePattern.IsEmpty());
    EXPECT_EQ(source->nextShot, 0);
    // The prototype is compared by address below, so a copy that cloned it would fail. The pattern
    // is compared by content, and its count is asserted before element 0 is read.
    source->prototype = new Projectile();
    source->firePattern.Append(250);
    const Ref<Object> shooterCopy = CopyOf(source);
    const ProjectileCannon* shooterCopied = static_cast<const ProjectileCannon*>(shooterCopy.Get());
    EXPECT_EQ(shooterCopied->prototype.Get(), source->prototype.Get());
    ASSERT_EQ(shooterCopied->firePattern.Count(), 1);
    EXPECT_EQ(shooterCopied->firePattern[0], 250);
}

TEST(GameClassesTest, SignalsAreInternedInTheirFixedOrder) {
    // The two arrays run in parallel, and the 9 in the loop is the length of both; a signal added
    // to one needs its name at the same position in the other.
    const Signal order[] = {GameSignals::Activate(), GameSignals::Fire(),      GameSignals::Blink(),
                            GameSignals::HelmetOff(), GameSignals::Wave(),     GameSignals::Celebrate(),
                            GameSignals::Ready(),    GameSignals::Aim(),       GameSignals::Loaded()};
    const char* const names[] = {"Activate", "Fire", "Blink", "HelmetOff", "Wave",
                                 "Celebrate", "Ready", "Aim", "Loaded"};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(std::string(order[i].Name().Text()), names[i]);
        if (i > 0) {
            // Indexes must rise but need not be adjacent, so other signals may lie between two of
            // these.
            EXPECT_GT(order[i].index, order[i - 1].index) << names[i];
        }
    }
    // Building a signal from the same text must give an equal one. Idle is also pinned to an exact
    // index, unlike the signals above, which are only ordered.
    EXPECT_EQ(GameSignals::Idle(), Signal("Idle"));
    EXPECT_EQ(GameSignals::Idle().index, 2);
}

TEST(GameClassesTest, BarrelsBumpersAndBlocksIgnoreDeleteAndKeepTheirParent) {
    for (const char* name : {"Barrel", "Goal", "Cannon", "Bumper", "Destructablock"}) {
        SCOPED_TRACE(name);
        const Ref<Node> parent(new Node());
        const Ref<Object> made = Make(name);
        // The cast holds because each class in this list descends from Node, directly or through
        // Barrel.
        Node* node = static_cast<Node*>(made.Get());
        node->SetParent(parent.Get(), 0, nullptr);
        Message deletion(MessageIds::kDelete, nullptr, node);
        // The zero result and the unchanged parent are both checked, so a class that reports 0 but
        // still detaches itself would fail.
        EXPECT_EQ(deletion.Send(), 0);
        EXPECT_EQ(node->GetParent(), parent.Get());
        node->SetParent(nullptr, 0, nullptr);
    }
    // A plain node does go.
    const Ref<Node> parent(new Node());
    const Ref<Node> plain(new Node());
    plain->SetParent(parent.Get(), 0, nullptr);
    Message deletion(MessageIds::kDelete, nullptr, plain.Get());
    // The same message detaches a plain node, which shows that the classes above stay because of
    // their own handling and not because the message has no effect. The local Ref keeps the node
    // alive for the check after it has left its parent.
    deletion.Send();
    EXPECT_EQ(plain->GetParent(), nullptr);
}
