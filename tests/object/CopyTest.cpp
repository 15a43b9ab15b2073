#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "LogCapture.h"
#include "TestClasses.h"
#include "object/Connection.h"
#include "PropertyTesting.h"

namespace {

// The object at the end of a connection path such as "Out{0}".
Object* TargetOf(Object* object, const char* path) {
    return At(object, path).object;
}

}  // namespace

TEST(Copy, SharesOrCopiesThroughTheMap) {
    CopyMap map;
    Ref<Gadget> g = new Gadget();
    g->count = 7;
    EXPECT_EQ(g->Copy(map, 0, nullptr), g.Get());
    EXPECT_EQ(map.Find(g), g.Get());

    Ref<Object> copy = g->Copy(map, CopyFlag::kReal, nullptr);
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_NE(copy.Get(), g.Get());
    EXPECT_EQ(static_cast<Gadget*>(copy.Get())->count, 7);
    EXPECT_EQ(copy->GetRefCount(), 1);
    EXPECT_EQ(map.Find(g), copy.Get());

    // A class without a copy function gives nothing, and nothing is recorded.
    Ref<Object> stranger = new Stranger();
    EXPECT_EQ(stranger->Copy(map, CopyFlag::kReal, nullptr), nullptr);
    EXPECT_FALSE(map.Contains(stranger));
}

TEST(Copy, OwnConnectionsComeAlongCopiedOrShared) {
    Ref<Gadget> source = new Gadget();
    Ref<Gadget> target = new Gadget();
    Connect(At(source, "Out"), At(target, "In"));
    Connect(At(source, "Count"), At(target, "Count"));

    // The target is copied once, for both connections.
    Ref<Object> copy = source->Clone(CopyFlag::kReal);
    Object* targetCopy = TargetOf(copy, "Out{0}");
    ASSERT_NE(targetCopy, nullptr);
    EXPECT_NE(targetCopy, target.Get());
    EXPECT_EQ(TargetOf(copy, "Count{0}"), targetCopy);
    At(copy, "Out").Invoke(1);
    EXPECT_EQ(static_cast<Gadget*>(targetCopy)->inCalls, 1);
    EXPECT_EQ(target->inCalls, 0);
    At(copy, "Count").SetInt(4);
    EXPECT_EQ(static_cast<Gadget*>(targetCopy)->count, 4);
    EXPECT_EQ(target->count, 0);

    // With shared targets the copy drives the very same target.
    Ref<Object> sharing = source->Clone(CopyFlag::kReal | CopyFlag::kShareTargets);
    EXPECT_EQ(TargetOf(sharing, "Out{0}"), target.Get());
    At(sharing, "Out").Invoke(1);
    EXPECT_EQ(target->inCalls, 1);

    // An object without connections of its own has nothing to re-create.
    Ref<Object> plain = target->Clone(CopyFlag::kReal);
    EXPECT_FALSE(plain->GetClassWord() && (plain->GetClassWord()->flags & PropertyFlag::kOwnCopy));
}

TEST(Copy, TheCopyFiresInTheSourcesOrder) {
    Ref<Gadget> source = new Gadget();
    Ref<Gadget> first = new Gadget();
    Ref<Gadget> second = new Gadget();
    LogCapture log;
    // A connection into the same object, then two to other objects, and one
    // from an array element.
    Connect(At(source, "Count"), At(source, "Real"));
    Connect(At(source, "Count"), At(first, "Count"));
    Connect(At(source, "Count"), At(second, "Count"));
    Connect(At(source, "Numbers[1]"), At(first, "Angle"));
    Connect(At(source, "Numbers[1]"), At(second, "Real"));

    Ref<Object> copy = source->Clone(CopyFlag::kReal | CopyFlag::kShareTargets);
    EXPECT_EQ(TargetOf(copy, "Count{0}"), second.Get());
    EXPECT_EQ(TargetOf(copy, "Count{1}"), first.Get());
    EXPECT_EQ(TargetOf(copy, "Count{2}"), copy.Get());
    EXPECT_EQ(TargetOf(copy, "Count{3}"), nullptr);
    At(copy, "Count").SetInt(6);
    EXPECT_EQ(static_cast<Gadget*>(copy.Get())->real, 6.0f);
    At(copy, "Numbers[1]").SetInt(9);
    EXPECT_EQ(second->real, 9.0f);
    // The connection within the object was made once.
    EXPECT_TRUE(log.Empty());
}

