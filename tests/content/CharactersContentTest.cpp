#include "ContentTesting.h"

#include <set>

#include "animation/Animation.h"
#include "game/objects/WobbleTot.h"
#include "scene/Physics.h"
#include "skeleton/Bone.h"
#include "skeleton/Skeleton.h"
#include "skeleton/SkeletonAnimator.h"

namespace {

using CharacterContent = ContentTest;

std::set<std::string> BoneNames(const Skeleton* skeleton) {
    std::set<std::string> names;
    for (int32_t i = 0; i < skeleton->BoneCount(); ++i) {
        names.insert(skeleton->GetBone(i)->GetName().Text());
    }
    return names;
}

std::set<std::string> AnimationIds(SkeletonAnimator* animator) {
    std::set<std::string> ids;
    for (int32_t i = 0; i < animator->AnimationCount(); ++i) {
        ids.insert(animator->GetAnimation(i)->GetName().Text());
    }
    return ids;
}

TEST_F(CharacterContent, TheTwoQuincesAndTheDefaultTotAreSkeletonsWithBodiesAndEveryAnimation) {
    game->FindCharacters();
    ASSERT_EQ(game->Characters().Count(), 2);
    const Ref<Node> green = ObjectCast<Node>(ResourceManager::CreateNodeNamed(String::Wrap("WobbleTot#GreenTot"), true).Get());
    ASSERT_TRUE(green);
    std::vector<Node*> all = {game->Characters()[0].Get(), game->Characters()[1].Get(), green.Get()};
    for (Node* character : all) {
        SCOPED_TRACE(character->GetName().Text());
        Skeleton* skeleton = ObjectCast<Skeleton>(character->FindComponent(Skeleton::StaticClass()));
        ASSERT_TRUE(skeleton);
        const std::set<std::string> bones = BoneNames(skeleton);
        EXPECT_TRUE(bones.count("Head") && bones.count("Helmet") && bones.count("ArmRight"));
        SkeletonAnimator* animator =
            ObjectCast<SkeletonAnimator>(skeleton->FindComponent(SkeletonAnimator::StaticClass()));
        ASSERT_TRUE(animator);
        EXPECT_EQ(AnimationIds(animator),
                  (std::set<std::string>{"Idle", "Blink", "Wave", "HelmetOff", "Celebrate"}));
        Array<Component*> bodies;
        character->FindComponents(Physics::StaticClass(), bodies);
        EXPECT_GE(bodies.Count(), 1);
    }
    for (const Ref<WobbleTot>& character : game->Characters()) {
        EXPECT_NE(std::string(character->GetName().Text()).find("Quince"), std::string::npos);
        // The game's own body comes on top of the content's.
        EXPECT_GE(character->bodies.Count(), 2);
    }
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

TEST_F(CharacterContent, TheTeeIsASkeletonWithItsPivotAnchorAndUprightBone) {
    const Ref<Object> tee = Shared("Tee");
    Node* node = ObjectCast<Node>(tee.Get());
    ASSERT_TRUE(node);
    Skeleton* skeleton = ObjectCast<Skeleton>(node->FindComponent(Skeleton::StaticClass()));
    ASSERT_TRUE(skeleton);
    EXPECT_EQ(BoneNames(skeleton), (std::set<std::string>{"GravityOrient", "Pivot", "Anchor"}));
    EXPECT_TRUE(skeleton->FindComponent(SkeletonAnimator::StaticClass()));
    // The band's end sits out along the arm from the pivot.
    Bone* anchor = ObjectCast<Bone>(node->FindComponentByName(String::Wrap("Anchor")));
    ASSERT_TRUE(anchor);
    EXPECT_GT(anchor->LocalMatrix().m[13], 0.0f);
    EXPECT_TRUE(ObjectCast<Bone>(node->FindComponentByName(String::Wrap("Pivot"))));
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

}  // namespace
