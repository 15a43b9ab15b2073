#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LogCapture.h"
#include "TestClasses.h"
#include "object/Connection.h"
#include "PropertyTesting.h"

namespace {

Ref<Listener> MakeListener(const char* name) {
    Ref<Listener> listener = new Listener();
    listener->name = String::Wrap(name);
    return listener;
}

// How many connections leave the property.
int Outgoing(Object* object, const char* path) {
    const Property handle = At(object, path);
    const PropertyInfo* list = handle.CurrentInfo();
    int n = 0;
    for (const Connection* c = list ? list->connections : nullptr; c; c = c->NextOn(list)) {
        n += c->IsFrom(handle) ? 1 : 0;
    }
    return n;
}

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override { Listener::order.clear(); }
    const std::vector<std::string>& Order() const { return Listener::order; }
};

}  // namespace

TEST_F(ConnectionTest, ValuesConvertOnConnectAndOnLaterWrites) {
    Ref<Gadget> a = new Gadget();
    Ref<Gadget> b = new Gadget();

    // Real to Angle: on connect, then on every write of the source.
    a->real = 90.0f;
    Connection* c = Connect(At(a, "Real"), At(b, "Angle"));
    ASSERT_NE(dynamic_cast<RealConnection*>(c), nullptr);
    EXPECT_EQ(b->angle, 16384);
    At(a, "Real").SetReal(45.0f);
    EXPECT_EQ(b->angle, 8192);
    At(a, "Real").SetReal(90.0f);
    EXPECT_EQ(b->angle, 16384);

    // Angle to Real gives degrees.
    Ref<Gadget> d = new Gadget();
    Connect(At(b, "Angle"), At(d, "Real"));
    EXPECT_NEAR(d->real, 90.0027f, 1e-4f);

    // Real to Integer rounds half away from zero by adding 0.5 and
    // truncating toward zero; Integer to Real goes through a Real connection.
    Ref<Gadget> e = new Gadget();
    Ref<Gadget> f = new Gadget();
    Connect(At(e, "Real"), At(f, "Count"));
    const struct {
        float real;
        int32_t count;
    } cases[] = {{2.6f, 3}, {-2.6f, -2}, {2.4f, 2}, {0.0f, 0}};
    for (const auto& k : cases) {
        At(e, "Real").SetReal(k.real);
        EXPECT_EQ(f->count, k.count) << k.real;
    }
    Ref<Gadget> g = new Gadget();
    g->count = 5;
    EXPECT_NE(dynamic_cast<RealConnection*>(Connect(At(g, "Count"), At(f, "Real"))), nullptr);
    EXPECT_EQ(f->real, 5.0f);
}

TEST_F(ConnectionTest, KindsFollowTheTypes) {
    Ref<Listener> a = MakeListener("A");
    Ref<Listener> b = MakeListener("B");
    a->position = {1.0f, 2.0f, 3.0f};
    EXPECT_NE(dynamic_cast<VectorConnection*>(Connect(At(a, "Position"), At(b, "Position"))), nullptr);
    EXPECT_EQ(b->position.z, 3.0f);
    a->range = {4.0f, 5.0f};
    EXPECT_NE(dynamic_cast<Vector2Connection*>(Connect(At(a, "Range"), At(b, "Range"))), nullptr);
    EXPECT_EQ(b->range.y, 5.0f);
    EXPECT_NE(dynamic_cast<MethodConnection*>(Connect(At(a, "Out"), At(b, "Take"))), nullptr);
    EXPECT_NE(dynamic_cast<IntegerConnection*>(Connect(At(a, "Mode"), At(b, "Lit"))), nullptr);

    // A vector into two floats is an integer connection: nothing is
    // written, the target is only notified.
    Ref<Listener> c = MakeListener("C");
    c->range = {7.0f, 8.0f};
    EXPECT_NE(dynamic_cast<IntegerConnection*>(Connect(At(a, "Position"), At(c, "Range"))), nullptr);
    EXPECT_EQ(c->range.x, 7.0f);
    Ref<Listener> w = MakeListener("W");
    Connect(At(a, "Position"), At(w, "Watched"));
    EXPECT_EQ(Order(), (std::vector<std::string>{"W"}));
    EXPECT_EQ(b->position.x, 1.0f);

    // Object references: unrelated classes give nothing; a target that
    // accepts less than the source holds lets only its own class pass.
    LogCapture log;
    EXPECT_EQ(Connect(At(a, "Friend"), At(b, "Target")), nullptr);
    auto* objects = dynamic_cast<ObjectConnection*>(Connect(At(a, "Parent"), At(b, "Target")));
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(objects->checkClass, Gadget::StaticClass());
    Ref<Object> stranger = new Stranger();
    At(a, "Parent").SetObject(stranger);
    EXPECT_EQ(b->target.Get(), nullptr);
    Ref<Object> widget = new Widget();
    At(a, "Parent").SetObject(widget);
    EXPECT_EQ(b->target.Get(), widget.Get());
    auto* wider = dynamic_cast<ObjectConnection*>(Connect(At(b, "Target"), At(c, "Parent")));
    ASSERT_NE(wider, nullptr);
    EXPECT_EQ(wider->checkClass, nullptr);
    EXPECT_EQ(c->parent.Get(), widget.Get());
    EXPECT_TRUE(log.Empty());
}

