/*
 * Carries values from one property to another along links that sit on a list at each end. Connect
 * gives the source its own description, picks a kind by the two types, tells both objects and
 * fires once unless the target is a method. Fire guards against cycles and long chains, then calls
 * the kind's Update. Removal runs through Detach, which unlinks at once, while the hold count puts
 * off the delete until nobody is using the connection. The cursor stack and the firing depth are
 * plain globals shared by all connections.
 */
#include "object/Connection.h"

#include "core/Console.h"

namespace {

// The walks in progress, innermost first.
Connection::Cursor* activeCursors = nullptr;

// Descriptions are compared with SameAs, not by pointer, so a handle made before the object got
// its own copy still matches one made after.
bool SameValue(const Property& a, const Property& b) {
    return a.object == b.object && a.location == b.location && a.info->SameAs(b.info);
}

// Whether one referenced class is the other or derives from it.
bool Related(const Class* a, const Class* b) {
    return a && b && (a->IsA(b) || b->IsA(a));
}

}  // namespace

// Cursors form a stack through outer, so they must be destroyed in reverse order of creation, as
// nested locals are.
Connection::Cursor::Cursor(const PropertyInfo* list_, Connection* first) : list(list_), next(first), outer(activeCursors) {
    activeCursors = this;
}

Connection::Cursor::~Cursor() {
    activeCursors = outer;
}

Connection* Connection::Cursor::Next() {
    Connection* c = next;
    if (c) {
        // The successor is read before the visit. With A, B, C on the list, Next returns A and
        // keeps B; if A's visit destroys B, Unlink moves the cursor on to C. Connections added
        // meanwhile go to the head and are not visited.
        next = c->NextOn(list);
    }
    return c;
}

Connection::Connection(const Property& source, const Property& target)
    : sourceObject(source.object),
      sourceInfo(source.info),
      sourceLocation(source.location),
      targetObject(target.object),
      targetInfo(target.info),
      targetLocation(target.location) {
    if (targetObject && targetObject != sourceObject) {
        targetObject->AddRef();
    }
    if (sourceInfo && sourceObject) {
        // The pointer kept must be the very description whose list is joined, because NextOn tells
        // the two lists apart by comparing it.
        sourceInfo = sourceObject->UnshareDescription(sourceInfo);
        nextInSource = sourceInfo->connections;
        sourceInfo->connections = this;
    }
    if (targetInfo && targetObject) {
        targetInfo = targetObject->UnshareDescription(targetInfo);
        // When both ends share one description, the head is already this connection, so
        // nextInTarget points at itself. It is never followed: NextOn tests the source side first.
        nextInTarget = targetInfo->connections;
        targetInfo->connections = this;
    }
}

Connection::~Connection() {
    // A hook told of the removal may ask to destroy this connection again:
    // the hold turns that into a no-op.
    ++holds;
    Detach();
    // The target may die here; nothing of it is touched afterwards.
    Object* target = targetObject;
    targetObject = nullptr;
    // The constructor took no reference when both ends are one object, so none is given back.
    if (target && target != sourceObject) {
        target->Release();
    }
}

void Connection::Detach() {
    if (detached) {
        return;
    }
    // Set before the hooks run, so a hook that asks for the removal again returns at the check
    // above.
    detached = true;
    // Both are told while the connection is still linked.
    if (sourceObject) {
        sourceObject->ConnectionChanged(this);
    }
    if (targetObject && targetObject != sourceObject) {
        targetObject->ConnectionChanged(this);
    }
    if (sourceInfo && sourceObject) {
        Unlink(sourceInfo, this);
    }
    if (targetInfo && targetObject) {
        Unlink(targetInfo, this);
    }
}

