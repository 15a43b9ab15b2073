#include <gtest/gtest.h>

#include "core/String.h"
#include "object/Class.h"
#include "render/ScreenCamera.h"

namespace {

TEST(ScreenCamera, DataMakesTheCameraThatDraws) {
    Class* record = Class::Find(String::Wrap("Camera"), false);
    ASSERT_NE(record, nullptr);
    Ref<Object> made = record->CreateInstance();
    ASSERT_NE(made.Get(), nullptr);
    EXPECT_TRUE(made->IsA(ScreenCamera::StaticClass()));
    EXPECT_TRUE(made->IsA(Camera::StaticClass()));
    // The default camera is one too, the same one for the run.
    Camera* first = DefaultCamera();
    EXPECT_TRUE(first->IsA(ScreenCamera::StaticClass()));
    EXPECT_EQ(DefaultCamera(), first);
}

}  // namespace