TEST_F(ConnectionTest, AColourPassesToAColour) {
    Ref<Gadget> a = new Gadget();
    Ref<Gadget> b = new Gadget();
    Ref<Gadget> c = new Gadget();
    a->colour = {0.25f, 0.5f, 0.75f, 1.0f};
    EXPECT_NE(dynamic_cast<ColourConnection*>(Connect(At(a, "Colour"), At(b, "Colour"))), nullptr);
    EXPECT_EQ(b->colour.b, 0.75f);
    Connect(At(b, "Colour"), At(c, "Colour"));
    At(a, "Colour").SetColour({0.1f, 0.2f, 0.3f, 0.4f});
    EXPECT_EQ(b->colour.g, 0.2f);
    EXPECT_EQ(c->colour.r, 0.1f);
    EXPECT_EQ(c->colour.a, 0.4f);
    // Only a colour takes one.
    At(a, "Real").SetColour({1.0f, 1.0f, 1.0f, 1.0f});
    EXPECT_EQ(a->real, 0.0f);
}

TEST_F(ConnectionTest, ThePairIsConnectedOnce) {
    Ref<Gadget> a = new Gadget();
    Ref<Gadget> b = new Gadget();
    a->name = String::Wrap("A");
    b->name = String::Wrap("B");
    LogCapture log;
    Connection* first = Connect(At(a, "Count"), At(b, "Count"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Connect(At(a, "Count"), At(b, "Count")), first);
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"**ERR** Not connecting already connected Properties A.Count -> B.Count"}));
    EXPECT_EQ(Outgoing(a, "Count"), 1);

    // Nothing, silently, for a property connected to itself or an empty end.
    EXPECT_EQ(Connect(At(a, "Count"), At(a, "Count")), nullptr);
    EXPECT_EQ(Connect(At(a, "Count"), Property()), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);

    // Elements of one array share a description: an element connected into
    // another element is not mistaken for a duplicate of an incoming one.
    Ref<Gadget> c = new Gadget();
    Connect(At(c, "Numbers[0]"), At(a, "Numbers[1]"));
    EXPECT_NE(Connect(At(a, "Numbers[0]"), At(a, "Numbers[1]")), nullptr);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(ConnectionTest, SignalsCallNewestFirstAndAZeroStopsAChain) {
    Ref<Listener> source = MakeListener("S");
    Ref<Listener> older = MakeListener("Older");
    Ref<Listener> newer = MakeListener("Newer");
    Ref<Listener> after = MakeListener("After");
    Connect(At(source, "Out"), At(older, "Take"));
    Connect(At(source, "Out"), At(newer, "Take"));
    Connect(At(newer, "Take"), At(after, "Take"));
    // Connecting a method calls nothing.
    EXPECT_TRUE(Order().empty());

    // Depth first: the newer method's own connections run before the older.
    At(source, "Out").Invoke(0);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Newer", "After", "Older"}));

    Listener::order.clear();
    newer->answer = 0;
    At(source, "Out").Invoke(0);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Newer", "Older"}));

    // A method whose function answers 0 fires none of its connections.
    Listener::order.clear();
    At(newer, "Take").Invoke(7);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Newer"}));
    // Invoking anything but a method does nothing.
    At(source, "Count").Invoke(0);
    EXPECT_EQ(Order().size(), 1u);
}

