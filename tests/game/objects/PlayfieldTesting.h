#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "../TumblequinceTesting.h"
#include "core/Ref.h"
#include "game/objects/Tee.h"
#include "game/objects/WobbleTot.h"
#include "physics/Contact.h"
#include "scene/Container.h"
#include "scene/ListContainer.h"
#include "scene/Physics.h"

// A body that adds up the forces it is given.
class ForceProbe : public Physics {
public:
    void AddForce(const Vector& force) override {
        total = total + force;
        ++pushes;
    }

    Vector total = ZeroVector;
    int pushes = 0;
};

// Notes the behaviours played and stopped on its holder: "Play Fire 1 by
// Flipper" (the requester's name), "Play Fire -0.5", "Stop Activate".
class PlayProbe : public Component {
public:
    bool Play(Signal key, float speed, Object* requester) override {
        char text[64];
        std::snprintf(text, sizeof(text), "Play %s %g", key.Name().Text(), static_cast<double>(speed));
        heard.push_back(requester ? std::string(text) + " by " + Text(requester->GetName()) : text);
        return true;
    }
    void Stop(Signal key) override { heard.push_back(std::string("Stop ") + key.Name().Text()); }

    std::vector<std::string> heard;
};

// A contact between two nodes with one point of the given normal, or none.
class PointContact : public Contact {
public:
    PointContact(Node* first, Node* second, const Vector& normal, int32_t points) : count(points) {
        a = first;
        b = second;
        point.normal = normal;
    }
    int32_t PointCount() const override { return count; }
    const ContactPoint* GetPoint(int32_t index) const override { return index >= 0 && index < count ? &point : nullptr; }

    ContactPoint point;
    int32_t count;
};

// A launcher whose state a test sets.
class SettableTee : public Tee {
public:
    explicit SettableTee(Tumblequince* owner) : Tee(owner) {}
    void SetState(int32_t value) { state = value; }
};

// The game made current, with an empty list container as the current world
// and a launcher whose state the test sets (empty at first).
class PlayfieldTest : public TumblequinceTest {
protected:
    void SetUp() override {
        TumblequinceTest::SetUp();
        game->Activate(String());
        world = new ListContainer();
        CurrentWorld() = world.Get();
        tee = new SettableTee(game.Get());
        game->tee = tee.Get();
    }
    void TearDown() override {
        if (game->character) {
            game->character->SetParent(nullptr, ParentMode::kKeepLocal, nullptr);
            game->character = nullptr;
        }
        game->tee = nullptr;
        tee = nullptr;
        world = nullptr;
        TumblequinceTest::TearDown();
    }

    // Puts the node under the parent (the world by default) at (x, y).
    Node* Place(Node* node, float x, float y, Node* parent = nullptr) {
        node->local.SetRow(3, {x, y, 0.0f});
        node->SetParent(parent ? parent : world.Get(), ParentMode::kKeepLocal, nullptr);
        return node;
    }
    // A node with a body of its own and the bounding radius, at (x, y).
    ForceProbe* BodyAt(float x, float y, float radius = 0.0f, Node* parent = nullptr) {
        const Ref<Node> node = new Node();
        const Ref<ForceProbe> body = new ForceProbe();
        node->AddComponent(body.Get(), true);
        Place(node.Get(), x, y, parent);
        node->radius = radius;
        return body.Get();
    }
    // The game's character, with one part carrying a body of its own, at
    // (x, y) under the parent (the world by default).
    WobbleTot* MakeCharacter(float x, float y, Node* parent = nullptr) {
        const Ref<Node> content = new Node();
        const Ref<Node> limb = new Node();
        limb->SetName(String::Wrap("Limb"));
        limb->AddComponent(Ref<Physics>(new Physics()).Get(), true);
        limb->SetParent(content.Get(), ParentMode::kKeepLocal, nullptr);
        game->character = new WobbleTot(game.Get(), content.Get());
        Place(game->character.Get(), x, y, parent);
        return game->character.Get();
    }

    Ref<ListContainer> world;
    Ref<SettableTee> tee;
};
