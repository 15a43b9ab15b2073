#pragma once

#include "core/RefCounter.h"

// A counted pointer to an object derived from RefCounter. A non-null Ref owns
// one reference to its object.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* object) : pointer(object) {  // NOLINT: implicit by design, like a raw pointer
        if (pointer) {
            pointer->AddRef();
        }
    }
    Ref(const Ref& other) : Ref(other.pointer) {}
    template <class U>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}
    Ref(Ref&& other) noexcept : pointer(other.pointer) { other.pointer = nullptr; }
    ~Ref() {
        if (pointer) {
            pointer->Release();
        }
    }

    // The new object is taken before the old one is dropped, so assigning the
    // object already held keeps its count, and an old object that alone keeps
    // the new one alive cannot free it in between.
    void Assign(T* object) {
        if (object) {
            object->AddRef();
        }
        T* old = pointer;
        pointer = object;
        if (old) {
            old->Release();
        }
    }
    Ref& operator=(const Ref& other) {
        if (pointer != other.pointer) {
            Assign(other.pointer);
        }
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            T* old = pointer;
            pointer = other.pointer;
            other.pointer = nullptr;
            if (old) {
                old->Release();
            }
        }
        return *this;
    }
    Ref& operator=(T* object) {
        Assign(object);
        return *this;
    }

    // Gives up the reference without releasing it; the caller now owns it.
    T* Detach() {
        T* object = pointer;
        pointer = nullptr;
        return object;
    }

    T* Get() const { return pointer; }
    T* operator->() const { return pointer; }
    T& operator*() const { return *pointer; }
    operator T*() const { return pointer; }  // NOLINT: reads like the raw pointer it holds

private:
    T* pointer = nullptr;
};
