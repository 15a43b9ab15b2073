#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "object/Object.h"
#include "object/Property.h"

// A link that pushes one property's value into another property. It is
// threaded on two lists: that of its source description (through
// nextInSource) and that of its target description (through nextInTarget),
// both the objects' own copies, newest first. It holds one reference to its
// target object and dies with either description.
class Connection {
public:
    // Links the connection at the head of both lists, giving each object its
    // own copy of the description first.
    Connection(const Property& source, const Property& target);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // Tells both objects, unlinks from both lists, releases the target.
    virtual ~Connection();

    // Copies the source's value into the target; the base copies nothing.
    virtual void Update(intptr_t argument);

    // The next connection on the list of the given description: a list
    // threads its outgoing connections through nextInSource and its incoming
    // ones through nextInTarget, told apart by the description record itself.
    Connection* NextOn(const PropertyInfo* list) const {
        return sourceInfo == list ? nextInSource : nextInTarget;
    }

    Property Source() const { return Property(sourceObject, sourceInfo, sourceLocation); }
    Property Target() const { return Property(targetObject, targetInfo, targetLocation); }
    // Whether the end is the handle's property: the same object and location,
    // the same description or serial number.
    bool IsFrom(const Property& handle) const;
    bool IsTo(const Property& handle) const;

    Object* sourceObject = nullptr;
    PropertyInfo* sourceInfo = nullptr;
    intptr_t sourceLocation = 0;
    Ref<Object> targetObject;
    PropertyInfo* targetInfo = nullptr;
    intptr_t targetLocation = 0;
    Connection* nextInSource = nullptr;
    Connection* nextInTarget = nullptr;

private:
    static void Unlink(PropertyInfo* list, const Connection* connection);
};
