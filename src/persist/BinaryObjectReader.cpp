// Reading objects from binary object files: new objects by class name,
// copies of library items and of held objects, snapshots of live objects,
// references by id and lists. References to ids not bound yet and
// connections wait until the root ends, where the string table begins.
#include "core/Console.h"
#include "persist/BinaryObjectStream.h"

namespace {

const char* const kBind = "BinaryObjectStream::BindObjectAt";

// An empty property has no info and gives false.
bool IsSingleObjectHandle(const Property& handle) {
    return handle.info && PropertyType::IsSingleObject(handle.info->type);
}

}  // namespace

Ref<Object> BinaryObjectStream::ReadObject(const Property& handle) {
    // Lives until the whole object is read. Nested objects come through ReadObject as well, so
    // each level has one of its own.
    ObjectRead reading(*this);
    return reading.Gave(ReadObjectAtCursor(handle));
}

// Unless the level has already ended, the cursor is left past the block, whatever its tag and even
// when the result is null. The caller can then go on with the next block.
Ref<Object> BinaryObjectStream::ReadObjectAtCursor(const Property& handle) {
    Block block;
    if (!CurrentBlock(block)) {
        return nullptr;
    }
    int32_t wrapperEnd = -1;
    if (block.tag == kObjectProperty) {
        // The one object block the property holds.
        wrapperEnd = block.End();
        // The inner block starts after the 6-byte head and the 4-byte name index. It replaces
        // block, so the switch below sees the object and not its wrapper.
        if (!BlockAt(block.at + 10, wrapperEnd, block)) {
            MoveTo(wrapperEnd);
            return nullptr;
        }
        MoveTo(block.at);
    } else if (block.tag == kBoundObject) {
        // The held object takes the id; its members follow as elements of
        // the enclosing object.
        Ref<Object> result = IsSingleObjectHandle(handle) ? handle.GetObject() : nullptr;
        if (result) {
            BindId(S32(block.at + 10), result, kBind);
        }
        MoveTo(block.End());
        return result;
    }
    // Nested reads stop at levelEnd, so it is narrowed to this block and must be put back on every
    // way out from here.
    const int32_t savedEnd = levelEnd;
    levelEnd = block.End();
    Ref<Object> result;
    bool ownElements = false;
    switch (block.tag) {
        case kNullObject:
            MoveTo(block.End());
            // A stored null clears the property; it is not the same as a property that was not
            // stored.
            if (!handle.IsEmpty()) {
                handle.SetObject(nullptr);
            }
            break;
        case kNewObject:
        case kCopy: {
            // 14 bytes are the head (6), the name index (4) and the id (4); the members start
            // behind them.
            if (block.length < 14) {
                MoveTo(block.End());
                break;
            }
            const bool readInto = handle.HasFlag(PropertyFlag::kReadInto);
            const uint32_t nameIndex = U32(block.at + 6);
            if (block.tag == kCopy) {
                // A name index of 0 means the copy is made from what the property holds, any other
                // names a library item.
                result = nameIndex ? CopyOfLibraryItem(GetString(nameIndex)) : CopyOfHeldObject(handle);
            } else if (readInto) {
                result = handle.GetObject();
            } else {
                result = Class::CreateByName(GetString(nameIndex));
                if (!result) {
                    Log() << "**ERR** " << "Unable to create an Object of type " << GetString(nameIndex) << EndLine;
                }
            }
            const int32_t id = S32(block.at + 10);
            MoveTo(block.at + 14);
            // A negative id binds nothing. Binding comes before Serialise below, so members can
            // refer back to the object that holds them.
            if (id >= 0) {
                // An object read in place is never held by the table.
                BindId(id, readInto ? nullptr : result.Get(), kBind);
            }
            // Set even when no object could be made, so that its members are still skipped.
            ownElements = true;
            break;
        }
        case kBackReference:
            // An id not bound yet waits with its property until ResolveRoot.
            result = LookupOrDefer(S32(block.at + 6), handle);
            MoveTo(block.End());
            break;
        case kSnapshotObject:
            if (block.length >= 14) {
                MoveTo(block.at + 14);
                result = BeginSnapshot(S32(block.at + 6), S32(block.at + 10), handle, "BinaryObjectStream");
            }
            ownElements = true;
            break;
        case kObjectList: {
            if (handle.IsEmpty()) {
                Log() << "**ERR** " << "BinaryObjectStream::ReadObject Unable to read list into NULL property"
                      << EndLine;
                MoveTo(levelEnd);
            } else {
                // Every entry takes a block head at least.
                const uint32_t room = static_cast<uint32_t>((block.length - 14) / kHeadSize);
                const uint32_t count = U32(block.at + 10);
                handle.Resize(static_cast<int32_t>(count < room ? count : room));
                MoveTo(block.at + 14);
                // The end of the block ends the loop, not the count.
                for (int32_t i = 0; position < levelEnd; ++i) {
                    ReadObject(handle.Child(i));
                }
            }
            levelEnd = savedEnd;
            // The entries went into the property, so there is no single object to return.
            return nullptr;
        }
        case kStringTable:
            MoveTo(block.End());
            break;
        default:
            LogType("Unsupported object block of type ", block.tag);
            MoveTo(levelEnd);
            break;
    }
    if (ownElements) {
        if (result) {
            result->Serialise(this, nullptr, nullptr);
            // Set after Serialise, so the property's setter receives an object whose members have
            // been read. The other kinds of block are not assigned here.
            if ((block.tag == kNewObject || block.tag == kCopy) && !handle.IsEmpty()) {
                handle.SetObject(result);
            }
        }
        // Elements the object did not read, or all of them without one.
        MoveTo(levelEnd);
    }
    if (wrapperEnd >= 0) {
        MoveTo(wrapperEnd);
    }
    // levelEnd is still this block's end, so this must precede its restoring. A nested object that
    // ends on the same byte passes the test too; the enclosing one then finds both lists already
    // emptied.
    if (levelEnd == RootEnd()) {
        ResolveRoot();
    }
    levelEnd = savedEnd;
    return result;
}

