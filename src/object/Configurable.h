#pragma once

#include <cstdint>

#include "core/RefCounter.h"

class Connection;
class Property;

// The hooks through which a class takes over reading and writing of its own
// properties and hears about connections.
//
// Values cross these hooks in their stored form (int32_t for integers,
// enumerations and bits, float, int16_t for angles, uint32_t for packed
// colours, Object* for references, String, Vector, Quaternion, ...):
// - GetProperty answers a one-word value (an integer, a float's bits, an
//   Object* without a reference) as its result. For a larger value (vectors,
//   quaternions, colours, matrices, texts, property references) the word
//   holds the address of a caller buffer of the value's type, which the owner
//   fills.
// - SetProperty gets the address of the new value.
// - A handle whose location is -1 names the count of an accessor array: get
//   answers it, set receives the address of the new int32_t count.
// - A property with the notify flag gets SetProperty with the address of a
//   zero word after every write.
class Configurable : public RefCounter {
public:
    Configurable() = default;
    Configurable(const Configurable&) = default;
    Configurable& operator=(const Configurable&) = default;
    ~Configurable() override = default;

    virtual void SetProperty(const Property& handle, const void* value);
    virtual intptr_t GetProperty(const Property& handle, intptr_t* word);
    // Told on the source and on the target object whenever a connection
    // between them is made or destroyed.
    virtual void ConnectionChanged(Connection* connection);
    virtual void ConnectionUpdated(Connection* connection);
};
