#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "core/ByteBuffer.h"

// A growable array held as one handle to a pooled ByteBuffer whose length
// counts bytes. Copies share the buffer without copy-on-write: a change that
// fits in the capacity is seen by every sharer; only a handle that moves to a
// new buffer (growth beyond the capacity) stops sharing.
//
// Element contract: the all-zero bytes are the empty element, and an element
// may be moved by copying its bytes. Appending grows to the size needed while
// the pool's kilobyte blocks serve it, and geometrically beyond them, so
// filling an array of any size copies each element a bounded number of times.
template <class T>
class Array {
public:
    Array() = default;
    Array(const Array& other) : buffer(other.buffer) {
        if (buffer) {
            buffer->AddRef();
        }
    }
    Array(Array&& other) noexcept : buffer(other.buffer) { other.buffer = nullptr; }
    ~Array() { Drop(); }

    Array& operator=(const Array& other) {
        if (buffer != other.buffer) {
            ByteBuffer* taken = other.buffer;
            if (taken) {
                taken->AddRef();
            }
            Drop();
            buffer = taken;
        }
        return *this;
    }
    Array& operator=(Array&& other) noexcept {
        if (this != &other) {
            Drop();
            buffer = other.buffer;
            other.buffer = nullptr;
        }
        return *this;
    }

    int32_t Count() const { return buffer ? buffer->Length() / static_cast<int32_t>(sizeof(T)) : 0; }
    bool IsEmpty() const { return Count() == 0; }
    // Bytes in use and bytes available.
    int32_t Length() const { return buffer ? buffer->Length() : 0; }
    int32_t Capacity() const { return buffer ? buffer->Capacity() : 0; }

    T* Data() { return buffer ? reinterpret_cast<T*>(buffer->Data()) : nullptr; }
    const T* Data() const { return buffer ? reinterpret_cast<const T*>(buffer->Data()) : nullptr; }
    // No bounds check: callers keep indices below Count().
    T& operator[](int32_t i) { return Data()[i]; }
    const T& operator[](int32_t i) const { return Data()[i]; }
    T* begin() { return Data(); }
    T* end() { return Data() + Count(); }
    const T* begin() const { return Data(); }
    const T* end() const { return Data() + Count(); }
    T& Last() { return Data()[Count() - 1]; }

    ByteBuffer* GetBuffer() const { return buffer; }

    void Clear() {
        Drop();
        buffer = nullptr;
    }

    // Moves this handle to a new buffer of at least n bytes, keeping its
    // elements. A shared buffer is copied element by element (references are
    // added); an unshared one is moved byte for byte.
    void Reserve(int32_t n) {
        ByteBuffer* fresh = ByteBuffer::Allocate(n, true);
        if (!fresh) {
            return;
        }
        if (!buffer) {
            buffer = fresh;
            buffer->AddRef();
            return;
        }
        const int32_t length = buffer->Length();
        fresh->SetLength(length);
        if (buffer->GetRefCount() != 1) {
            const int32_t n_elements = length / static_cast<int32_t>(sizeof(T));
            T* to = reinterpret_cast<T*>(fresh->Data());
            const T* from = reinterpret_cast<const T*>(buffer->Data());
            for (int32_t i = 0; i < n_elements; ++i) {
                new (&to[i]) T(from[i]);
            }
        } else {
            std::memcpy(fresh->Data(), buffer->Data(), static_cast<size_t>(length));
        }
        // The elements were either copied (the old buffer keeps them for its
        // other holders) or moved (nothing left to destroy).
        buffer->Release();
        buffer = fresh;
        buffer->AddRef();
    }

    // Sets the byte length for arrays of plain values: never runs an element's
    // copy or destructor. Bytes grown within the capacity keep what the buffer
    // held; bytes grown into a new buffer read 0.
    void Resize(int32_t n) {
        const int32_t length = Length();
        if (n == length) {
            return;
        }
        if (buffer && n < length) {
            buffer->SetLength(n);
            return;
        }
        if (buffer && buffer->Capacity() >= n) {
            buffer->SetLength(n);
            return;
        }
        ByteBuffer* fresh = ByteBuffer::Allocate(n, true);
        if (buffer) {
            fresh->SetLength(length);
            if (length > 0) {
                std::memcpy(fresh->Data(), buffer->Data(), static_cast<size_t>(length));
            }
            buffer->Release();
        }
        buffer = fresh;
        buffer->AddRef();
        buffer->SetLength(n);
    }

