#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/Array.h"
#include "core/Ref.h"
#include "core/String.h"
#include "object/Object.h"
#include "object/ObjectStream.h"
#include "object/Property.h"
#include "persist/ObjectTable.h"

class ByteBuffer;
class History;
class ReplacingFile;
struct Resource;

// What every translator of an object-file form shares: opening files and
// buffers, closing (a written file replaces the old one only when complete),
// the object table with its ids, forward references, deferred connections,
// copies of library items, snapshots, and the registry of translators by file
// extension. A translator adds only its file's syntax.
class StreamTranslator : public ObjectStream {
public:
    StreamTranslator() = default;
    ~StreamTranslator() override;

    // Opening and closing.

    // Writing to a stream the owner lends: sets the mode and the output. The
    // previous output is neither flushed nor deleted, and a lent output never
    // is: the owner takes it back with SetOutput(nullptr, mode) after Close.
    virtual void SetOutput(std::ostream* stream, uint32_t newMode);
    // Reading from memory: keeps the buffer (dropping the previous one), sets
    // the mode and puts the cursor at the first byte; true when a buffer with
    // storage is given. The translators also read what comes before the first
    // object.
    virtual bool OpenBuffer(ByteBuffer* data, uint32_t newMode);
    // Opens a file: writing, a new file that replaces the one at the path
    // only when Close finds it complete; reading, the whole file into memory
    // (mode 1 whatever was asked). False when the file cannot be created, or
    // cannot be read, or is empty.
    virtual bool Open(const String& filePath);
    // Why the bytes of a file this form reads are refused whole (they stop
    // before their root closes, say); empty when whole. Open refuses a file
    // whose bytes this names, with a logged line giving the path and why.
    virtual String Damage(const ByteBuffer&) const { return String(); }
    // The element or class name the read stands before at its start; empty
    // where the form does not tell.
    virtual String RootName() const { return String(); }
    // After ReadInto's element: what the input holds beyond it, which the
    // read never took, is logged where the form can tell.
    virtual void EndRoot() {}
    // Reads the element at the cursor into the object, bound to the
    // element's id, then settles the references and connections that waited
    // for the end of the element. Gives how many error lines the read wrote,
    // less those of other files it read on the way; the caller tells of
    // them (and of what it did about them), so no closing line is written.
    int64_t ReadInto(Object* object);
    // Reads one root object from the source and writes it here, then closes;
    // false (and nothing written) when the source gives no object or the
    // output fails.
    virtual bool CopyFrom(StreamTranslator* source);
    // Finishes writing: flushes the output and puts a file that Open made in
    // place of the old one (WriteFailed tells whether anything written was
    // lost). Every writing stream gets exactly one Close; translators that
    // extend it end with this one.
    virtual void Close();
    // Moves the read cursor to the offset from the start of the buffer.
    virtual void Seek(int64_t position);
    // The handle is made to share this stream's object table.
    virtual void GetObjectTable(Ref<ObjectTable>& handle);
    // This stream's object table becomes the given one.
    virtual void SetObjectTable(ObjectTable* table);

    // Every object a reading stream holds: those bound to ids and those read
    // inside connections.
    void GetObjects(Array<Ref<Object>>& objects) const;
    int32_t TableSize() const { return objects ? objects->Count() : 0; }
    Object* TableObject(int32_t id) const { return objects ? objects->GetObject(id) : nullptr; }
    // The id of the object in the table, searched from the newest entry; an
    // absent object is appended as not written yet.
    int32_t FindOrAddObject(Object* object);

    // Writing, the output's position (-1 once the output has failed);
    // reading, the cursor's offset from the start of the buffer.
    int64_t Tell() const;
    // True once a write was lost: the output failed, the file written could
    // not replace the old one, or a tree was refused for its depth.
    bool WriteFailed() const;
    // True once a read met objects nested deeper than kMaxDepth: the read
    // failed and gave nothing.
    bool ReadTooDeep() const { return tooDeep && !IsWriting(); }
    // The error lines the last whole read of a root object (ReadObject or
    // ReadInto) wrote, less those of other files it read on the way: above 0
    // when the file was read only in part.
    int64_t ErrorLinesRead() const { return errorLinesRead; }
    // Whether the object is the root of the file the stream reads or
    // writes: the object of the first id, as the writer numbers the root
    // first and a file's root holds the first id.
    bool IsRoot(const Object* object) const { return object && TableObject(0) == object; }
    const String& GetPath() const { return path; }
    void SetPath(const String& newPath) { path = newPath; }
    std::ostream* GetOutput() const { return output; }
    ByteBuffer* GetBuffer() const { return buffer; }

    // The registry of translators by file extension.

