// A tree read from a file is told of its parents as a tree built in code
// from the top down is: the same messages to every part, the same owners and
// world matrices, though the reader builds it from the bottom up.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "JugTesting.h"
#include "XMLTesting.h"
#include "object/Class.h"
#include "object/ClassOrder.h"
#include "object/Property.h"
#include "scene/Component.h"
#include "scene/Node.h"

namespace {

// Every ParentChanged heard, as "holder: node new old", by holder.
std::map<std::string, std::vector<std::string>> heard;

std::string NameOf(const Node* node) {
    return node ? std::string(node->OwnName().Text(), static_cast<size_t>(node->OwnName().Length())) : "-";
}

// A part that writes down each ParentChanged it hears, under the name of the
// node that holds it.
class ParentEar : public Component {
public:
    static Class* StaticClass() {
        return ClassRecordOf<ParentEar>("ParentEar", Component::StaticClass(), &CreateInstanceOf<ParentEar>, nullptr);
    }
    Class* GetClass() const override { return StaticClass(); }

    bool Attach(Compound* owner) override {
        holder = static_cast<Node*>(owner);
        return true;
    }
    void ParentChanged(Node* node, Node* newParent, Node* oldParent, int32_t, const Matrix*) override {
        heard[NameOf(holder)].push_back(NameOf(node) + " " + NameOf(newParent) + " " + NameOf(oldParent));
    }

    Node* holder = nullptr;
};

Node* Named(const char* name, float x) {
    Node* node = new Node();
    node->SetName(String::Copy(name));
    Property::ForObject(node).Resolve(String::Wrap("Position")).SetVector(Vector{x, 2.0f * x, -1.0f});
    node->AddComponent(new ParentEar(), true);
    return node;
}

// Top, with kids Middle (holding Bottom) and Side, each placed and each
// holding an ear; built from the top down.
Ref<Node> BuildTopDown() {
    Ref<Node> top = Named("Top", 1.0f);
    Node* middle = Named("Middle", 2.0f);
    top->AddKid(middle, ParentMode::kKeepLocal, nullptr, true);
    middle->AddKid(Named("Bottom", 3.0f), ParentMode::kKeepLocal, nullptr, true);
    top->AddKid(Named("Side", 4.0f), ParentMode::kKeepLocal, nullptr, true);
    return top;
}

// Each node of the tree by name: its owner's name and its world matrix.
struct Placed {
    std::string owner;
    Matrix world;
};

void Collect(const Node* node, std::map<std::string, Placed>& out) {
    out[NameOf(node)] = Placed{NameOf(node->owner), node->WorldMatrix()};
    for (int32_t i = 0; i < node->ComponentCount(); ++i) {
        if (const Node* kid = ObjectCast<Node>(node->GetComponentAt(i))) {
            Collect(kid, out);
        }
    }
}

void ExpectSameTree(const Node* built, const Object* read) {
    const Node* node = ObjectCast<Node>(read);
    ASSERT_TRUE(node);
    std::map<std::string, Placed> expected;
    std::map<std::string, Placed> actual;
    Collect(built, expected);
    Collect(node, actual);
    ASSERT_EQ(actual.size(), 4u);
    for (const auto& [name, placed] : expected) {
        SCOPED_TRACE(name);
        EXPECT_EQ(actual[name].owner, placed.owner);
        for (int e = 0; e < 16; ++e) {
            EXPECT_FLOAT_EQ(actual[name].world.m[e], placed.world.m[e]);
        }
    }
}

class LoadedTree : public ::testing::Test {
protected:
    void SetUp() override { heard.clear(); }
    void TearDown() override { heard.clear(); }
};

TEST_F(LoadedTree, HearsWhatATreeBuiltTopDownHearsInBothForms) {
    const Ref<Node> built = BuildTopDown();
    const auto heardBuilding = heard;
    ASSERT_EQ(heardBuilding.at("Bottom"), std::vector<std::string>{"Bottom Middle -"});
    EXPECT_EQ(heardBuilding.count("Top"), 0u);

    const std::string cog = Written(built);
    const std::string jug = JugBytes({built});
    heard.clear();
    const Ref<Object> fromCog = ReadingStream(cog)->ReadObject(Property::Empty());
    EXPECT_EQ(heard, heardBuilding);
    ExpectSameTree(built, fromCog);

    heard.clear();
    const Ref<Object> fromJug = JugReader(jug)->ReadObject(Property::Empty());
    EXPECT_EQ(heard, heardBuilding);
    ExpectSameTree(built, fromJug);
}

TEST_F(LoadedTree, AnAttachIntoAPlacedNodeWhileReadingIsToldAtOnce) {
    const Ref<Node> top = Named("Top", 1.0f);
    const Ref<Node> middle = Named("Middle", 2.0f);
    top->AddKid(middle, ParentMode::kKeepLocal, nullptr, true);
    heard.clear();
    Node* bottom = Named("Bottom", 3.0f);
    {
        const ObjectStream::ReadScope reading;
        middle->AddKid(bottom, ParentMode::kKeepLocal, nullptr, true);
        EXPECT_EQ(heard["Bottom"], std::vector<std::string>{"Bottom Middle -"});
        EXPECT_FLOAT_EQ(bottom->WorldPosition().x, 6.0f);
    }
    EXPECT_EQ(heard["Bottom"].size(), 1u);
}

TEST_F(LoadedTree, AChainBuiltUpwardsWhileReadingIsToldOnceWhenTheReadEnds) {
    Ref<Node> top;
    {
        const ObjectStream::ReadScope reading;
        const Ref<Node> bottom = Named("Bottom", 3.0f);
        const Ref<Node> middle = Named("Middle", 2.0f);
        middle->AddKid(bottom, ParentMode::kKeepLocal, nullptr, true);
        top = Named("Top", 1.0f);
        top->AddKid(middle, ParentMode::kKeepLocal, nullptr, true);
        EXPECT_TRUE(heard.empty());
        // The kid just linked is placed under its parent at once.
        EXPECT_FLOAT_EQ(middle->WorldPosition().x, 3.0f);
    }
    EXPECT_EQ(heard["Middle"], std::vector<std::string>{"Middle Top -"});
    EXPECT_EQ(heard["Bottom"], std::vector<std::string>{"Bottom Middle -"});
    const Node* bottom = static_cast<const Node*>(static_cast<const Node*>(top->GetComponentAt(1))->GetComponentAt(1));
    EXPECT_FLOAT_EQ(bottom->WorldPosition().x, 6.0f);
    EXPECT_FLOAT_EQ(bottom->WorldPosition().y, 12.0f);
    EXPECT_EQ(bottom->owner, top.Get());
}

}  // namespace
