#pragma once

#include "../geometry/ShapeTesting.h"
#include "../scene/SceneTesting.h"
#include "scene/BoneNames.h"
#include "skeleton/Skeleton.h"

// Bone names are process-wide: each test starts and ends with none.
class BoneNamesScope {
public:
    BoneNamesScope() { BoneNames().Clear(); }
    ~BoneNamesScope() { BoneNames().Clear(); }
};

// A skeleton of n bones; parents[i] is bone i's parent index (-1: a root,
// chained after the roots before it).
inline Ref<Skeleton> MakeSkeleton(const std::vector<int>& parents) {
    Ref<Skeleton> skeleton = new Skeleton();
    skeleton->SetBoneCount(static_cast<int32_t>(parents.size()));
    Bone* lastRoot = nullptr;
    for (size_t i = 0; i < parents.size(); ++i) {
        Bone* bone = skeleton->GetBone(static_cast<int32_t>(i));
        if (parents[i] < 0) {
            if (lastRoot) {
                lastRoot->nextSibling = bone;
            }
            lastRoot = bone;
        } else {
            Bone::AddChild(skeleton->GetBone(parents[i]), bone);
        }
    }
    return skeleton;
}

inline Quaternion QuarterTurnZ() {
    return {0.0f, 0.0f, 0.70710678f, 0.70710678f};
}