    // Sets the element count for elements with their own destructors (counted
    // references, pairs, records): shrinking destroys from the last element
    // down; growing adds empty elements.
    void SetCount(int32_t count) {
        const int32_t present = Count();
        if (count == present) {
            return;
        }
        if (count < present) {
            for (int32_t i = present - 1; i >= count; --i) {
                Data()[i].~T();
                std::memset(static_cast<void*>(&Data()[i]), 0, sizeof(T));
            }
            buffer->SetLength(count * static_cast<int32_t>(sizeof(T)));
            return;
        }
        const int32_t bytes = count * static_cast<int32_t>(sizeof(T));
        if (!buffer || buffer->Capacity() < bytes) {
            Grow(bytes);
        }
        std::memset(static_cast<void*>(&Data()[present]), 0, static_cast<size_t>(bytes - Length()));
        buffer->SetLength(bytes);
    }

    // Adds one element at the end and returns its index.
    int32_t Append(const T& element) {
        const int32_t length = Length();
        const int32_t size = static_cast<int32_t>(sizeof(T));
        if (!buffer) {
            // The element may live in this very array's old buffer: take a
            // copy before any move.
            buffer = ByteBuffer::Allocate(size, true);
            buffer->AddRef();
        } else if (buffer->Capacity() < length + size) {
            T copy(element);
            Grow(length + size);
            return Store(length, copy);
        }
        return Store(length, element);
    }

    // Removes the element at index, closing the gap; the element is destroyed.
    void RemoveAt(int32_t index) {
        const int32_t count = Count();
        assert(index >= 0 && index < count);
        Data()[index].~T();
        const size_t tail = static_cast<size_t>(count - index - 1) * sizeof(T);
        std::memmove(static_cast<void*>(&Data()[index]), &Data()[index + 1], tail);
        std::memset(static_cast<void*>(&Data()[count - 1]), 0, sizeof(T));
        buffer->SetLength(buffer->Length() - static_cast<int32_t>(sizeof(T)));
    }

    // Inserts an element before index (index == Count() appends).
    void Insert(int32_t index, const T& element) {
        const int32_t count = Count();
        assert(index >= 0 && index <= count);
        T copy(element);
        Append(T());
        std::memmove(static_cast<void*>(&Data()[index + 1]), &Data()[index], static_cast<size_t>(count - index) * sizeof(T));
        std::memset(static_cast<void*>(&Data()[index]), 0, sizeof(T));
        Data()[index] = copy;
    }

    // The first index holding an element equal to the given one, or -1.
    int32_t Find(const T& element) const {
        for (int32_t i = 0; i < Count(); ++i) {
            if ((*this)[i] == element) {
                return i;
            }
        }
        return -1;
    }

private:
    // Reserves at least the bytes; past the pool's blocks, half as much
    // again as the capacity held, within the limit every holder keeps to.
    void Grow(int32_t bytes) {
        const int64_t capacity = Capacity();
        if (bytes > ByteBuffer::kPoolLimit) {
            const int64_t grown = capacity + capacity / 2;
            if (grown > bytes) {
                bytes = static_cast<int32_t>(grown < ByteBuffer::kMaxSize - 1 ? grown : ByteBuffer::kMaxSize - 1);
            }
        }
        Reserve(bytes);
    }

    int32_t Store(int32_t length, const T& element) {
        T* slot = reinterpret_cast<T*>(buffer->Data() + length);
        std::memset(static_cast<void*>(slot), 0, sizeof(T));
        *slot = element;
        buffer->SetLength(length + static_cast<int32_t>(sizeof(T)));
        return length / static_cast<int32_t>(sizeof(T));
    }

    // The last holder destroys the elements in index order and returns the
    // buffer to its pool; any other holder only drops its reference.
    void Drop() {
        if (!buffer) {
            return;
        }
        if (buffer->GetRefCount() == 1) {
            if (!std::is_trivially_destructible<T>::value) {
                const int32_t n = Count();
                for (int32_t i = 0; i < n; ++i) {
                    Data()[i].~T();
                }
            }
            buffer->SetLength(0);
        }
        buffer->Release();
    }

    ByteBuffer* buffer = nullptr;
};

// A (key, value) pair of counted references; destroying it drops the value
// before the key.
template <class K, class V>
struct RefPair {
    K key;
    V value;
};
