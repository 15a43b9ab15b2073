#pragma once

#include <functional>
#include <vector>

#include "SolverTesting.h"
#include "physics/Contact.h"
#include "physics/L2dCollider.h"
#include "physics/L2dContact.h"
#include "physics/Substance.h"
#include "scene/Message.h"
#include "scene/Node.h"

// One message as a node received it.
struct Received {
    const Node* to;
    int32_t kind;
    const Object* subject;

    bool operator==(const Received& other) const {
        return to == other.to && kind == other.kind && subject == other.subject;
    }
};

// The messages recording nodes were given, in order.
inline std::vector<Received>& ReceivedLog() {
    static std::vector<Received> log;
    return log;
}

// A node that writes every message it receives into the log, then lets the
// test act on it.
class RecordingNode : public Node {
public:
    int32_t Receive(Message* message) override {
        ReceivedLog().push_back({this, message->id, message->subject});
        if (onReceive) {
            onReceive(message);
        }
        return Node::Receive(message);
    }
    std::function<void(Message*)> onReceive;
};

// A solver that reports the contacts it is given itself in each step, in
// place of the collision pass.
class ReportingSolver : public L2dSolver {
public:
    struct Report {
        Node* a;
        Node* b;
        Vector point;
        Vector normal;
        float depth;
        const Substance* substanceA;
        const Substance* substanceB;
    };

    void Step(float seconds) override {
        if (!CanStep(seconds)) {
            return;
        }
        inverseTimeStep = 1.0f / seconds;
        clock += static_cast<int32_t>(seconds * 1000.0f);
        {
            L2dCollider collider(*this);
            for (const Report& r : reports) {
                collider.AddContact(r.a, r.b, r.point, r.normal, r.depth, r.substanceA, r.substanceB);
            }
        }
        if (afterReports) {
            afterReports();
        }
        UpdateTemporalConstraints();
        IslandBasedPhysics::Step(seconds);
    }

    std::vector<Report> reports;
    // Runs once the step's reports are in, before the rows are built.
    std::function<void()> afterReports;
};

// The solver's tests with recording nodes and the log emptied.
class ContactTest : public SolverTest {
protected:
    void SetUp() override {
        SolverTest::SetUp();
        ReceivedLog().clear();
        L2dContact::SetImpactHook(nullptr);
    }
    void TearDown() override {
        L2dContact::SetImpactHook(nullptr);
        SolverTest::TearDown();
        ReceivedLog().clear();
    }

    // A recording node at the point, held by the test.
    RecordingNode* Recorder(const Vector& at = ZeroVector) {
        Ref<RecordingNode> node = new RecordingNode();
        node->world.matrix.SetRow(3, at);
        nodes.Append(Ref<Node>(node.Get()));
        return node.Get();
    }
    // A recording node with a solver body of mass 1.
    RecordingNode* RecordingBody(const Vector& at = ZeroVector) {
        RecordingNode* node = Recorder(at);
        L2dRigidBody* body = new L2dRigidBody();
        Prop(body, "Mass").SetReal(1.0f);
        node->AddComponent(body, true);
        return node;
    }
    static L2dRigidBody* BodyOf(Node* node) { return static_cast<L2dRigidBody*>(node->physics); }

    // The kinds in the log, with the node each went to.
    static std::vector<Received> Log() { return ReceivedLog(); }
};
