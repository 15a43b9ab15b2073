#pragma once

#include <gtest/gtest.h>

#include "backend/gles/GLContext.h"
#include "backend/gles/GLTestSystem.h"
#include "core/Ref.h"

// A current context of kWidth x kHeight, the GL defaults set and the state
// cache reset, and a System whose screen is that size.
class GLTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    GLContext gl;
    Ref<GLTestSystem> system;
};
