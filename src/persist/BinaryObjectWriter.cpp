// Writing objects into binary object files: each object's block once, every
// later meeting a reference by id; library items as copies, live objects as
// snapshots, objects of the prototype's class relative to it; lists,
// connections and property texts.
#include "object/Connection.h"
#include "persist/BinaryObjectStream.h"
#include "object/History.h"

// Writes an object's members at its first meeting and a reference by id at every later one, so
// shared and circular objects end. The entry points take an id from the object table, then
// WriteObjectBlock marks it written and picks the form, and WriteMembersBlock wraps the object's
// own Serialise, which is handed this stream. The shared state is the set of written ids and
// prefix, the text put before member names; whoever changes prefix around Serialise must put it
// back. BeginBlock and EndBlock calls must pair, nested blocks lying wholly inside their parent.
void BinaryObjectStream::WriteMembersBlock(uint16_t tag, uint32_t first, uint32_t second, Object* object,
                                           Object* prototype) {
    Level level(*this);
    // Entered before BeginBlock, so a refusal leaves no block open.
    if (!level.Enter("BinaryObjectStream::WriteObject")) {
        return;
    }
    // A 6-byte head (2-byte tag, 4-byte length) and two 4-byte words make the 14.
    BeginBlock(tag, 14, first, second);
    const String kept = prefix;
    prefix = String();
    object->Serialise(this, prototype, nullptr);
    prefix = kept;
    EndBlock();
}

void BinaryObjectStream::WriteObjectBlock(Object* object, int32_t id, Object* prototype) {
    // Marked before the members are written: a member that leads back to this object then finds it
    // written and becomes a reference, not an endless recursion.
    SetWritten(id);
    switch (FormOf(object)) {
        case ObjectForm::kReference:
            WriteBackReference(id);
            return;
        case ObjectForm::kSnapshot: {
            Object* source = SnapshotSource(object, prototype);
            // The source gets an id here without being written; with no source the word holds -1.
            const int32_t sourceId = source ? FindOrAddObject(source) : -1;
            // Here the id is the first word and the source the second; the copy and new forms put
            // a string index first and the id second. The reader's check relies on this order.
            WriteMembersBlock(kSnapshotObject, static_cast<uint32_t>(id), static_cast<uint32_t>(sourceId), object,
                              source);
            return;
        }
        case ObjectForm::kLibraryCopy: {
            // Its members are read by their own names, as those of a new
            // object: the prefix is cleared for them as well.
            const History* history = object->GetHistory();
            WriteMembersBlock(kCopy, Intern(LibraryItemText(history)), static_cast<uint32_t>(id), object,
                              history->object);
            return;
        }
        case ObjectForm::kNew:
            WriteMembersBlock(kNewObject, Intern(object->GetClass()->name), static_cast<uint32_t>(id), object,
                              nullptr);
            return;
    }
}

void BinaryObjectStream::WriteObject(Object* object) {
    WriteWithinLimit(object, "BinaryObjectStream::WriteObject");
}

void BinaryObjectStream::WriteRoot(Object* object) {
    const int32_t id = FindOrAddObject(object);
    if (!IsWritten(id)) {
        WriteObjectBlock(object, id, nullptr);
    } else {
        WriteBackReference(id);
    }
}

