#pragma once

#include "core/String.h"
#include "core/RefCounter.h"

class Object;

// Where an object the resource manager made came from: the library item it
// is (or was copied from) and the name of the file that item was loaded
// from. Writers in library-copy mode write an object with an item as a copy
// of that item. An object made from no item answers the one process-wide
// empty record (Object::GetHistory).
class History : public RefCounter {
public:
    History() = default;
    History(Object* item, const String& documentName) : object(item), document(documentName) {}
    ~History() override = default;

    // Not counted: the object owns its history.
    Object* object = nullptr;
    String document;
};