    // Makes a new stream of one translator class (count 0).
    using Factory = StreamTranslator* (*)();
    // Appends a translator; the newest registration is tried first. Each
    // translator calls it once from its static initialiser.
    static bool RegisterTranslator(Factory factory, const char* extension);
    // Takes back the newest registration of the factory for the extension:
    // lets a test undo the translators it registered.
    static void UnregisterTranslator(Factory factory, const char* extension);
    // True when some translator's extension ends the name (case ignored).
    static bool HasTranslator(const String& name);
    // A stream for a resource with the record's mode, or none. A read of a
    // missing file gives none without a word.
    static Ref<StreamTranslator> Create(Resource& record);
    // A stream for a file path, or for a resource name read from the kinds
    // "Objects", "Maps" and "Games" in turn. The translator is chosen by the
    // name given, so a name without its file's extension finds none.
    static Ref<StreamTranslator> CreateNamed(const String& name, uint32_t newMode, bool nameIsPath);
    // A stream for the resource of that name in the kind of that folder name
    // ("Objects", "Maps", ...); none, silently, for a read of a missing file.
    static Ref<StreamTranslator> CreateResource(const String& kind, const String& name, uint32_t newMode);
    // The same for a record the caller made (and may have resolved already,
    // to name where it goes).
    static Ref<StreamTranslator> CreateResource(Resource& record);
    // Takes over opening by name (CreateNamed with an empty kind, and
    // CreateResource) while installed: lets tests serve streams of their own.
    using Opener = Ref<StreamTranslator> (*)(const String& kind, const String& name, uint32_t mode, bool nameIsPath);
    static void SetOpener(Opener opener);

protected:
    // Held by a translator's ReadObject over the whole of its read: the read
    // scope, and the count of the error lines the read writes. A file whose
    // outermost read wrote any is named in one closing line with how many,
    // after them; a read from memory is named in none. Another file read
    // on the way counts its own lines, which the file that read it leaves
    // out, with that file's closing line.
    class ObjectRead {
    public:
        explicit ObjectRead(StreamTranslator& stream_) : stream(stream_) { stream.BeginCounting(); }
        ~ObjectRead() { stream.EndCounting(true, gaveObject); }
        ObjectRead(const ObjectRead&) = delete;
        ObjectRead& operator=(const ObjectRead&) = delete;
        // The read's result, which the closing line tells of.
        Ref<Object> Gave(Ref<Object> result) {
            gaveObject = result.Get() != nullptr;
            return result;
        }

    private:
        ReadScope scope;
        StreamTranslator& stream;
        bool gaveObject = false;
    };

    // One object level, held while an object's own elements are read or
    // written. Past kMaxDepth the level is not entered: the stream logs it
    // once, naming the operation, and is marked too deep; its caller then
    // touches nothing deeper.
    class Level {
    public:
        explicit Level(StreamTranslator& stream_) : stream(stream_) {}
        Level(const Level&) = delete;
        Level& operator=(const Level&) = delete;
        ~Level() {
            if (entered) {
                --stream.depth;
            }
        }
        bool Enter(const char* operation);

    private:
        StreamTranslator& stream;
        bool entered = false;
    };
    // Marks the stream too deep (logged once, except within a root's write,
    // whose end reports it).
    void RefuseDepth(const char* operation);
    bool TooDeep() const { return tooDeep; }
    // Writing a root object: WriteRoot writes it once, counting depth as it
    // goes. The output of a tree that nests deeper than the readers accept
    // is never kept: a file Open made is dropped at Close, and any other
    // output is held until the tree is known to fit. The refusal is logged
    // once and the stream counts as failed. A write made while a root is
    // being written is part of that root's.
    void WriteWithinLimit(Object* root, const char* operation);
    virtual void WriteRoot(Object*) {}
    // False for a form that writes with no depth limit and holds nothing.
    virtual bool KeepsDepthLimit() const { return true; }

    // Reading objects: what every translator does alike once it has taken an
    // object's id, class or text from its own syntax.

    // A property waiting for an id to be bound; the property's object is
    // held until then.
    struct ForwardReference {
        Property handle;
        Ref<Object> holder;
        int32_t id;
    };
    // Both texts are terminated and owned by the stream (its buffer or its
    // string table), so they live as long as it does; null when missing.
    struct PendingConnection {
        const char* source;
        const char* target;
    };

    // Binds the object to the id, growing the table. The writer numbers
    // objects from 0 without gaps, and every object takes more than one byte
    // of input: an id beyond the table and the input's length is damaged
    // data, refused with a logged error naming the operation.
    bool BindId(int32_t id, Object* object, const char* operation);
    // The object bound to the id, stored into the handle at once; otherwise
    // (with a handle) the handle waits for the id until ResolveDeferred.
    Object* LookupOrDefer(int32_t id, const Property& handle);
    // A new copy of the library item the text names ("document#item").
    static Ref<Object> CopyOfLibraryItem(const String& name);
    // What a copy without a library item stands for: the object the handle's
    // property holds, itself when the property owns it alone or reads into
    // it, otherwise a copy of it; none without one.
    static Ref<Object> CopyOfHeldObject(const Property& handle);
    // The live object of the id, its values reset from the source's (id
    // -1: none; to zero values), ready to read the snapshot's own values;
    // none, logged under the translator's name, when the id is bound to none.
    // The values the snapshot holds itself are not reset: they are read
    // next. Called with the read standing at the snapshot's first element.
    Ref<Object> BeginSnapshot(int32_t id, int32_t sourceId, const Property& handle, const char* translator);
    // Adds the members of the object's class description that the elements
    // left in the level set whole, as far as the stream knows without
    // reading them: names it has seen lead to such a member before. Only
    // values a read replaces whole count (no arrays, no objects). None here.
    virtual void AddRecordedMembers(Object* object, MemberSet& recorded);
    // The handle of a property text "id:path"; the empty handle for no text.
    // This form takes the decimal digits before the ":".
    virtual Property ResolvePropertyPath(const char* text);
    // The handle the path names on the object of the id; an unbound id is
    // logged with the whole text and gives the empty handle.
    Property ResolveObjectPath(int32_t id, const char* path, const char* text);
    // Stores every forward reference whose id is now bound, newest first,
    // then makes the pending connections, newest first. The lists are kept.
    void ResolveDeferred();