void BinaryObjectStream::WriteObjectProperty(const String& name, Object* object, uint32_t flags,
                                             Object* prototype) {
    const String element = ElementName(name);
    const String kept = prefix;
    int32_t id = -1;
    // FormOfProperty fills in id for the forms that use it; the nothing and inline forms leave it
    // unused.
    switch (FormOfProperty(object, flags, prototype, id)) {
        case PropertyForm::kNothing:
            return;
        case PropertyForm::kInlineMembers:
            // An element named Body gives the prefix "Body.", so the members stand as elements of
            // the current level without a block or an id around them.
            prefix = element + ".";
            object->Serialise(this, prototype, nullptr);
            prefix = kept;
            return;
        case PropertyForm::kReference:
            // The head is 10 bytes: the 6-byte head and the name's index. With a 10-byte reference
            // inside, the block comes to 20. The reader accepts exactly one object block in it.
            BeginBlock(kObjectProperty, 10, Intern(element), 0);
            WriteBackReference(id);
            EndBlock();
            return;
        case PropertyForm::kBoundMembers: {
            // The block is its head alone: the members follow as elements.
            SetWritten(id);
            const uint32_t word = static_cast<uint32_t>(id);
            WriteWordsBlock(kBoundObject, name, &word, 1);
            prefix = element + ".";
            object->Serialise(this, prototype, nullptr);
            prefix = kept;
            return;
        }
        case PropertyForm::kPrototypeCopy:
            // WriteMembersBlock does not mark the id itself, and this path goes round
            // WriteObjectBlock, which would.
            SetWritten(id);
            BeginBlock(kObjectProperty, 10, Intern(element), 0);
            // String index 0 takes the place of the library item's text: the members are relative
            // to the prototype the caller passed.
            WriteMembersBlock(kCopy, 0, static_cast<uint32_t>(id), object, prototype);
            EndBlock();
            return;
        case PropertyForm::kNested:
            BeginBlock(kObjectProperty, 10, Intern(element), 0);
            WriteObjectBlock(object, id, prototype);
            EndBlock();
            return;
    }
}

void BinaryObjectStream::WriteObjectList(const String& name, const Array<Ref<Object>>& list, uint32_t flags) {
    const int32_t n = list.Count();
    const int32_t transient = CountTransient(list);
    if (n == 0 || transient == n) {
        return;
    }
    // The count must equal the number of blocks that follow, or the reader refuses the file: 5
    // entries of which 2 are transient give 3.
    BeginBlock(kObjectList, 14, Intern(ElementName(name)), static_cast<uint32_t>(n - transient));
    for (int32_t i = 0; i < n; ++i) {
        Object* object = list[i];
        // A null entry keeps its place in the list as a bare 6-byte head.
        if (!object) {
            WriteHead(kNullObject, 6);
            continue;
        }
        if (object->IsTransient()) {
            continue;
        }
        const int32_t id = FindOrAddObject(object);
        // With kByReference a reference is written even when the object's own block has not been
        // written yet.
        if (IsWritten(id) || (flags & PropertyFlag::kByReference)) {
            WriteBackReference(id);
        } else {
            WriteObjectBlock(object, id, nullptr);
        }
    }
    EndBlock();
}

void BinaryObjectStream::WriteConnection(const Connection* connection) {
    if (!connection) {
        return;
    }
    Object* target = connection->targetObject;
    const int32_t sourceId = FindOrAddObject(connection->sourceObject);
    const int32_t targetId = FindOrAddObject(target);
    // Both ids exist before this, as the texts are built from them, and both texts are interned
    // before the block that stores their indices begins.
    const uint32_t sourceText = Intern(PropertyText(sourceId, connection->Source()));
    const uint32_t targetText = Intern(PropertyText(targetId, connection->Target()));
    BeginBlock(kConnection, 14, sourceText, targetText);
    // An object that only a connection leads to is written inside it.
    if (CarriesTarget(target, targetId)) {
        WriteObjectBlock(target, targetId, nullptr);
    }
    EndBlock();
}

void BinaryObjectStream::WritePropertyArray(const String& name, const Property* data, int32_t count,
                                            int32_t stride) {
    if (count <= 0 || !data) {
        return;
    }
    // Each object takes its id without being written.
    Array<String> texts;
    for (int32_t i = 0; i < count; ++i) {
        const Property& handle = *Strided(data, i, stride);
        // Gathers the texts into a gapless array with one entry per handle, so the caller's stride
        // gives way to sizeof(String) in the call below.
        texts.Append(PropertyText(FindOrAddObject(handle.object), handle));
    }
    WriteStrings(name, texts.Data(), count, static_cast<int32_t>(sizeof(String)));
}
