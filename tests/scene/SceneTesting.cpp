#include "SceneTesting.h"


#include "object/Property.h"
#include "scene/Visitor.h"

int TestNode::destroyed = 0;

bool TestPart::RayCast(const RayQuery& ray, RayQuery& query) {
    // Stored before the test, so a miss also leaves the local ray to look at.
    seen = ray;
    // Only a hit nearer than the query's present distance counts. The node is left null for the
    // holder to fill in.
    if (hitAt > 0.0f && hitAt < query.distance) {
        query.distance = hitAt;
        query.hitShape = this;
        query.hit = nullptr;
        return true;
    }
    return false;
}

// A sphere of the shape's radius at the holder's origin, in local space.
bool TestShape::RayCast(const RayQuery& ray, RayQuery& query) {
    float t = 0.0f;
    return ray.SphereEntry(volume, t) && query.Report(t, this);
}

void TestWorld::Accept(Visitor& visitor) {
    if (!visitor.VisitContainer(this)) {
        return;
    }
    // A visit may remove parts, so the index is checked again: if three parts shrink to one while
    // i is 2, i = 1 is skipped and i = 0 still visited.
    for (int32_t i = components.Count() - 1; i >= 0; --i) {
        if (i < components.Count() && components[i]->HasFlags(ComponentFlag::kNode)) {
            components[i]->Accept(visitor);
        }
    }
}

int32_t TestWorld::Receive(Message* message) {
    received.push_back(message->id);
    const UberMessage* uber = dynamic_cast<const UberMessage*>(message);
    // Other messages log -1, which keeps reasons and received in step, index for index.
    reasons.push_back(uber ? uber->GetInt(0) : -1);
    // Its kids are its parts: the node's dispatch reaches them.
    return Node::Receive(message);
}

void PlaceAt(Node* node, const Vector& at) {
    node->LocalMatrix();
    // Row 3 holds the translation, m[12] to m[14]. The world matrix is recomputed before the
    // change is announced.
    node->local.SetRow(3, at);
    node->RecomputeWorld();
    node->TransformChanged(node, 0);
}

Property Handle(Object* object, const char* path) {
    return Property::ForObject(object).Resolve(String::Wrap(path));
}

Class* TestPart::StaticClass() {
    ClassOrder::Ensure();
    // A local static is built once, on the first call, and asking for the parent's record here
    // makes that one exist first.
    static Class record("TestPart", sizeof(TestPart), Component::StaticClass(), &CreateInstanceOf<TestPart>,
                        &CopyInstanceOf<TestPart>);
    record.BeginRegistration();
    return &record;
}

Class* TestNode::StaticClass() {
    ClassOrder::Ensure();
    static Class record("TestNode", sizeof(TestNode), Node::StaticClass(), &CreateInstanceOf<TestNode>,
                        &CopyInstanceOf<TestNode>);
    record.BeginRegistration();
    return &record;
}

Class* TestShape::StaticClass() {
    ClassOrder::Ensure();
    static Class record("TestShape", sizeof(TestShape), Shape::StaticClass(), &CreateInstanceOf<TestShape>,
                        &CopyInstanceOf<TestShape>);
    record.BeginRegistration();
    return &record;
}

Class* TestWorld::StaticClass() {
    ClassOrder::Ensure();
    static Class record("TestWorld", sizeof(TestWorld), Container::StaticClass(), &CreateInstanceOf<TestWorld>,
                        nullptr);
    record.BeginRegistration();
    return &record;
}

namespace {

const ClassGetter kClasses[] = {
    &TestPart::StaticClass,
    &TestNode::StaticClass,
    &TestShape::StaticClass,
    &TestWorld::StaticClass,
};

const ClassList kList(ClassGroup::kTests, kClasses);

}  // namespace
