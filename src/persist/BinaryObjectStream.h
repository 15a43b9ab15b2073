#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "core/Array.h"
#include "core/ByteBuffer.h"
#include "core/Ref.h"
#include "core/String.h"
#include "object/Object.h"
#include "object/Property.h"
#include "persist/StreamTranslator.h"

// The binary form of object files (".jug"), also used in memory for hole
// snapshots. A file is a run of blocks, each a 6-byte head (u16 tag, u32
// length of the whole block) and its payload, little-endian and unaligned;
// containers hold their blocks whole. Strings are u32 indices into the
// string table, the block the writer appends at Close (index 1 is its first
// string, 0 the empty string).
//
// Reading walks the whole file in place with a cursor and the end of the
// level it is inside. Opening checks every block's length, every count and
// every string index against its block and the file: a damaged file is
// logged and refused as a whole, so reading never leaves the buffer. Writing
// goes straight to the output; a block's length is patched in once the block
// is complete, so the output must be able to seek.
class BinaryObjectStream : public StreamTranslator {
public:
    // Block tags.
    static constexpr uint16_t kNullObject = 0x0000;
    static constexpr uint16_t kNewObject = 0x0001;
    static constexpr uint16_t kCopy = 0x0002;
    static constexpr uint16_t kBackReference = 0x0003;
    static constexpr uint16_t kConnection = 0x0004;
    static constexpr uint16_t kSnapshotObject = 0x0005;
    static constexpr uint16_t kGroup = 0x1006;
    static constexpr uint16_t kObjectProperty = 0x1007;
    static constexpr uint16_t kString = 0x1008;
    static constexpr uint16_t kInteger = 0x100A;
    static constexpr uint16_t kReal = 0x100B;
    static constexpr uint16_t kVector = 0x100C;
    static constexpr uint16_t kTwoReals = 0x100D;
    static constexpr uint16_t kFourReals = 0x100E;
    static constexpr uint16_t kTransform = 0x100F;
    static constexpr uint16_t kBoundObject = 0x1011;
    static constexpr uint16_t kIntegerPair = 0x1012;
    static constexpr uint16_t kIntegerTriple = 0x1013;
    static constexpr uint16_t kBitSet = 0x1014;
    static constexpr uint16_t kObjectList = 0x5007;
    static constexpr uint16_t kStringList = 0x5008;
    static constexpr uint16_t kWordList = 0x5009;
    static constexpr uint16_t kIntegerList = 0x500A;
    static constexpr uint16_t kRealList = 0x500B;
    static constexpr uint16_t kIntegerPairList = 0x5010;
    static constexpr uint16_t kStringTable = 0x8001;
    // Tag bits: a named element (u32 name index at offset 6), and an array
    // (u32 element count at offset 10).
    static constexpr uint16_t kNamed = 0x1000;
    static constexpr uint16_t kArrayTag = 0x4000;
    static constexpr int32_t kHeadSize = 6;
    // Blocks nest no deeper than this in a file that opens, objects no
    // deeper than kMaxDepth: every level of nesting is a level of recursion
    // when the file is checked. An object level takes two blocks (the object
    // and the property, list or connection that holds it) and a group or two
    // that classes write themselves.
    static constexpr int32_t kMaxBlockDepth = 4 * kMaxDepth;

    // Its own object table, until one is shared with it.
    BinaryObjectStream();
    ~BinaryObjectStream() override;

    // Reading from memory: keeps the buffer, loads the string tables and
    // checks every block. False without a buffer, and for a damaged file
    // (logged), which then reads as empty.
    bool OpenBuffer(ByteBuffer* data, uint32_t newMode) override;
    // Reads the buffer it opened again from its first block, with the mode
    // given, as OpenBuffer would but without loading and checking the bytes
    // once more: the string table, and what its names resolved to, are
    // kept. Only for bytes that have not changed since they were opened.
    // False when no buffer is open or the one given was refused.
    bool Rewind(uint32_t newMode);
    // Appends the string table, then finishes as every stream does.
    void Close() override;
    // Stands at the block that begins at the offset, as the only block of
    // its level.
    void Seek(int64_t position) override;

    // True once the cursor has passed the last block of the file.
    bool AtEnd() const { return position >= size; }
    // The string of an index of the table: 0 and indices past the table
    // give the empty string.
    String GetString(uint32_t index) const;
    int32_t StringCount() const { return strings.Count(); }

    // Reading values.

    using ObjectStream::Read;

