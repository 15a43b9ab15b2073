/*
 * Registers a director that adds no steering of its own, and hands out a single shared instance
 * whose extra reference, taken once at creation, keeps it alive after the cameras using it let go.
 */
#include "ui/CameraLock.h"

#include "object/Class.h"

Class* CameraLock::StaticClass() {
    return ClassRecordOf<CameraLock>("CameraLock", Cinematographer::StaticClass(), &CameraLock::Create,
                                     &CameraLock::CreateCopy);
}

Object* CameraLock::Create() {
    return new CameraLock();
}

Object* CameraLock::CreateCopy(const Object* source) {
    return new CameraLock(*static_cast<const CameraLock*>(source));
}

CameraLock* CameraLock::Shared() {
    // Its reference is never given back: the lock lives until exit.
    static CameraLock* shared = [] {
        CameraLock* lock = new CameraLock();
        lock->AddRef();
        return lock;
    }();
    return shared;
}