void Connection::Unlink(PropertyInfo* list, Connection* connection) {
    // Waiting cursors move first. Only those walking this list are touched; one on the
    // connection's other list is served by the Unlink call for that list.
    for (Cursor* cursor = activeCursors; cursor; cursor = cursor->outer) {
        if (cursor->list == list && cursor->next == connection) {
            cursor->next = connection->NextOn(list);
        }
    }
    Connection** link = &list->connections;
    while (*link) {
        Connection* c = *link;
        if (c == connection) {
            *link = c->NextOn(list);
            return;
        }
        // Steps to the link field itself rather than the connection, so removing the head and
        // removing a middle entry are the same assignment.
        link = c->sourceInfo == list ? &c->nextInSource : &c->nextInTarget;
    }
}

void Connection::Let() {
    // May free the connection: a caller must not touch it after letting go.
    if (--holds == 0 && doomed) {
        delete this;
    }
}

void Connection::Destroy(Connection* connection) {
    if (!connection) {
        return;
    }
    // This hold makes one path serve both cases. Idle, the count goes 0, 1, 0 and Let deletes;
    // while firing it goes 1, 2, 1 and the Let at the end of Fire deletes.
    connection->Hold();
    connection->Detach();
    connection->doomed = true;
    connection->Let();
}

void Connection::DeleteChain(PropertyInfo* list) {
    // The last first. Each is looked up afresh: releasing a target may take
    // others off the list, this one included.
    Hold();
    // The hold keeps the detached flag readable after this connection has itself been destroyed,
    // which ends the loop. For this, B, C the order is C, B, this, and the final Let frees it.
    while (!detached) {
        Connection* last = this;
        for (Connection* c = NextOn(list); c; c = c->NextOn(list)) {
            last = c;
        }
        Destroy(last);
    }
    Let();
}

void Connection::Update(intptr_t) {}

namespace {

// Each connection's update pushes on along its target's connections: a chain
// of connections is a chain of recursion, as long as the file that made it.
constexpr int32_t kMaxFiringDepth = 1024;
int32_t firingDepth = 0;

}  // namespace

void Connection::Fire(intptr_t argument) {
    if (firing) {
        Log() << "**ERR** " << "Connection::Update Not re-entering a connection already pushing its value "
              << Source().Path() << " -> " << Target().Path() << EndLine;
        return;
    }
    // The outermost call sees depth 0, so 1024 nested pushes run and the next one is logged and
    // dropped.
    if (firingDepth >= kMaxFiringDepth) {
        Log() << "**ERR** " << "Connection::Update Not pushing a value along more than " << kMaxFiringDepth
              << " connections in a row " << Source().Path() << " -> " << Target().Path() << EndLine;
        return;
    }
    ++firingDepth;
    // Destroyed at the end of the scope, hence after Let: the source outlives the connection's
    // last use. The target is kept by the connection's own reference.
    KeepAlive source(sourceObject);
    Hold();
    firing = true;
    Update(argument);
    // Cleared before Let, which may delete this connection; after that only the global depth is
    // touched.
    firing = false;
    Let();
    --firingDepth;
}

bool Connection::IsFrom(const Property& handle) const {
    return sourceObject == handle.object && sourceLocation == handle.location && handle.info &&
           handle.info->SameAs(sourceInfo);
}

bool Connection::IsTo(const Property& handle) const {
    return targetObject == handle.object && targetLocation == handle.location && handle.info &&
           handle.info->SameAs(targetInfo);
}

void RealConnection::Update(intptr_t) {
    Target().SetReal(Source().GetReal());
}

void VectorConnection::Update(intptr_t) {
    Target().SetVector(Source().GetVector());
}

void Vector2Connection::Update(intptr_t) {
    Target().SetVector2(Source().GetVector2());
}

void ColourConnection::Update(intptr_t) {
    // Zeroed first, so any component GetColour leaves unfilled reaches the target as 0.
    Colour colour = {0.0f, 0.0f, 0.0f, 0.0f};
    Source().GetColour(colour);
    Target().SetColour(colour);
}

ObjectConnection::ObjectConnection(const Property& source, const Property& target, Class* check)
    : Connection(source, target), checkClass(check) {}