    Ref<Object> ReadObject(const Property& handle) override;
    // An integer block; for a list or a group, its count, leaving it to be
    // read.
    int32_t ReadInteger() override;
    bool ReadCountOfList() const override { return countOfList; }
    // To the end of the level being read.
    int64_t InputLeft() const override { return position < Limit() ? Limit() - position : 0; }
    float ReadReal() override;
    String ReadString() override;
    uint32_t ReadColour() override;
    void Read(Vector& value) override;
    void ReadVector2(Vector2& value) override;
    void Read(Quaternion& value) override;
    void ReadIntegerPair(int32_t* values) override;
    void ReadIntegerTriple(int32_t* values) override;
    void Read(Vector& position, Quaternion& rotation) override;
    void Read(Array<float>& values) override;
    void ReadVectorArray(Array<Vector>& values) override;
    // As many texts as the list holds; any other block is logged and passed.
    void ReadStringArray(Array<String>& values) override;
    void Read(Array<int32_t>& values) override;
    void Read(Array<Ref<Object>>& objects) override;
    void Read(Array<Property>& values) override;
    // The raw reads take at most the values the block holds; destinations
    // past them keep what they held.
    void Read(int32_t* destination, int32_t count, int32_t stride) override;
    void ReadIntegerPairs(int32_t* integers, float* reals, int32_t count, int32_t integerStride,
                          int32_t realStride) override;
    void Read(uint16_t* destination, int32_t count, int32_t stride) override;
    void Read(float* destination, int32_t count, int32_t stride, int32_t components) override;
    void Read(String* destination, int32_t count, int32_t stride) override;
    void Read(BitField& bits) override;

    String NextElement() override;
    void SkipElement() override;
    int32_t KnownMember(const PropertyInfo* description, const String& name, int32_t& element) override;
    void RememberMember(const PropertyInfo* description, const String& name, int32_t member,
                        int32_t element) override;
    void EnterElement() override;
    void LeaveElement() override;
    void BindObject(Object* object, bool nameRead) override;
    void DumpState(const String& label) override;

    // Writing.

    void WriteObject(Object* object) override;
    void WriteConnection(const Connection* connection) override;
    void WriteInteger(const String& name, int32_t value, bool force) override;
    void WriteReal(const String& name, float value, bool force) override;
    void WriteString(const String& name, const String& value, bool force = false) override;
    void WriteVector(const String& name, const Vector& value, bool force = false) override;
    void WriteVector2(const String& name, const Vector2& value, bool force = false) override;
    void WriteQuaternion(const String& name, const Quaternion& value, bool force = false) override;
    void WriteTransform(const String& name, const Vector& position, const Quaternion& rotation) override;
    void WriteIntegerPair(const String& name, int32_t a, int32_t b, bool force = false) override;
    void WriteIntegerTriple(const String& name, int32_t a, int32_t b, int32_t c, bool force = false) override;
    void WriteColour(const String& name, uint32_t packed, bool force = false) override;
    void WriteObjectProperty(const String& name, Object* object, uint32_t flags, Object* prototype) override;
    void WriteObjectList(const String& name, const Array<Ref<Object>>& objects, uint32_t flags) override;
    void WriteReals(const String& name, const float* data, int32_t count, int32_t stride,
                    int32_t components) override;
    void WriteIntegers(const String& name, const int32_t* data, int32_t count, int32_t stride) override;
    void WriteHexIntegers(const String& name, const int32_t* data, int32_t count, int32_t stride) override;
    void WriteIntegerPairs(const String& name, const int32_t* integers, const float* reals, int32_t count,
                           int32_t integerStride, int32_t realStride) override;
    void WriteWords(const String& name, const uint16_t* data, int32_t count, int32_t stride) override;
    void WriteStrings(const String& name, const String* data, int32_t count, int32_t stride) override;
    void WritePropertyArray(const String& name, const Property* data, int32_t count, int32_t stride) override;
    void WriteBitField(const String& name, const BitField& bits) override;
    void BeginGroup(const String& name, GroupState& state, int32_t count) override;
    void EndGroup(GroupState& state) override;

    // The string's index in the table being written, appending it when new;
    // 0 for the empty string.
    uint32_t Intern(const String& text);

protected:
    void WriteRoot(Object* root) override;
    // The named blocks left in the level whose names the member index
    // holds for the object's description.
    void AddRecordedMembers(Object* object, MemberSet& recorded) override;

private:
    // ReadObject's own work: the object block at the cursor.
    Ref<Object> ReadObjectAtCursor(const Property& handle);
    // A block of the buffer: where it begins, its tag and its length.
    struct Block {
        int32_t at;
        uint16_t tag;
        int32_t length;
        int32_t End() const { return at + length; }
    };

    // Little-endian fields of the buffer.
    uint16_t U16(int32_t at) const;
    uint32_t U32(int32_t at) const;
    int32_t S32(int32_t at) const { return static_cast<int32_t>(U32(at)); }
    float RealAt(int32_t at) const;
    // The text of a string index, terminated; null for no string.
    const char* TextAt(uint32_t index) const;

