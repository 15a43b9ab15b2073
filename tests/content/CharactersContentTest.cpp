#include "ContentTesting.h"

#include <set>

#include "animation/Animation.h"
#include "persist/Resource.h"
#include "scene/Physics.h"
#include "scene/Shape.h"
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

TEST_F(CharacterContent, TheTwoQuincesAndTheDefaultTotAreSkeletonsWithASolidBodyAndHeadAndEveryAnimation) {
    // The characters as the game collects them: the loaded nodes of the
    // "Quince" library. (The game's characters are made from these; making
    // them here is left to the character's own tests.)
    Resource library(&ResourceKind::Objects, Resource::kRead, String::Wrap("Quince"));
    ResourceManager::Load(library, false);
    Array<Ref<Object>> loaded;
    ResourceManager::FindLoaded(loaded, Node::StaticClass());
    std::vector<Node*> all;
    for (const Ref<Object>& object : loaded) {
        const History* history = object->GetHistory();
        if (history && history->document.EqualsText("Quince")) {
            all.push_back(static_cast<Node*>(object.Get()));
            EXPECT_NE(std::string(object->GetName().Text()).find("Quince"), std::string::npos);
        }
    }
    EXPECT_EQ(all.size(), 2u);
    const Ref<Node> green = ObjectCast<Node>(Shared("WobbleTot#GreenTot").Get());
    ASSERT_TRUE(green);
    all.push_back(green.Get());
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
        // The character moves as one body, the one the game gives it: a
        // bone with a body of its own would fly apart from it, and the
        // shapes on it would never meet the hole as the character.
        Array<Component*> bodies;
        character->FindComponents(Physics::StaticClass(), bodies);
        EXPECT_EQ(bodies.Count(), 0);
        // Its body and head meet the hole (the head tips it over, so that
        // it comes to rest instead of rolling on for ever); the rest is
        // drawn only.
        for (const char* name : {"Body", "Face"}) {
            Shape* shape = ObjectCast<Shape>(character->FindComponentByName(String::Wrap(name)));
            ASSERT_TRUE(shape) << name;
            EXPECT_TRUE(shape->HasFlags(ComponentFlag::kSolid)) << name;
        }
        EXPECT_TRUE(skeleton->HasFlags(ComponentFlag::kSolid));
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
    // The cup's bone stands at the pivot, above the launcher's base.
    Bone* anchor = ObjectCast<Bone>(node->FindComponentByName(String::Wrap("Anchor")));
    ASSERT_TRUE(anchor);
    EXPECT_GT(anchor->LocalMatrix().m[13], 0.0f);
    EXPECT_TRUE(ObjectCast<Bone>(node->FindComponentByName(String::Wrap("Pivot"))));
    EXPECT_EQ(Errors(), std::vector<std::string>());
}

}  // namespace