TEST_F(ConnectionTest, WritesPropagateNewestFirstAndDepthFirst) {
    Ref<Listener> a = MakeListener("A");
    Ref<Listener> b = MakeListener("B");
    Ref<Listener> c = MakeListener("C");
    Ref<Listener> d = MakeListener("D");
    Connect(At(a, "Watched"), At(b, "Watched"));
    Connect(At(a, "Watched"), At(c, "Watched"));
    Connect(At(c, "Watched"), At(d, "Watched"));
    Listener::order.clear();
    At(a, "Watched").SetInt(4);
    EXPECT_EQ(Order(), (std::vector<std::string>{"A", "C", "D", "B"}));
    EXPECT_EQ(b->watched, 4);
    EXPECT_EQ(d->watched, 4);
}

TEST_F(ConnectionTest, ACycleOfConnectionsEnds) {
    Ref<Gadget> a = new Gadget();
    Ref<Gadget> b = new Gadget();
    Ref<Gadget> c = new Gadget();
    a->name = String::Wrap("A");
    b->name = String::Wrap("B");
    c->name = String::Wrap("C");
    Connect(At(a, "Count"), At(b, "Count"));
    Connect(At(b, "Count"), At(c, "Count"));
    LogCapture log;
    // Closing the ring pushes C into A at once, which goes round once.
    Connect(At(c, "Count"), At(a, "Count"));
    EXPECT_EQ(log.Count("**ERR** Connection::Update Not re-entering a connection already pushing its value C.Count -> A.Count"),
              1);

    LogCapture write;
    At(b, "Count").SetInt(5);
    EXPECT_EQ(a->count, 5);
    EXPECT_EQ(c->count, 5);
    EXPECT_EQ(write.Lines(), (std::vector<std::string>{
                                 "**ERR** Connection::Update Not re-entering a connection already pushing its value "
                                 "B.Count -> C.Count"}));

    // Each holds the next through a connection: break the ring so that they
    // can go.
    Disconnect(At(c, "Count"), At(a, "Count"));

    // A signal wired back into itself ends the same way; connections within
    // one object hold no reference to it, so it still goes.
    Ref<Listener> l = MakeListener("L");
    Connect(At(l, "Out"), At(l, "Take"));
    Connect(At(l, "Take"), At(l, "Out"));
    Listener::order.clear();
    LogCapture signal;
    At(l, "Out").Invoke(1);
    EXPECT_EQ(Order(), (std::vector<std::string>{"L"}));
    EXPECT_EQ(signal.Count("Not re-entering"), 1);
    EXPECT_EQ(l->GetRefCount(), 1);
}