    void MoveTo(int32_t offset);
    // The end of the level being read: its block's end, or the file's.
    int32_t Limit() const { return levelEnd >= 0 ? levelEnd : size; }
    // The block at the offset when its head and its whole length lie before
    // the limit.
    bool BlockAt(int32_t at, int32_t limit, Block& block) const;
    // The block at the cursor; false at the end of the level.
    bool CurrentBlock(Block& block);
    // The block at the cursor when it has the tag and holds at least size
    // bytes: its start, the cursor moved past it. Otherwise the message is
    // logged with the block's tag, the cursor moves past the block, and -1
    // is returned (also, silently, at the end of the level).
    int32_t Take(uint16_t tag, int32_t bytes, const char* message);
    // A list block of one of the tags: its start and its count of values of
    // the tag's size that the block really holds; -1 as Take.
    int32_t TakeList(uint16_t tag, uint16_t otherTag, const char* message, int32_t& count, uint16_t& taken);
    void LogType(const char* message, uint16_t tag) const;

    // Empties the string table.
    void ClearStrings();
    // Opening: the top-level string tables, then every block.
    bool LoadStringTables();
    bool CheckLevel(int32_t at, int32_t end, int32_t depth, int32_t objectDepth, int64_t* blockCount);
    bool CheckBlock(const Block& block, int32_t depth, int32_t objectDepth);
    bool ValidIndex(int32_t at) const { return U32(at) <= static_cast<uint32_t>(strings.Count()); }

    // Reading objects.
    void ReadConnection(const Block& block);
    // Where the file's root ends: the string table, or the file's end.
    int32_t RootEnd() const { return stringTableBlock >= 0 ? stringTableBlock : size; }
    // Binds the pending forward references, makes the pending connections
    // and forgets both.
    void ResolveRoot();

    // Writing.
    void WriteRaw(const void* bytes, int32_t count);
    // Pushes where the output stands and writes the head (10 or 14 bytes:
    // tag, a provisional length, one or two words).
    void BeginBlock(uint16_t tag, int32_t headSize, uint32_t first, uint32_t second);
    // Patches the innermost open block's length.
    void EndBlock();
    // A named block of 32-bit words (integers, reals as their bits).
    void WriteWordsBlock(uint16_t tag, const String& name, const uint32_t* words, int32_t count);
    // A list head: its tag, its length, its name and its count.
    void WriteListHead(uint16_t tag, const String& name, int32_t count, int64_t valueBytes);
    // A head alone: a null object (6 bytes) or a back reference (10).
    void WriteHead(uint16_t tag, int32_t length, uint32_t word = 0);
    void WriteBackReference(int32_t id);
    void WriteStringTable();
    // Records the object's position and writes its block.
    void WriteObjectBlock(Object* object, int32_t id, Object* prototype);
    // A block whose contents are the object's properties, written against
    // the prototype, with no name prefix.
    void WriteMembersBlock(uint16_t tag, uint32_t first, uint32_t second, Object* object, Object* prototype);

    // Writing: the starts of the open blocks, innermost last.
    Array<int64_t> blockStarts;
    // The string table: entry i holds index i + 1.
    Array<String> strings;
    // Writing: the table's indices hashed by their texts, open addressed in
    // one flat block (a text's hash beside its index, so that a probe reads
    // a string only when the hashes agree): interning never searches the
    // table. Covers the first stringsIndexed strings.
    struct StringSlot {
        uint32_t hash;
        uint32_t index;
    };
    std::vector<StringSlot> stringIndex;
    int32_t stringsIndexed = 0;
    // The slot holding the text, or the empty slot where it would go.
    StringSlot& FindSlot(const String& text, uint32_t hash);
    // Adds the index of a string of the table to the hashed index.
    void IndexString(uint32_t index);
    // Reading: the member each name of the table resolved to, by class
    // description, open addressed; at most half full. The member's own
    // description is kept to check a hit against the description's list.
    struct MemberSlot {
        const PropertyInfo* description;
        const PropertyInfo* member;
        uint32_t nameIndex;
        int32_t index;
        // The element of the member the name gives, -1 for the member.
        int32_t element;
    };
    std::vector<MemberSlot> memberIndex;
    int32_t membersIndexed = 0;
    MemberSlot& FindMemberSlot(const PropertyInfo* description, uint32_t nameIndex);
    // The very String the table holds for the current element's name.
    bool IsElementName(const String& name) const;
    // The string index of the name NextElement gave last; 0 for none.
    uint32_t elementNameIndex = 0;
    // Reading: the ends of the enclosing levels, innermost last.
    Array<int32_t> levelEnds;
    // Reading: the offset of the next block, and the end of the level being
    // read (-1: none, the file's end).
    int32_t position = 0;
    int32_t levelEnd = -1;
    // The last string table's offset, -1 for none.
    int32_t stringTableBlock = -1;
    // The bytes that may be read: the buffer's length, 0 once refused.
    int32_t size = 0;
    // The list or group whose count ReadInteger gave, while the cursor
    // stays on it; -1 for none.
    int32_t countReadAt = -1;
    // ReadInteger last gave a list's or group's count, not a plain integer.
    bool countOfList = false;
    // Opening: the first damaged block found.
    int32_t damagedAt = -1;
    // The buffer opened was accepted.
    bool accepted = false;
};
