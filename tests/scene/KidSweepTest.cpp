#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "SceneTesting.h"
#include "object/Property.h"
#include "scene/DiscreteCollider.h"
#include "scene/ListContainer.h"

namespace {

using Meetings = std::vector<std::pair<Node*, Node*>>;

// A kid that notes, in order, each node the collision pass brings to it.
class OrderedMeetingNode : public Node {
public:
    void Collide(Node* other, DiscreteCollider&, Node*, const Ref<Component>*, int32_t) override {
        met->push_back({other, this});
    }
    Meetings* met = nullptr;
};

class QuietCollider : public DiscreteCollider {
public:
    void AddContact(Node*, Node*, const Vector&, const Vector&, float, const Substance*, const Substance*) override {}
    void AddIntersection(Node*, Shape*, Node*, Shape*) override {}
};

void MoveTo(Node* node, const Vector& to) {
    Property::ForObject(node).Find(String::Wrap("Position")).SetVector(to);
}

// Within a pass the container sorts its kids by place once enough bodies
// ask; each body must still meet the very kids the plain walk brings it, in
// the walk's order, so the pass reports its pairs as it did. Some kids are
// huge (walls), one sits at no finite place, and some move during the pass
// (as a swept body does).
TEST(KidSweep, APassMeetsTheSameKidsInTheSameOrderAsThePlainWalk) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> along(-20.0f, 20.0f);
    std::uniform_real_distribution<float> up(0.0f, 25.0f);
    std::uniform_real_distribution<float> deep(-1.0f, 1.0f);
    std::uniform_real_distribution<float> size(0.3f, 1.2f);
    for (const int kids : {50, 120, 300, 500}) {
        SCOPED_TRACE(kids);
        Ref<ListContainer> container = new ListContainer();
        Meetings met;
        std::vector<OrderedMeetingNode*> nodes;
        for (int i = 0; i < kids; ++i) {
            OrderedMeetingNode* node = new OrderedMeetingNode();
            node->met = &met;
            node->local.SetRow(3, {along(random), up(random), deep(random)});
            node->RecomputeWorld();
            node->AddComponent(new TestShape(0, i % 31 == 0 ? 30.0f : size(random)), true);
            node->flags |= ComponentFlag::kSolid;
            container->AddKid(node, ParentMode::kKeepLocal, nullptr, true);
            nodes.push_back(node);
        }
        MoveTo(nodes[kids / 2], {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f});
        QuietCollider collider;
        collider.flagsMask = ComponentFlag::kSolid;
        size_t total = 0;
        for (const uint32_t pass : {5u, 6u}) {
            for (size_t i = 0; i < nodes.size(); ++i) {
                OrderedMeetingNode* moving = nodes[i];
                if (pass == 6u && i % 7 == 0) {
                    MoveTo(moving, moving->WorldPosition() + Vector{1.1f, -0.6f, 0.0f});
                }
                collider.moving = moving;
                collider.radius = moving->radius;
                met.clear();
                collider.pass = 0;
                container->Collide(moving, collider, moving, nullptr, 0);
                const Meetings walked = met;
                met.clear();
                collider.pass = pass;
                container->Collide(moving, collider, moving, nullptr, 0);
                ASSERT_EQ(walked, met) << pass << " " << i;
                total += met.size();
            }
        }
        // Enough meetings that the comparison says something.
        EXPECT_GT(total, static_cast<size_t>(2 * kids));
    }
}

}  // namespace
