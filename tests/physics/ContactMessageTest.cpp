// What contacts and intersections tell their nodes, and in which order.
#include "ContactTesting.h"

namespace {

class ContactMessages : public ContactTest {
protected:
    void SetUp() override {
        ContactTest::SetUp();
        a = Recorder();
        b = Recorder();
        contact = L2dContact::Take();
        contact->LinkEnds(a, b);
    }
    void TearDown() override {
        if (contact) {
            contact->Expire(true);
        }
        ContactTest::TearDown();
    }
    // The state found this step, then the contact's update.
    std::vector<Received> UpdateWith(uint16_t state) {
        ReceivedLog().clear();
        contact->state = state;
        contact->Update();
        return Log();
    }
    std::vector<Received> Expire() {
        ReceivedLog().clear();
        contact->Expire(true);
        contact = nullptr;
        return Log();
    }

    RecordingNode* a = nullptr;
    RecordingNode* b = nullptr;
    L2dContact* contact = nullptr;
};

using namespace ContactState;

TEST_F(ContactMessages, BeginningsGoToBFirstAndEndsToAFirst) {
    EXPECT_EQ(UpdateWith(kTouching), (std::vector<Received>{{b, 6, a}, {a, 6, b}}));
    EXPECT_EQ(UpdateWith(kTouching | kAbove), (std::vector<Received>{{b, 10, a}, {a, 9, b}}));
    // Unchanged: nothing.
    EXPECT_TRUE(UpdateWith(kTouching | kAbove).empty());
    EXPECT_EQ(Expire(), (std::vector<Received>{{a, -7, b}, {b, -7, a}, {a, -10, b}, {b, -11, a}}));
}

TEST_F(ContactMessages, AboveTurningBelowSendsTheBeginningBeforeTheEnd) {
    UpdateWith(kTouching | kAbove);
    EXPECT_EQ(UpdateWith(kTouching | kBelow), (std::vector<Received>{{b, 9, a}, {a, 10, b}, {b, -11, a}, {a, -10, b}}));
}

TEST_F(ContactMessages, ReportsGoOutOnlyOnceTheContactWasReported) {
    EXPECT_EQ(UpdateWith(kTouching | kReportA | kReportB), (std::vector<Received>{{b, 6, a}, {a, 6, b}}));
    EXPECT_EQ(UpdateWith(kTouching | kReportA | kReportB), (std::vector<Received>{{a, 7, b}, {b, 7, a}}));
}

TEST_F(ContactMessages, ClearStateClearsTheBitWhoseRowGaveTheMessage) {
    struct Case {
        int32_t kind;
        bool toA;
        uint16_t left;
    };
    const Case cases[] = {
        {9, true, kTouching | kBelow},    // "Above" to A: Above
        {10, false, kTouching | kBelow},  // "Below" to B: Above too
        {10, true, kTouching | kAbove},   // "Below" to A: Below
        {6, true, kAbove | kBelow},
        {6, false, kAbove | kBelow},
        {7, true, kTouching | kAbove | kBelow},
        {-7, true, kTouching | kAbove | kBelow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        contact->state = kTouching | kAbove | kBelow;
        ContactMessage message(c.kind, c.toA ? b : a, c.toA ? a : b, contact);
        contact->ClearState(&message);
        EXPECT_EQ(contact->state, c.left);
    }
}

TEST_F(ContactMessages, AClearedBitIsReportedAgainInTheNextStep) {
    b->onReceive = [this](Message* m) { contact->ClearState(m); };
    UpdateWith(kTouching);
    EXPECT_EQ(contact->previous, 0);
    EXPECT_EQ(UpdateWith(kTouching), (std::vector<Received>{{b, 6, a}, {a, 6, b}}));
}

TEST_F(ContactMessages, AnIntersectionTellsItsSensorOnceWhenItBeginsAndOnceWhenItEnds) {
    Intersection* overlap = Intersection::Take();
    overlap->LinkEnds(a, b);
    for (int step = 0; step < 3; ++step) {
        overlap->Update();
    }
    overlap->Expire(true);
    EXPECT_EQ(Log(), (std::vector<Received>{{a, 8, b}, {a, -9, b}}));
    // Back in the pool: the next overlap is the same object.
    EXPECT_EQ(Intersection::Take(), overlap);
    overlap->Expire(true);
}

// A sensor with a body destroyed while it overlaps a solid: its body's end
// ends the intersection, and the sensor, already going, is told nothing.
TEST_F(ContactTest, ADestroyedSensorGetsNoEndAndALiveOneDoes) {
    for (const bool destroy : {true, false}) {
        SCOPED_TRACE(destroy);
        ReceivedLog().clear();
        Ref<RecordingNode> sensor = new RecordingNode();
        L2dRigidBody* body = new L2dRigidBody();
        sensor->AddComponent(body, true);
        RecordingNode* solid = RecordingBody();
        Intersection* overlap = Intersection::Take();
        const int32_t released = Intersection::ReleasedCount();
        overlap->LinkEnds(sensor, solid);
        overlap->Update();
        const Node* sensorNode = sensor.Get();
        if (destroy) {
            sensor = nullptr;
        } else {
            overlap->Expire(true);
        }
        EXPECT_EQ(Intersection::ReleasedCount(), released + 1);
        std::vector<Received> expected{{sensorNode, 8, solid}};
        if (!destroy) {
            expected.push_back({sensorNode, -9, solid});
        }
        EXPECT_EQ(Log(), expected);
        EXPECT_EQ(BodyOf(solid)->constraints.Count(), 0);
    }
}

// B's handler deletes A while the contact tells B of a landing: A's body
// ends the contact (B hears the end of what was reported), the update stops
// without touching the cleared ends and the contact is pooled once.
TEST_F(ContactTest, AHandlerDeletingTheOtherNodeEndsTheContactOnce) {
    Ref<RecordingNode> a = new RecordingNode();
    a->AddComponent(new L2dRigidBody(), true);
    RecordingNode* b = Recorder();
    const Node* first = a.Get();
    L2dContact* contact = L2dContact::Take();
    contact->LinkEnds(a, b);
    contact->state = ContactState::kTouching;
    contact->Update();
    b->onReceive = [&a](Message*) { a = nullptr; };
    ReceivedLog().clear();
    const int32_t released = L2dContact::ReleasedCount();
    contact->state = ContactState::kTouching | ContactState::kAbove;
    contact->Update();
    b->onReceive = nullptr;
    EXPECT_EQ(Log(), (std::vector<Received>{{b, 10, first}, {b, -7, first}}));
    EXPECT_EQ(L2dContact::ReleasedCount(), released + 1);
    EXPECT_EQ(contact->a, nullptr);
    EXPECT_EQ(contact->b, nullptr);
    // Taken once, it is one contact again, and the next is another.
    L2dContact* again = L2dContact::Take();
    EXPECT_EQ(again, contact);
    L2dContact* other = L2dContact::Take();
    EXPECT_NE(other, contact);
    other->Expire(true);
    again->Expire(true);
}

}  // namespace
