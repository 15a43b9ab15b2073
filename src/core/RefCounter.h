#pragma once

#include <cstdint>

// The counted base of every engine object whose lifetime is shared. A new
// object starts at count 0: its first holder takes the first reference, and
// the release that brings the count back to 0 destroys it at once.
//
// Every construction and destruction is counted, so a long run can show that
// it ends with as many objects as it began with. The engine is
// single-threaded: a plain counter is enough.
class RefCounter {
public:
    RefCounter() { Born(); }
    // A copy is a new object: it never inherits the source's holders.
    RefCounter(const RefCounter&) : count(0) { Born(); }
    RefCounter& operator=(const RefCounter&) { return *this; }

    // Called when the count reaches 0. The default deletes the object; pooled
    // classes replace it to recycle their storage instead.
    virtual void Destroy() { delete this; }
    virtual ~RefCounter() {
        --liveCount;
        if (lifeWatcher) {
            lifeWatcher(this, false);
        }
    }

    void AddRef() { ++count; }
    // Drops one reference; a count that reaches exactly 0 destroys the object.
    // A release without a matching reference (count below 0) destroys nothing.
    void Release();

    int32_t GetRefCount() const { return count; }

    // Objects constructed and not yet destroyed, of every counted class. A
    // pooled object waiting for reuse is still constructed, so it counts.
    static int64_t LiveCount() { return liveCount; }

    // A long run's diagnostic: which objects the live count holds. Once a
    // watcher is installed it is told of every counted object constructed
    // (born true, before its own class's constructor runs) and destroyed
    // (after its own class's destructor ran), so it may keep the address
    // but must not look into the object then. Null removes it.
    using LifeWatcher = void (*)(RefCounter* object, bool born);
    static void WatchLives(LifeWatcher watcher) { lifeWatcher = watcher; }

protected:
    int32_t count = 0;

private:
    void Born() {
        ++liveCount;
        if (lifeWatcher) {
            lifeWatcher(this, true);
        }
    }

    static inline int64_t liveCount = 0;
    static inline LifeWatcher lifeWatcher = nullptr;
};

// Kept out of line so that the destroy call is shared by every caller.
[[gnu::noinline]] inline void RefCounter::Release() {
    if (--count == 0) {
        Destroy();
    }
}

// Null-safe helpers for code holding raw counted pointers.
inline void AddRef(RefCounter* object) {
    if (object) {
        object->AddRef();
    }
}

inline void Release(RefCounter* object) {
    if (object) {
        object->Release();
    }
}

// Holds a reference for a scope, so that code which may drop the last other
// holder (an owner hook, a method) does not pull the object out from under
// its caller; the object dies when the scope ends instead. An object that
// nobody holds yet (count 0: being built or read) is not taken, since letting
// it go again would destroy it.
class KeepAlive {
public:
    explicit KeepAlive(RefCounter* object_) : object(object_ && object_->GetRefCount() > 0 ? object_ : nullptr) {
        if (object) {
            object->AddRef();
        }
    }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;
    ~KeepAlive() {
        if (object) {
            object->Release();
        }
    }

private:
    RefCounter* object;
};
