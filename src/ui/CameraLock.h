#pragma once

#include "scene/Cinematographer.h"

// The director that does nothing: added last to a camera it takes control,
// so every director before it is superseded and the camera stays put.
class CameraLock : public Cinematographer {
public:
    CameraLock() = default;
    CameraLock(const CameraLock& other) = default;

    static Class* StaticClass();
    Class* GetClass() const override { return StaticClass(); }
    static Object* Create();
    static Object* CreateCopy(const Object* source);

    // One lock for every camera, made on first use and kept until exit.
    static CameraLock* Shared();
};