void BinaryObjectStream::ReadConnection(const Block& block) {
    if (block.tag != kConnection || block.length < 14) {
        LogType("ReadConnection(): unsupported block type ", block.tag);
        MoveTo(block.End());
        return;
    }
    // Just noted here: the objects it joins may refer to ids that are bound later in the file.
    pendingConnections.Append(PendingConnection{TextAt(U32(block.at + 6)), TextAt(U32(block.at + 10))});
    const int32_t savedEnd = levelEnd;
    levelEnd = block.End();
    MoveTo(block.at + 14);
    while (position < levelEnd) {
        // Without a property to set, the object is handed back and kept in the list.
        connectionObjects.Append(ReadObject(Property::Empty()));
    }
    levelEnd = savedEnd;
}

void BinaryObjectStream::ResolveRoot() {
    // Must run before the two lists it works from are emptied.
    ResolveDeferred();
    forwardReferences.Clear();
    pendingConnections.Clear();
}

void BinaryObjectStream::Read(Array<Ref<Object>>& list) {
    Block block;
    if (!CurrentBlock(block)) {
        return;
    }
    if (block.tag != kObjectList || block.length < 14) {
        LogType("BinaryObjectStream::Read( Array< Ref<Object> >) unable to read type ", block.tag);
        MoveTo(block.End());
        return;
    }
    const int32_t savedEnd = levelEnd;
    levelEnd = block.End();
    MoveTo(block.at + 14);
    while (position < levelEnd) {
        // Appends to what the list already holds. A null object gives a null entry, so later
        // entries keep their places.
        list.Append(ReadObject(Property::Empty()));
    }
    levelEnd = savedEnd;
}

void BinaryObjectStream::Read(Array<Property>& values) {
    int32_t n = 0;
    uint16_t tag = 0;
    const int32_t at = TakeList(kStringList, kStringList,
                                "BinaryObjectStream::Read( Array<Property>&) unable to read type ", n, tag);
    // A block of another type gives -1 and the loop does not run. Each entry is a 4-byte string
    // index, so the third lies at at + 22.
    for (int32_t i = 0; at >= 0 && i < n; ++i) {
        values.Append(ResolvePropertyPath(TextAt(U32(at + 14 + 4 * i))));
    }
}