void ObjectConnection::Update(intptr_t) {
    Object* value = Source().GetObject();
    // A value of the wrong class leaves the target as it was, while null passes and is set.
    if (checkClass && value && !value->IsA(checkClass)) {
        return;
    }
    Target().SetObject(value);
}

// The one kind that uses the argument given to Fire; the others read the source instead.
void MethodConnection::Update(intptr_t argument) {
    Target().Invoke(argument);
}

void IntegerConnection::Update(intptr_t) {
    Target().SetInt(Source().GetInt());
}

Connection* Connect(const Property& source, const Property& target) {
    if (!source.info || !source.object || !target.info || !target.object || SameValue(source, target)) {
        return nullptr;
    }
    PropertyInfo* list = source.object->UnshareDescription(source.info);
    // The list also holds incoming connections and those of other locations, so both ends are
    // compared.
    for (Connection* c = list->connections; c; c = c->NextOn(list)) {
        if (c->IsFrom(source) && c->IsTo(target)) {
            Log() << "**ERR** " << "Not connecting already connected Properties " << source.Path() << " -> "
                  << target.Path() << EndLine;
            return c;
        }
    }
    const int32_t s = source.info->type;
    const int32_t t = target.info->type;
    Connection* connection = nullptr;
    // Tested first, so one real end is enough to send the value through GetReal and SetReal,
    // whatever the other end holds.
    if (s == PropertyType::kReal || t == PropertyType::kReal) {
        connection = new RealConnection(source, target);
    } else if (s == PropertyType::kVector && t == PropertyType::kVector) {
        connection = new VectorConnection(source, target);
    } else if (s == PropertyType::kVector2 && t == PropertyType::kVector2) {
        connection = new Vector2Connection(source, target);
    } else if (s == PropertyType::kColour && t == PropertyType::kColour) {
        connection = new ColourConnection(source, target);
    } else if (s == PropertyType::kObject && t == PropertyType::kObject) {
        Class* from = source.info->referenced;
        Class* to = target.info->referenced;
        // Related also rejects null classes, so both pointers can be used below. A source class
        // derived from the target's needs no check; a source of a base class gets the target's
        // class as its filter.
        if (!Related(from, to)) {
            return nullptr;
        }
        // The target accepts less than the source may hold: only its
        // instances pass.
        connection = new ObjectConnection(source, target, from->IsA(to) ? nullptr : to);
    } else if (t == PropertyType::kMethod) {
        connection = new MethodConnection(source, target);
    } else {
        connection = new IntegerConnection(source, target);
    }
    // Held while the hooks and the first update run, either of which may
    // remove it again.
    connection->Hold();
    source.object->ConnectionChanged(connection);
    if (target.object != source.object) {
        target.object->ConnectionChanged(connection);
    }
    // A hook may already have removed the connection; the hold keeps the flag readable. Methods
    // are not called merely for being connected.
    if (t != PropertyType::kMethod && !connection->detached) {
        connection->Fire(0);
    }
    // Worked out before Let, which may free the connection. The caller gets null if a hook or the
    // first update removed it.
    Connection* result = connection->detached ? nullptr : connection;
    connection->Let();
    return result;
}

void Disconnect(const Property& source, const Property& target) {
    if (!source.info || !source.object) {
        return;
    }
    // Only an own copy carries connections: without one there is nothing to
    // remove, and none is made.
    PropertyInfo* list = source.CurrentInfo();
    if (!list || !list->connections) {
        return;
    }
    if (!target.info) {
        // Starting at the head takes the whole list.
        list->connections->DeleteChain(list);
        return;
    }
    // Needs no cursor, because the walk stops right after the removal.
    for (Connection* c = list->connections; c; c = c->NextOn(list)) {
        if (c->IsFrom(source) && c->IsTo(target)) {
            Connection::Destroy(c);
            return;
        }
    }
}