TEST_F(ConnectionTest, AMethodThatDisconnectsLeavesTheWalkIntact) {
    Ref<Listener> source = MakeListener("S");
    Ref<Listener> oldest = MakeListener("Oldest");
    Ref<Listener> middle = MakeListener("Middle");
    Ref<Listener> newest = MakeListener("Newest");
    Connect(At(source, "Out"), At(oldest, "Take"));
    Connect(At(source, "Out"), At(middle, "Take"));
    Connect(At(source, "Out"), At(newest, "Take"));
    // The first method called removes its own connection and the next one;
    // the test holds neither target any more.
    Listener* newestTarget = newest.Get();
    Listener* middleTarget = middle.Get();
    newest->action = [&] {
        Disconnect(At(source, "Out"), At(newestTarget, "Take"));
        Disconnect(At(source, "Out"), At(middleTarget, "Take"));
    };
    newest = nullptr;
    middle = nullptr;
    At(source, "Out").Invoke(0);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Newest", "Oldest"}));
    EXPECT_EQ(Outgoing(source, "Out"), 1);

    // An owner hook that removes every connection of the property it was
    // written through, and lets the source go.
    Ref<Listener> keep = MakeListener("Keep");
    const int before = Counted::destroyed;
    Ref<Counted> counted = new Counted();
    Ref<Listener> hook = MakeListener("Hook");
    Connect(At(counted, "Count"), At(keep, "Watched"));
    Connect(At(counted, "Count"), At(hook, "Watched"));
    Listener::order.clear();
    hook->action = [&] {
        Disconnect(At(counted, "Count"), Property());
        counted = nullptr;
    };
    Counted* raw = counted.Get();
    At(raw, "Count").SetInt(2);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Hook"}));
    EXPECT_EQ(keep->watched, 0);
    EXPECT_EQ(Counted::destroyed, before + 1);
    EXPECT_EQ(At(keep, "Watched").CurrentInfo()->connections, nullptr);
}

TEST_F(ConnectionTest, DestroyingASourceReleasesItsTargets) {
    const int before = Counted::destroyed;
    Ref<Gadget> source = new Gadget();
    Ref<Listener> kept = MakeListener("Kept");
    {
        Ref<Counted> released = new Counted();
        Connect(At(source, "Count"), At(released, "Count"));
    }
    Connect(At(source, "Real"), At(kept, "Watched"));
    EXPECT_EQ(Counted::destroyed, before);
    EXPECT_EQ(kept->changes, 1);

    source = nullptr;
    EXPECT_EQ(Counted::destroyed, before + 1);
    EXPECT_EQ(kept->changes, 2);
    const PropertyInfo* list = At(kept, "Watched").CurrentInfo();
    EXPECT_TRUE(list->flags & PropertyFlag::kOwnCopy);
    EXPECT_EQ(list->connections, nullptr);
}

TEST_F(ConnectionTest, DisconnectRemovesOneOrEveryConnection) {
    Ref<Listener> a = MakeListener("A");
    Ref<Listener> b = MakeListener("B");
    Ref<Listener> c = MakeListener("C");
    Connect(At(a, "Count"), At(b, "Count"));
    Connect(At(a, "Count"), At(c, "Count"));
    Connect(At(c, "Real"), At(a, "Count"));
    EXPECT_EQ(a->changes, 3);

    Disconnect(At(a, "Count"), At(b, "Count"));
    EXPECT_EQ(Outgoing(a, "Count"), 1);
    EXPECT_EQ(b->changes, 2);
    // Not connected: nothing happens.
    Disconnect(At(a, "Count"), At(b, "Count"));
    Disconnect(At(b, "Real"), Property());
    EXPECT_EQ(a->changes, 4);

    // With no target, incoming connections go as well.
    Disconnect(At(a, "Count"), Property());
    EXPECT_EQ(At(a, "Count").CurrentInfo()->connections, nullptr);
    EXPECT_EQ(At(c, "Real").CurrentInfo()->connections, nullptr);
    EXPECT_EQ(a->changes, 6);
}

TEST_F(ConnectionTest, LongChainsFireWithinABound) {
    // Each gadget's count drives the next one's: far longer than any file
    // should make, and as long as one may.
    const int32_t n = 3000;
    std::vector<Ref<Gadget>> chain;
    for (int32_t i = 0; i < n; ++i) {
        chain.push_back(new Gadget());
        if (i > 0) {
            Connect(At(chain[i - 1], "Count"), At(chain[i], "Count"));
        }
    }
    LogCapture log;
    At(chain[0], "Count").SetInt(7);
    EXPECT_EQ(chain[1024]->count, 7);
    EXPECT_EQ(chain[1025]->count, 0);
    EXPECT_EQ(log.Count("**ERR** Connection::Update Not pushing a value along more than 1024 connections in a row"),
              1);
}
