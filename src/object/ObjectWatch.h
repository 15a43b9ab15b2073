#pragma once

#include "core/RefCounter.h"

class Object;

// A pointer to an object that does not keep it alive and turns null when the
// object is destroyed, for what must remember an object across frames
// without owning it (the last pick of a touch, the targets of animated
// properties). Watches that point at an object form one process-wide list,
// which every object's destructor clears itself from.
class ObjectWatch {
public:
    ObjectWatch() = default;
    explicit ObjectWatch(Object* watched) { Set(watched); }
    ObjectWatch(const ObjectWatch&) = delete;
    ObjectWatch& operator=(const ObjectWatch&) = delete;
    ~ObjectWatch() { Set(nullptr); }

    void Set(Object* watched);
    Object* Get() const { return object; }

    // Clears every watch of the object; its destructor calls it.
    static void Gone(const Object* object);

private:
    Object* object = nullptr;
    ObjectWatch* next = nullptr;
    ObjectWatch* previous = nullptr;
};

// A watch that several holders share by count, so that a holder one word
// wide (a value copied between arrays) can keep one.
class SharedWatch : public RefCounter {
public:
    explicit SharedWatch(Object* watched) : watch(watched) {}

    Object* Get() const { return watch.Get(); }

private:
    ObjectWatch watch;
};
