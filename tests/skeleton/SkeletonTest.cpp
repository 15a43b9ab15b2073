#include <gtest/gtest.h>

#include "../scene/SceneTesting.h"
#include "particles/ParticleSystem.h"
#include "scene/Visitor.h"
#include "skeleton/Skeleton.h"

namespace {

class Systems : public Recorder {
public:
    bool VisitParticleSystem(Node* system) override {
        seen.push_back("particles:" + Name(system));
        return false;
    }
};

}  // namespace

TEST(Visitor, ParticleSystemsAndSkeletons) {
    Ref<Node> root = MakeNode("root");
    ParticleSystem* sparks = MakeNode<ParticleSystem>("sparks", root);
    MakeNode("hidden", sparks);
    Skeleton* skeleton = MakeNode<Skeleton>("skeleton", root);
    Ref<TestShape> skin = new TestShape();
    skeleton->AddComponent(skin, true);
    skeleton->bones.Append(Ref<Node>(MakeNode("hip")));
    skeleton->bones.Append(Ref<Node>(MakeNode("knee")));

    Systems visitor;
    root->Accept(visitor);
    EXPECT_EQ(visitor.seen,
              (std::vector<std::string>{"root", "skeleton", "TestShape@skeleton", "knee", "hip", "particles:sparks"}));
}

TEST(Component, ModifySkeletonRunsModifyNode) {
    Ref<Skeleton> skeleton = new Skeleton();
    Ref<TestPart> part = new TestPart();
    EXPECT_TRUE(part->ModifySkeleton(skeleton));
    EXPECT_EQ(part->modified, 1);
}