    Array<Ref<Object>> connectionObjects;
    Array<PendingConnection> pendingConnections;
    Array<ForwardReference> forwardReferences;

    // Writing objects.

    // How an object is written where its own element begins.
    enum class ObjectForm {
        kReference,    // snapshot of a class never restored: its id alone
        kSnapshot,     // restoration of the live object, against its source
        kLibraryCopy,  // copy of its library item, holding the differences
        kNew,          // new object of its class
    };
    ObjectForm FormOf(const Object* object) const;
    // What a snapshot restores the object from: the prototype given, or else
    // the library item it was made from; none for neither.
    static Object* SnapshotSource(const Object* object, Object* prototype);
    // The name a copy gives its library item: the item's name, after the
    // document's name and "#" when the document is named otherwise.
    static String LibraryItemText(const History* history);

    // How an object held by an object-valued property is written.
    enum class PropertyForm {
        kNothing,         // no object
        kInlineMembers,   // snapshot, read-into property: members, prefixed, no element
        kReference,       // written already, or a reference-only property
        kBoundMembers,    // bound in place, its members prefixed, against the prototype
        kPrototypeCopy,   // a copy of the prototype's object, holding the differences
        kNested,          // its own element inside the property's
    };
    // Gives the object its id (except for the first two forms).
    PropertyForm FormOfProperty(Object* object, uint32_t flags, const Object* prototype, int32_t& id);
    // The list's objects that are written as nothing at all.
    static int32_t CountTransient(const Array<Ref<Object>>& list);
    // A connection carries its target's element when nothing else writes it:
    // the target is not written yet and is no node of a scene tree.
    bool CarriesTarget(const Object* target, int32_t id) const;
    // Marks the object of the id written where the output stands now.
    void SetWritten(int32_t id);
    bool IsWritten(int32_t id) const;
    // The name prefix in force, then the name.
    String ElementName(const String& name) const { return prefix.IsEmpty() ? name : prefix + name; }

    // Element i of memory taken stride bytes apart.
    template <class T>
    static T* Strided(T* data, int32_t i, int32_t stride) {
        return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(data) +
                                    static_cast<uintptr_t>(static_cast<intptr_t>(i) * stride));
    }

    // Put before element names while the members of an object are written
    // at the level of the object that holds it.
    String prefix;

    // Reading a file, which holds one root object: set by Open until a read
    // takes the root (the first read without a handle, or ReadInto), which
    // tells of whatever stands around the root. A stream over memory may
    // hold several roots, read one after the other.
    bool fileRootAhead = false;

    // The file the stream was opened on; empty for memory streams.
    String path;
    // Reading: the whole input and where the translator reads next.
    Ref<ByteBuffer> buffer;
    const uint8_t* cursor = nullptr;
    // Writing: where the translator writes.
    std::ostream* output = nullptr;
    Ref<ObjectTable> objects;

private:
    // Counting a read's error lines: its outermost end gives the count (0
    // for an end within), less the lines files read on the way claimed,
    // writes the closing line when asked and one is due, and claims every
    // line written during the read.
    void BeginCounting();
    int64_t EndCounting(bool closingLine, bool gaveObject);

    // Tries the translators from the newest to the oldest.
    static Ref<StreamTranslator> OpenWithTranslator(const String& text, const String& filePath, uint32_t newMode);

    // The file Open made for writing; the stream owns it.
    ReplacingFile* file = nullptr;
    // Open read a file and refused it as damaged, saying so.
    bool refused = false;
    bool fileFailed = false;
    // Object levels open now, and whether one went past kMaxDepth.
    int32_t depth = 0;
    bool tooDeep = false;
    // A root's write is under way.
    bool writingRoot = false;
    // Where a held root's output will start in the lent stream: the object
    // table records positions in the whole output.
    int64_t heldBase = 0;
    // Reading: how deep this stream's own reads are nested now (only the
    // outermost counts), and the log's error count and the claimed count
    // when the outermost began.
    int32_t readLevels = 0;
    int64_t errorMark = 0;
    int64_t claimedMark = 0;
    int64_t errorLinesRead = 0;
    // The error lines that finished reads of any stream have claimed as
    // their own file's.
    inline static int64_t claimedErrorLines = 0;
};
