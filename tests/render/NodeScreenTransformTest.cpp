#include "render/NodeScreenTransform.h"

#include <gtest/gtest.h>

#include "core/ScreenSize.h"
#include "scene/Camera.h"

namespace {

// A camera whose screen placement is a plain translation by the arguments it
// was given, so the test sees both what it received and how it was combined.
class ProbeCamera : public Camera {
public:
    Matrix ScreenTransform(float fx, float fy, float scale, Angle pitch, Angle yaw) override {
        Matrix m = IdentityMatrix;
        m.m[12] = fx;
        m.m[13] = fy;
        m.m[14] = scale;
        lastPitch = pitch;
        lastYaw = yaw;
        return m;
    }
    Angle lastPitch = 0;
    Angle lastYaw = 0;
};

TEST(NodeScreenTransform, PlacesTheHolderAtTheScreenPointOfTheCurrentCamera) {
    const ScreenDimensions saved = ScreenSize;
    ScreenSize = {400, 200};
    Ref<ProbeCamera> camera(new ProbeCamera);
    Ref<Camera> previous = CurrentCamera();
    CurrentCamera() = camera.Get();

    Matrix holder = IdentityMatrix;
    holder.m[0] = 2.0f;   // x axis scaled by 2
    holder.m[12] = 1.0f;  // and moved by 1 along x
    Matrix result;
    NodeScreenTransform(holder, 100, 50, 3.0f, 16384, -100, result);

    EXPECT_EQ(camera->lastPitch, 16384);
    EXPECT_EQ(camera->lastYaw, -100);
    // The camera's placement applies first, then the holder's.
    EXPECT_FLOAT_EQ(result.m[12], 0.25f * 2.0f + 1.0f);
    EXPECT_FLOAT_EQ(result.m[13], 0.25f);
    EXPECT_FLOAT_EQ(result.m[14], 3.0f);
    // Only the x axis is narrowed.
    EXPECT_FLOAT_EQ(result.m[0], 2.0f * 0.9f);
    EXPECT_FLOAT_EQ(result.m[5], 1.0f);
    EXPECT_FLOAT_EQ(result.m[15], 1.0f);

    CurrentCamera() = previous;
    ScreenSize = saved;
}

}  // namespace