TEST(Copy, PropertiesAreAssignedFromASource) {
    Ref<Listener> source = new Listener();
    source->count = 3;
    source->real = 1.5f;
    source->position = {1.0f, 2.0f, 3.0f};
    source->name = String::Wrap("Src");
    source->secret = 9;
    Ref<Gadget> held = new Gadget();
    source->target = held.Get();
    At(source, "Kid").SetObject(held);

    Ref<Listener> copy = new Listener();
    copy->CopyProperties(source, MemberSet());
    EXPECT_EQ(copy->count, 3);
    EXPECT_EQ(copy->real, 1.5f);
    EXPECT_EQ(copy->position.z, 3.0f);
    EXPECT_TRUE(copy->name.EqualsText("Src"));
    EXPECT_EQ(copy->secret, 0);
    EXPECT_EQ(copy->target.Get(), nullptr);
    EXPECT_EQ(copy->kids.Count(), 0);

    // Without a source the values go to zero; references and left-out
    // properties stay.
    source->CopyProperties(nullptr, MemberSet());
    EXPECT_EQ(source->count, 0);
    EXPECT_EQ(source->real, 0.0f);
    EXPECT_EQ(source->secret, 9);
    EXPECT_EQ(source->target.Get(), held.Get());

    // A source that lacks this class's properties is refused.
    LogCapture log;
    Ref<Object> stranger = new Stranger();
    copy->CopyProperties(stranger, MemberSet());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "**ERR** Object::CopyProperties source of class Stranger is not a Listener"}));
    EXPECT_EQ(copy->count, 3);
}

TEST(Copy, PlainValuesAreCopiedExactlyAndWatchedOrConnectedOnesStillTellTheirListeners) {
    Ref<Listener> source = new Listener();
    source->count = -5;
    source->real = -0.0f;
    source->position = {1.0f, 2.0f, 3.0f};
    source->range = {4.0f, 5.0f};
    source->rotation = {0.0f, 0.6f, 0.0f, 0.8f};
    source->packed = 0x80FF0102u;
    source->colour = {0.25f, 0.5f, 0.75f, 1.0f};
    source->mode = 2;
    source->bits = 1u << 19;
    source->cell[1] = 6;
    source->box[2] = 7;
    source->matrix.m[13] = 8.0f;
    source->watched = 4;
    source->name = String::Wrap("Src");

    Ref<Listener> copy = new Listener();
    // Bits of the word that belong to no property of the source stay.
    copy->bits = 0x5u;
    const Ref<Gadget> seen = new Gadget();
    Connect(At(copy, "Count"), At(seen, "Count"));
    Listener::order.clear();

    copy->CopyProperties(source, MemberSet());
    EXPECT_EQ(copy->count, -5);
    EXPECT_TRUE(std::signbit(copy->real));
    EXPECT_EQ(std::memcmp(&copy->position, &source->position, sizeof(Vector)), 0);
    EXPECT_EQ(std::memcmp(&copy->range, &source->range, sizeof(Vector2)), 0);
    EXPECT_EQ(std::memcmp(&copy->rotation, &source->rotation, sizeof(Quaternion)), 0);
    EXPECT_EQ(copy->packed, 0x80FF0102u);
    EXPECT_EQ(std::memcmp(&copy->colour, &source->colour, sizeof(Colour)), 0);
    EXPECT_EQ(copy->mode, 2);
    EXPECT_EQ(copy->bits, (1u << 19) | 0x5u);
    EXPECT_EQ(copy->cell[1], 6);
    EXPECT_EQ(copy->box[2], 7);
    EXPECT_EQ(std::memcmp(&copy->matrix, &source->matrix, sizeof(Matrix)), 0);
    // The notified property's owner heard of it, the connected one fired.
    EXPECT_EQ(copy->watched, 4);
    EXPECT_EQ(Listener::order, (std::vector<std::string>{"Src"}));
    EXPECT_EQ(seen->count, -5);
    Listener::order.clear();
}

TEST(Copy, AssigningPropertiesPassesMembersThatHoldTheSourceValueAndMembersKept) {
    Ref<Keeper> source = new Keeper();
    source->level = 3;
    source->heading = {1.0f, 2.0f, 3.0f};
    source->title = String::Wrap("North");
    source->notified = 7;
    Ref<Keeper> copy = new Keeper();
    copy->level = 3;
    copy->heading = {1.0f, 2.0f, -0.0f};
    copy->title = String::Copy("North");
    copy->notified = 7;

    // Equal values (texts by their letters) call no setter and tell no
    // owner; a value equal but for its bits (-0 against 0) is assigned.
    copy->CopyProperties(source, MemberSet());
    std::vector<std::string> set;
    for (const Keeper::Call& call : copy->sets) {
        set.push_back(call.name);
    }
    EXPECT_EQ(set, (std::vector<std::string>{"Heading", "Values"}));
    EXPECT_EQ(std::memcmp(&copy->heading, &source->heading, sizeof(Vector)), 0);

    // Kept members stay as they are, however they differ.
    copy->sets.clear();
    copy->level = 9;
    copy->notified = 1;
    MemberSet kept;
    kept.Add(0);
    copy->CopyProperties(source, kept);
    EXPECT_EQ(copy->level, 9);
    EXPECT_EQ(copy->notified, 7);
    ASSERT_FALSE(copy->sets.empty());
    EXPECT_EQ(copy->sets.back().name, "Notified");

    // A member with a connection is assigned although it holds the value:
    // the connection fires.
    const Ref<Gadget> seen = new Gadget();
    Connect(At(copy, "Notified"), At(seen, "Count"));
    seen->count = 0;
    copy->CopyProperties(source, kept);
    EXPECT_EQ(seen->count, 7);
}
