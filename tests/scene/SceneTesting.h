#pragma once

#include <string>
#include <vector>

#include "NodeTesting.h"
#include "scene/Visitor.h"
#include "core/RayQuery.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "scene/Compound.h"
#include "scene/Container.h"
#include "scene/Message.h"
#include "scene/Node.h"
#include "scene/Shape.h"

// A part that records what its holders ask of it.
class TestPart : public Component {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    String GetName() const override { return name.IsEmpty() ? Component::GetName() : name; }

    bool Attach(Compound* owner) override {
        ++attached;
        lastOwner = owner;
        return accept;
    }
    void Detach(Compound* owner) override {
        ++detached;
        lastOwner = owner;
    }
    bool ModifyNode(Node*) override {
        ++modified;
        return true;
    }
    void ComputeVolume() override { radius = volume; }
    int32_t Receive(Message* message) override {
        received.push_back(message->id);
        if (onReceive) {
            onReceive(this, message);
        }
        return takes;
    }
    bool RayCast(const RayQuery& ray, RayQuery& query) override;

    String name;
    bool accept = true;
    int32_t takes = 0;
    float volume = 0.0f;
    int attached = 0;
    int detached = 0;
    int modified = 0;
    Compound* lastOwner = nullptr;
    std::vector<int32_t> received;
    void (*onReceive)(TestPart* part, Message* message) = nullptr;
    // A ray hit: the local ray seen, and the distance reported (none when 0).
    float hitAt = 0.0f;
    RayQuery seen;
};

// Counts destructions of any test node.
class TestNode : public Node {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    ~TestNode() override { ++destroyed; }

    bool ComponentChanged(Component* component, int32_t reason) override {
        changes.push_back(reason);
        return Node::ComponentChanged(component, reason);
    }

    std::vector<int32_t> changes;
    static int destroyed;
};

// A shape with a radius of choice and a ray test against a sphere of it.
class TestShape : public Shape {
public:
    explicit TestShape(int32_t kind_ = 0, float size = 1.0f) : Shape(kind_), volume(size) {}
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    void Render(DrawRecord&) override {}
    void ComputeVolume() override { radius = volume; }
    bool RayCast(const RayQuery& ray, RayQuery& query) override;

    float volume;
};

// The simplest container: kids are parts; walks offer them last to first.
class TestWorld : public Container {
public:
    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    bool AddKid(Node* kid, int32_t mode, const Matrix* transfer, bool put) override {
        return Node::AddKid(kid, mode, transfer, put);
    }
    void RemoveKid(Node* kid) override { Node::RemoveKid(kid); }
    void Accept(Visitor& visitor) override;
    int32_t Receive(Message* message) override;

    std::vector<int32_t> received;
    std::vector<int32_t> reasons;
};

// Moves the node's local translation there, and tells it so.
void PlaceAt(Node* node, const Vector& at);

// The handle of a property by path.
Property Handle(Object* object, const char* path);

// Makes a world current for the test's length.
class CurrentWorldScope {
public:
    explicit CurrentWorldScope(Container* world) { CurrentWorld() = world; }
    ~CurrentWorldScope() { CurrentWorld() = nullptr; }
};

// Records every visit by name; answers VisitNode with a rule of the test.
class Recorder : public Visitor {
public:
    bool VisitNode(Node* node) override {
        seen.push_back(Name(node));
        return !refuse || !refuse(node);
    }
    void VisitShape(Shape* shape, Node* node) override { seen.push_back(Name(shape) + "@" + Name(node)); }

    static std::string Name(Component* c) {
        const String name = c->GetName();
        return std::string(name.Text(), static_cast<size_t>(name.Length()));
    }

    std::vector<std::string> seen;
    bool (*refuse)(Node* node) = nullptr;
};
