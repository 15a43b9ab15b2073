#pragma once

#include <cstdint>

#include "object/Object.h"
#include "object/Property.h"

// A link that pushes one property's value into another property. It is
// threaded on two lists: that of its source description (through
// nextInSource) and that of its target description (through nextInTarget),
// both the objects' own copies, newest first. It holds one reference to its
// target object, unless the target is its source object (which owns the
// connection: the reference would keep the object alive for ever), and dies
// with either description.
//
// Connections are made with Connect (which picks the kind by the two types)
// and removed with Disconnect or Destroy. A connection that is firing stays
// alive, with its source and target, until its update returns: removing it
// then takes it off its lists at once and frees it afterwards.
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

    // Update with the connection, its source and its target kept alive. A
    // connection already pushing its value (a cycle of connections led back
    // to it) is not entered again: the cycle ends there with one log line.
    void Fire(intptr_t argument);
    bool IsFiring() const { return firing; }
    // True once the connection is being removed: the hooks told of a
    // removal see it set.
    bool IsDetached() const { return detached; }

    // Deletes the connection, or, while it is held (firing), takes it off
    // both lists at once and deletes it when it is let go.
    static void Destroy(Connection* connection);
    // Destroys this connection and every one after it on the description's
    // list, the last first.
    void DeleteChain(PropertyInfo* list);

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
    Object* targetObject = nullptr;
    PropertyInfo* targetInfo = nullptr;
    intptr_t targetLocation = 0;
    Connection* nextInSource = nullptr;
    Connection* nextInTarget = nullptr;

    // A walk over one description's list whose visits may remove connections
    // (updates run owner hooks and methods): it reads its next connection from
    // the cursor, which a removal moves on to the removed one's successor.
    class Cursor {
    public:
        Cursor(const PropertyInfo* list, Connection* first);
        Cursor(const Cursor&) = delete;
        Cursor& operator=(const Cursor&) = delete;
        ~Cursor();
        // The connection to visit now, or null at the end of the list.
        Connection* Next();

    private:
        friend class Connection;
        const PropertyInfo* list;
        Connection* next;
        Cursor* outer;
    };

private:
    friend Connection* Connect(const Property& source, const Property& target);

    // Tells both objects and takes the connection off both lists, once.
    void Detach();
    void Hold() { ++holds; }
    void Let();
    static void Unlink(PropertyInfo* list, Connection* connection);

    int32_t holds = 0;
    bool firing = false;
    bool detached = false;
    bool doomed = false;
};

// Copies a float, converting Angles to and from degrees.
class RealConnection : public Connection {
public:
    using Connection::Connection;
    void Update(intptr_t argument) override;
};

// Copies a Vector (into a two-float target its x and y).
class VectorConnection : public Connection {
public:
    using Connection::Connection;
    void Update(intptr_t argument) override;
};

// Copies two floats.
class Vector2Connection : public Connection {
public:
    using Connection::Connection;
    void Update(intptr_t argument) override;
};

// Copies an RGBA colour.
class ColourConnection : public Connection {
public:
    using Connection::Connection;
    void Update(intptr_t argument) override;
};

// Copies an object reference; with a check class only its instances pass.
class ObjectConnection : public Connection {
public:
    ObjectConnection(const Property& source, const Property& target, Class* check);
    void Update(intptr_t argument) override;

    Class* checkClass = nullptr;
};

// Calls the target method with the argument, then fires its connections.
class MethodConnection : public Connection {
public:
    using Connection::Connection;
    void Update(intptr_t argument) override;
};

// Copies an integer (also bits and enumerations).
class IntegerConnection : public Connection {
public:
    using Connection::Connection;
    void Update(intptr_t argument) override;
};

// Connects the source to the target with the kind their types call for; the
// target takes the source's value at once unless it is a method. Null, without
// a message, when either handle is empty, both name the same value, or two
// object references hold unrelated classes. A pair already connected is
// logged and its connection returned.
Connection* Connect(const Property& source, const Property& target);
// Destroys the connection from the source to the target; with an empty target
// every connection of the source property, incoming ones included.
void Disconnect(const Property& source, const Property& target);
