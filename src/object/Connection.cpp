#include "object/Connection.h"

Connection::Connection(const Property& source, const Property& target)
    : sourceObject(source.object),
      sourceInfo(source.info),
      sourceLocation(source.location),
      targetObject(target.object),
      targetInfo(target.info),
      targetLocation(target.location) {
    if (sourceInfo && sourceObject) {
        sourceInfo = sourceObject->UnshareDescription(sourceInfo);
        nextInSource = sourceInfo->connections;
        sourceInfo->connections = this;
    }
    if (targetInfo && targetObject) {
        targetInfo = targetObject->UnshareDescription(targetInfo);
        nextInTarget = targetInfo->connections;
        targetInfo->connections = this;
    }
}

Connection::~Connection() {
    if (sourceObject) {
        sourceObject->ConnectionChanged(this);
    }
    if (targetObject && targetObject != sourceObject) {
        targetObject->ConnectionChanged(this);
    }
    if (sourceInfo) {
        Unlink(sourceInfo, this);
    }
    if (targetInfo) {
        Unlink(targetInfo, this);
    }
    // The target may die here; nothing of it is touched afterwards.
    targetObject = nullptr;
}

void Connection::Unlink(PropertyInfo* list, const Connection* connection) {
    Connection** link = &list->connections;
    while (*link) {
        Connection* c = *link;
        if (c == connection) {
            *link = c->NextOn(list);
            return;
        }
        link = c->sourceInfo == list ? &c->nextInSource : &c->nextInTarget;
    }
}

void Connection::Update(intptr_t) {}

bool Connection::IsFrom(const Property& handle) const {
    return sourceObject == handle.object && sourceLocation == handle.location && handle.info &&
           handle.info->SameAs(sourceInfo);
}

bool Connection::IsTo(const Property& handle) const {
    return targetObject == handle.object && targetLocation == handle.location && handle.info &&
           handle.info->SameAs(targetInfo);
}
