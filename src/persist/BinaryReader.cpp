// Reading binary object files in place: opening and checking the blocks, the
// string table, the typed reads of values and lists, and the navigation the
// object model reads objects with.
#include <cstring>

#include "core/FloatBits.h"
#include "core/BitField.h"
#include "core/Console.h"
#include "persist/BinaryObjectStream.h"

namespace {

// Reads blocks straight out of the buffer. OpenBuffer loads the string tables and then checks the
// whole tree of blocks once, before anything is read; Rewind starts again without repeating that
// work. Reading is driven by position and levelEnd: NextElement names the block at position,
// EnterElement and LeaveElement narrow and restore the level, and a typed read takes the block and
// moves past it. ReadInteger is the exception, since it can return a list's count and leave the
// list to be read next. Names found by NextElement also key a table that remembers which member of
// a class they led to.
StreamTranslator* MakeBinaryObjectStream() {
    return new BinaryObjectStream();
}

// The binary form is the second translator: ".jug".
[[maybe_unused]] const bool kRegistered = StreamTranslator::RegisterTranslator(&MakeBinaryObjectStream, ".jug");

// The length of the leaf blocks whose size is fixed; 0 for the others.
int32_t FixedLength(uint16_t tag) {
    // Each length is the 6-byte head plus 4-byte words: 10 for a reference with its id, 14 for a
    // name index and one value, 38 for a transform with its name index and seven reals.
    switch (tag) {
        case BinaryObjectStream::kNullObject:
            return 6;
        case BinaryObjectStream::kBackReference:
            return 10;
        case BinaryObjectStream::kString:
        case BinaryObjectStream::kInteger:
        case BinaryObjectStream::kReal:
        case BinaryObjectStream::kBoundObject:
            return 14;
        case BinaryObjectStream::kTwoReals:
        case BinaryObjectStream::kIntegerPair:
            return 18;
        case BinaryObjectStream::kVector:
        case BinaryObjectStream::kIntegerTriple:
            return 22;
        case BinaryObjectStream::kFourReals:
            return 26;
        case BinaryObjectStream::kTransform:
            return 38;
        default:
            return 0;
    }
}

// The size of one value of a list block; 0 for other tags.
int32_t ValueSize(uint16_t tag) {
    // A pair is a 4-byte integer and a 4-byte real; a string is a 4-byte index into the table.
    // TakeList divides by this result, so it must be given list tags.
    switch (tag) {
        case BinaryObjectStream::kWordList:
            return 2;
        case BinaryObjectStream::kStringList:
        case BinaryObjectStream::kIntegerList:
        case BinaryObjectStream::kRealList:
            return 4;
        case BinaryObjectStream::kIntegerPairList:
            return 8;
        default:
            return 0;
    }
}

// The data bytes of a bit set of n bits.
int64_t BitBytes(uint32_t n) {
    // Rounds up, so 9 bits need 2 bytes. The sum is made in 64 bits because adding 7 to a count
    // near the top of 32 bits would wrap to a small one.
    return (static_cast<int64_t>(n) + 7) / 8;
}

}  // namespace

BinaryObjectStream::BinaryObjectStream() {
    objects = new ObjectTable;
}

BinaryObjectStream::~BinaryObjectStream() {
    forwardReferences.Clear();
    pendingConnections.Clear();
    connectionObjects.Clear();
    objects = nullptr;
}

// The buffer's fields.

uint16_t BinaryObjectStream::U16(int32_t at) const {
    // Put together byte by byte, low byte first: 0x34 0x12 gives 0x1234 on a machine of either
    // byte order, and the offset need not be aligned. There is no range check here; the caller has
    // made sure the bytes lie in the buffer.
    const uint8_t* p = buffer->Data() + at;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t BinaryObjectStream::U32(int32_t at) const {
    const uint8_t* p = buffer->Data() + at;
    // Each byte is widened to unsigned before the shift, as a high byte of 0x80 or more would
    // otherwise reach the sign bit of an int.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

float BinaryObjectStream::RealAt(int32_t at) const {
    return RealOfBits(U32(at));
}

String BinaryObjectStream::GetString(uint32_t index) const {
    // Indices count from 1, so index 1 is strings[0]; 0 and an index past the table both give an
    // empty string.
    if (index == 0 || index > static_cast<uint32_t>(strings.Count())) {
        return String();
    }
    return strings[static_cast<int32_t>(index - 1)];
}

const char* BinaryObjectStream::TextAt(uint32_t index) const {
    // The table's strings are copies of their own: each ends in a 0 byte.
    return GetString(index).Text();
}

void BinaryObjectStream::MoveTo(int32_t offset) {
    position = offset;
    // A count read from a list is remembered just while position stays on that list, so every move
    // forgets it.
    countReadAt = -1;
    cursor = buffer ? buffer->Data() + offset : nullptr;
}

// Fills in block on success and leaves it as it was on failure.
bool BinaryObjectStream::BlockAt(int32_t at, int32_t limit, Block& block) const {
    if (at < 0 || limit > size || at + kHeadSize > limit) {
        return false;
    }
    const uint32_t length = U32(at + 2);
    // Both tests are unsigned, so a length with its top bit set is refused as too long and the
    // cast below cannot turn negative. At offset 20 with a limit of 50, lengths from 6 to 30 pass.
    // The lower bound also makes every walk from block to block advance.
    if (length < static_cast<uint32_t>(kHeadSize) || length > static_cast<uint32_t>(limit - at)) {
        return false;
    }
    block.at = at;
    block.tag = U16(at);
    block.length = static_cast<int32_t>(length);
    return true;
}

bool BinaryObjectStream::CurrentBlock(Block& block) {
    const int32_t limit = Limit();
    if (position >= limit) {
        return false;
    }
    if (!BlockAt(position, limit, block)) {
        // Only a Seek to where no block begins leads here: the rest of the
        // level is not read.
        Log() << "**ERR** " << "BinaryObjectStream: Damaged block at offset " << position << EndLine;
        // Going to the limit makes the next call return false quietly, which ends loops such as
        // NextElement's.
        MoveTo(limit);
        return false;
    }
    return true;
}

void BinaryObjectStream::LogType(const char* message, uint16_t tag) const {
    Log() << "**ERR** " << message << String::FromInteger(tag, 16) << EndLine;
}

// Returns the offset of the block, or -1 at the end of the level or for a block of the wrong tag
// or too short. The values start at offset 10, after the head and the name index; bytes is the
// least length the caller will read.
int32_t BinaryObjectStream::Take(uint16_t tag, int32_t bytes, const char* message) {
    Block block;
    if (!CurrentBlock(block)) {
        return -1;
    }
    // Moves on before the tag is looked at: a block of the wrong type is used up as well, and the
    // reader stays in step with the elements.
    MoveTo(block.End());
    if (block.tag != tag || block.length < bytes) {
        LogType(message, block.tag);
        return -1;
    }
    return block.at;
}

// Accepts either of two tags and reports in taken which one it met, because the caller needs it to
// know the width of the values. On failure count is 0 and taken is left alone.
int32_t BinaryObjectStream::TakeList(uint16_t tag, uint16_t otherTag, const char* message, int32_t& count,
                                     uint16_t& taken) {
    count = 0;
    Block block;
    if (!CurrentBlock(block)) {
        return -1;
    }
    MoveTo(block.End());
    if ((block.tag != tag && block.tag != otherTag) || block.length < 14) {
        LogType(message, block.tag);
        return -1;
    }
    taken = block.tag;
    // The count is cut to the values that fit: a block of 30 bytes with 4-byte values has room for
    // 4, even if its count field says 9. The comparison is made in 64 bits, so a huge field cannot
    // turn negative.
    const int64_t room = (block.length - 14) / ValueSize(block.tag);
    count = static_cast<int32_t>(room < U32(block.at + 10) ? room : U32(block.at + 10));
    return block.at;
}

// Opening.

bool BinaryObjectStream::OpenBuffer(ByteBuffer* data, uint32_t newMode) {
    // Everything known of an earlier buffer goes first, so that a failed opening leaves none of it
    // behind.
    ClearStrings();
    levelEnds.Clear();
    levelEnd = -1;
    stringTableBlock = -1;
    size = 0;
    damagedAt = -1;
    accepted = false;
    const bool opened = StreamTranslator::OpenBuffer(data, newMode);
    // Follows the base class's opening because cursor is worked out from buffer.
    MoveTo(0);
    if (!opened) {
        return false;
    }
    size = data->Length() > 0 ? data->Length() : 0;
    // The strings come first, since the check tests string indices against them. An empty buffer
    // passes both steps and opens as a stream without elements.
    if (!LoadStringTables() || !CheckLevel(0, size, 0, 0, nullptr)) {
        // A refusal for depth has said so already.
        if (!TooDeep()) {
            Log() << "**ERR** " << "BinaryObjectStream::OpenBuffer Damaged block at offset " << damagedAt
                  << EndLine;
        }
        ClearStrings();
        stringTableBlock = -1;
        // With size at 0 BlockAt refuses every offset, so nothing of the refused buffer can be
        // read as a block.
        size = 0;
        return false;
    }
    accepted = true;
    return true;
}

bool BinaryObjectStream::Rewind(uint32_t newMode) {
    // Only a buffer that has passed the check may be read again. Its bytes must not have changed
    // since, because the strings and the remembered members are kept.
    if (!buffer || !accepted) {
        return false;
    }
    // What OpenBuffer sets, short of the strings and the check.
    levelEnds.SetCount(0);
    levelEnd = -1;
    elementNameIndex = 0;
    countOfList = false;
    StreamTranslator::OpenBuffer(buffer, newMode);
    MoveTo(0);
    return true;
}

void BinaryObjectStream::ClearStrings() {
    strings.Clear();
    stringIndex.clear();
    stringsIndexed = 0;
    // The remembered members are keyed by string index. Kept past the table, they would match
    // other texts of the next one.
    memberIndex.clear();
    membersIndexed = 0;
    elementNameIndex = 0;
}

bool BinaryObjectStream::LoadStringTables() {
    Block block;
    // Walks the top level only. Several tables join into one numbering: after a table of 3
    // strings, the first string of the next has index 4.
    for (int32_t at = 0; at < size; at = block.End()) {
        if (!BlockAt(at, size, block)) {
            damagedAt = at;
            return false;
        }
        if (block.tag != kStringTable) {
            continue;
        }
        if (block.length < 10) {
            damagedAt = at;
            return false;
        }
        stringTableBlock = at;
        const char* text = reinterpret_cast<const char*>(buffer->Data());
        const uint32_t n = U32(at + 6);
        int32_t start = at + 10;
        // The count sizes nothing in advance. Each string uses up at least its 0 byte, so a count
        // that is too high runs out of block and is refused.
        for (uint32_t i = 0; i < n; ++i) {
            const void* zero = std::memchr(text + start, 0, static_cast<size_t>(block.End() - start));
            if (!zero) {
                damagedAt = at;
                return false;
            }
            // With "ab" starting at 100 the 0 byte is at 102: the length is 2 and the next string
            // starts at 103.
            const int32_t end = static_cast<int32_t>(static_cast<const char*>(zero) - text);
            strings.Append(String::Copy(text + start, end - start));
            start = end + 1;
        }
    }
    return true;
}

// The blocks must fill the range exactly: each is held to end, and bytes left over that form no
// block fail the level. The number of blocks is added to blockCount where the caller asks for it.
bool BinaryObjectStream::CheckLevel(int32_t at, int32_t end, int32_t depth, int32_t objectDepth,
                                    int64_t* blockCount) {
    Block block;
    for (; at < end; at = block.End()) {
        if (!BlockAt(at, end, block) || !CheckBlock(block, depth, objectDepth)) {
            // The innermost level fails first and sets the offset; the levels around it keep that
            // one, so the log names the block where the damage lies.
            if (damagedAt < 0) {
                damagedAt = at;
            }
            return false;
        }
        if (blockCount) {
            ++*blockCount;
        }
    }
    return true;
}

// Calls CheckLevel for blocks that hold others, which calls back here for each of them. In every
// test the length comes before the fields, so no field is read past the block's end.
bool BinaryObjectStream::CheckBlock(const Block& block, int32_t depth, int32_t objectDepth) {
    const uint16_t tag = block.tag;
    const int32_t at = block.at;
    const int32_t fixed = FixedLength(tag);
    if (fixed > 0) {
        if (block.length != fixed) {
            return false;
        }
        // A string block has two indices: its value at 10, tested here, and its name at 6, tested
        // below.
        if (tag == kString && !ValidIndex(at + 10)) {
            return false;
        }
        return !(tag & kNamed) || ValidIndex(at + 6);
    }
    // Bounds the recursion of the check itself. Blocks of fixed length have returned above and may
    // still lie at the limit.
    if (depth >= kMaxBlockDepth) {
        RefuseDepth("BinaryObjectStream::OpenBuffer");
        return false;
    }
    switch (tag) {
        case kNewObject:
        case kCopy:
        case kSnapshotObject:
            // Objects have a limit of their own, and only these three tags add to objectDepth. For
            // an object in a property of a root object, depth is 2 and objectDepth 1.
            if (objectDepth >= kMaxDepth) {
                RefuseDepth("BinaryObjectStream::OpenBuffer");
                return false;
            }
            // A snapshot has an object's id at 6 where the others have a string index, so that
            // word is not tested as one.
            return block.length >= 14 && (tag == kSnapshotObject || ValidIndex(at + 6)) &&
                   CheckLevel(at + 14, block.End(), depth + 1, objectDepth + 1, nullptr);
        case kConnection:
            return block.length >= 14 && ValidIndex(at + 6) && ValidIndex(at + 10) &&
                   CheckLevel(at + 14, block.End(), depth + 1, objectDepth, nullptr);
        case kGroup:
            return block.length >= 14 && ValidIndex(at + 6) &&
                   CheckLevel(at + 14, block.End(), depth + 1, objectDepth, nullptr);
        case kObjectProperty: {
            // Exactly one object block.
            int64_t count = 0;
            return block.length >= 10 && ValidIndex(at + 6) &&
                   CheckLevel(at + 10, block.End(), depth + 1, objectDepth, &count) && count == 1;
        }
        case kObjectList: {
            int64_t count = 0;
            // The blocks inside are counted and held against the stored count, so the number
            // ReadInteger returns for the list is the number of entries in it.
            return block.length >= 14 && ValidIndex(at + 6) &&
                   CheckLevel(at + 14, block.End(), depth + 1, objectDepth, &count) &&
                   count == U32(at + 10);
        }
        case kBitSet:
            // Exact, not a minimum: 9 bits take 2 data bytes, so the block must be 16 long.
            return block.length >= 14 && ValidIndex(at + 6) && 14 + BitBytes(U32(at + 10)) == block.length;
        case kStringTable:
            return block.length >= 10;
        default:
            break;
    }
    if (const int32_t valueSize = ValueSize(tag)) {
        // The product is made in 64 bits. In 32 bits a count of 0x40000000 times 4 would wrap to 0
        // and pass for an empty list of 14 bytes.
        if (block.length < 14 || !ValidIndex(at + 6) ||
            14 + static_cast<int64_t>(U32(at + 10)) * valueSize != block.length) {
            return false;
        }
        if (tag == kStringList) {
            for (int32_t p = at + 14; p < block.End(); p += 4) {
                if (!ValidIndex(p)) {
                    return false;
                }
            }
        }
        return true;
    }
    // A block of a kind this reader does not know is skipped where it is
    // met; what is read of it (a name, a count) must lie inside it.
    if (tag & kArrayTag) {
        return block.length >= 14 && (!(tag & kNamed) || ValidIndex(at + 6));
    }
    if (tag & kNamed) {
        return block.length >= 10 && ValidIndex(at + 6);
    }
    return true;
}

void BinaryObjectStream::Seek(int64_t offset) {
    if (!buffer) {
        return;
    }
    // Clamped to the buffer, 0 to size, before it is narrowed to 32 bits.
    const int32_t at = static_cast<int32_t>(offset < 0 ? 0 : offset > size ? size : offset);
    MoveTo(at);
    Block block;
    // The level becomes the one block found there: for a block of 30 bytes at 40 it ends at 70.
    // Where no block begins the level is empty. The stack of outer levels is not touched.
    levelEnd = BlockAt(at, size, block) ? block.End() : at;
}

// Navigation.

String BinaryObjectStream::NextElement() {
    // Returns the name of the block at position without passing it, so the caller has to read,
    // enter or skip the element before asking again. Connections are dealt with on the way and not
    // reported. An empty result means the end of the level.
    Block block;
    while (CurrentBlock(block)) {
        if (block.tag == kConnection) {
            // The loop depends on ReadConnection to move past the block.
            ReadConnection(block);
            continue;
        }
        // A list whose count was read as a number, and nothing more: a
        // reader would meet it again and again.
        if (block.at == countReadAt) {
            LogType("BinaryObjectStream::NextElement() passing the unread list of type ", block.tag);
            MoveTo(block.End());
            continue;
        }
        // A new object's block yields its class name here, as that is what its first word indexes.
        if (((block.tag & kNamed) || block.tag == kNewObject) && block.length >= 10) {
            const uint32_t index = U32(block.at + 6);
            String name = GetString(index);
            if (!name.IsEmpty()) {
                // Kept for IsElementName, through which KnownMember and RememberMember tell
                // whether they are asked about this very element.
                elementNameIndex = index;
                return name;
            }
        }
        LogType("Unhandled element of type ", block.tag);
        MoveTo(block.End());
    }
    return String();
}

// Returns the slot of this description and name, or the free slot where it belongs; a null
// description marks a free one. The table must not be empty, or the mask is meaningless, and must
// have a free slot, or the search for a missing key would not end. RememberMember sees to both by
// keeping it at most half full.
BinaryObjectStream::MemberSlot& BinaryObjectStream::FindMemberSlot(const PropertyInfo* description,
                                                                   uint32_t nameIndex) {
    const uint64_t key = reinterpret_cast<uintptr_t>(description) ^ (static_cast<uint64_t>(nameIndex) << 32);
    // Works as a remainder because the size is a power of two: with 64 slots the mask is 63.
    const size_t mask = memberIndex.size() - 1;
    size_t at = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (memberIndex[at].description &&
           (memberIndex[at].description != description || memberIndex[at].nameIndex != nameIndex)) {
        // On a collision the next slot is tried, going round from the last to the first. Slots are
        // never freed singly, so no gap can hide a later entry.
        at = (at + 1) & mask;
    }
    return memberIndex[at];
}

bool BinaryObjectStream::IsElementName(const String& name) const {
    // Compares buffers, not characters: an equal text held elsewhere counts as another name. That
    // costs no text comparison, and a miss just sends the caller the long way.
    return elementNameIndex != 0 && elementNameIndex <= static_cast<uint32_t>(strings.Count()) &&
           name.GetBuffer() == strings[static_cast<int32_t>(elementNameIndex - 1)].GetBuffer();
}

// Looks up what RememberMember stored for the current element. Returns the member's index in the
// description's children, or -1 when it is not known; element is then -1 too.
int32_t BinaryObjectStream::KnownMember(const PropertyInfo* description, const String& name, int32_t& element) {
    element = -1;
    // Only the very text the table holds for the current element: a part of
    // it, or another text, may lead elsewhere.
    if (!description || memberIndex.empty() || !IsElementName(name)) {
        return -1;
    }
    const MemberSlot& slot = FindMemberSlot(description, elementNameIndex);
    // A description freed during the read may come back at the same
    // address: the hit must still name the same member there.
    const Array<PropertyInfo*>& members = description->children;
    if (!slot.description || slot.index >= members.Count() || members[slot.index] != slot.member) {
        return -1;
    }
    element = slot.element;
    return slot.index;
}

// Looks ahead through the rest of the level and adds the members it will give plain values to. It
// knows just the names remembered from earlier reads; others are passed over.
void BinaryObjectStream::AddRecordedMembers(Object* object, MemberSet& recorded) {
    if (!object || memberIndex.empty()) {
        return;
    }
    const PropertyInfo* description = object->ClassDescription();
    const Array<PropertyInfo*>& members = description->children;
    const int32_t limit = Limit();
    Block block;
    // Uses BlockAt on an offset of its own, so neither position nor a remembered list count
    // changes and nothing is logged.
    for (int32_t at = position; BlockAt(at, limit, block); at = block.End()) {
        if (!(block.tag & kNamed) || (block.tag & kArrayTag) || block.length < 10) {
            continue;
        }
        const MemberSlot& slot = FindMemberSlot(description, U32(block.at + 6));
        // An unknown name leads to a free slot with no description. A slot with an element of 0 or
        // more stands for a part of a member, not the whole, and is left out.
        if (!slot.description || slot.element >= 0 || slot.index >= members.Count() ||
            members[slot.index] != slot.member) {
            continue;
        }
        const int32_t type = slot.member->type;
        // Arrays, object references and methods are left out even where the block itself is a
        // plain named one.
        if (!PropertyType::IsArray(type) && !PropertyType::IsObjectRef(type) && type != PropertyType::kMethod) {
            recorded.Add(slot.index);
        }
    }
}

void BinaryObjectStream::RememberMember(const PropertyInfo* description, const String& name, int32_t member,
                                        int32_t element) {
    if (!description || member < 0 || member >= description->children.Count() || !IsElementName(name)) {
        return;
    }
    // Grows before adding: with 64 slots the 33rd entry makes 66 and doubles the table to 128. At
    // least half the slots stay free.
    if (2 * (membersIndexed + 1) > static_cast<int32_t>(memberIndex.size())) {
        std::vector<MemberSlot> old;
        old.swap(memberIndex);
        memberIndex.assign(old.empty() ? 64 : 2 * old.size(), MemberSlot{nullptr, nullptr, 0, 0, -1});
        for (const MemberSlot& slot : old) {
            if (slot.description) {
                // The mask has changed with the size, so each entry is placed anew. The number of
                // entries stays the same.
                FindMemberSlot(slot.description, slot.nameIndex) = slot;
            }
        }
    }
    // Looked up after the growth, which would have left an earlier reference pointing into freed
    // memory.
    MemberSlot& slot = FindMemberSlot(description, elementNameIndex);
    // Remembering a known name again overwrites its slot and is not counted twice.
    if (!slot.description) {
        ++membersIndexed;
    }
    slot = MemberSlot{description, description->children[member], elementNameIndex, member, element < 0 ? -1 : element};
}

void BinaryObjectStream::SkipElement() {
    Block block;
    if (CurrentBlock(block)) {
        MoveTo(block.End());
    }
}

// Pairs with LeaveElement: the outer level's end is pushed on every path, even when there is no
// block to enter.
void BinaryObjectStream::EnterElement() {
    levelEnds.Append(levelEnd);
    Block block;
    if (!CurrentBlock(block)) {
        // Nothing to enter gives an empty level at this place, so the reader finds no elements and
        // can leave as usual.
        levelEnd = position;
        return;
    }
    // Past the head of a group or an object; an object property holds its
    // object block straight after its name.
    const int32_t head = block.tag == kObjectProperty ? 10 : 14;
    // A property at 100 of length 24 puts position at 110 and the level's end at 124. A block
    // shorter than the head is entered at its end. levelEnd changes last because CurrentBlock
    // above still needs the outer limit.
    MoveTo(block.at + (block.length < head ? block.length : head));
    levelEnd = block.End();
}

void BinaryObjectStream::LeaveElement() {
    // What the reader left of the level is passed.
    if (levelEnd >= 0 && position < levelEnd) {
        MoveTo(levelEnd);
    }
    const int32_t n = levelEnds.Count();
    if (n == 0) {
        // -1 stands for no entered level, as after opening.
        levelEnd = -1;
        return;
    }
    levelEnd = levelEnds[n - 1];
    // Resize takes bytes, not entries: going from 3 levels to 2 passes 8.
    levelEnds.Resize((n - 1) * static_cast<int32_t>(sizeof(int32_t)));
}

void BinaryObjectStream::BindObject(Object* object, bool) {
    Block block;
    // Only a new object's block with an id of 0 or more is bound. It is bound before its members
    // are entered, so a reference back to it among them can find it.
    if (CurrentBlock(block) && block.tag == kNewObject && block.length >= 14 && S32(block.at + 10) >= 0) {
        BindId(S32(block.at + 10), object, "BinaryObjectStream::BindObject");
    }
    // Entered whatever the block was, so that the caller's LeaveElement has its match.
    EnterElement();
}

void BinaryObjectStream::DumpState(const String&) {}

// Typed reads.

int32_t BinaryObjectStream::ReadInteger() {
    // Tells the caller whether the number returned was a list's or group's count or an integer of
    // its own.
    countOfList = false;
    Block block;
    if (!CurrentBlock(block)) {
        return 0;
    }
    if (block.tag == kInteger) {
        MoveTo(block.End());
        return S32(block.at + 10);
    }
    // A list's or group's count; the list itself is read next.
    if (((block.tag & kArrayTag) || block.tag == kGroup) && block.length >= 14) {
        // Set without a MoveTo, which would clear it. Position stays on the block for the list
        // read or EnterElement that follows; if neither comes, NextElement uses this offset to
        // pass the list.
        countReadAt = block.at;
        countOfList = true;
        return S32(block.at + 10);
    }
    MoveTo(block.End());
    LogType("BinaryObjectStream::ReadInteger() unable to read type ", block.tag);
    return 0;
}

uint32_t BinaryObjectStream::ReadColour() {
    // The cast keeps all 32 bits: a colour with its top bit set passes through as a negative
    // integer and comes out unchanged.
    return static_cast<uint32_t>(ReadInteger());
}

float BinaryObjectStream::ReadReal() {
    const int32_t at = Take(kReal, 14, "BinaryObjectStream::ReadReal() unable to read type ");
    return at < 0 ? 0.0f : RealAt(at + 10);
}

String BinaryObjectStream::ReadString() {
    const int32_t at = Take(kString, 14, "BinaryObjectStream::ReadString() unable to read type ");
    return at < 0 ? String() : GetString(U32(at + 10));
}

namespace {

const char* const kVectorMessage = "BinaryObjectStream::Read( Vector&) unable to read type ";

}  // namespace

void BinaryObjectStream::Read(Vector& value) {
    // On a block of another type value keeps what it held, where ReadReal and ReadString return 0
    // and an empty string. The other reads into a reference or pointer of fixed shape do the same.
    const int32_t at = Take(kVector, 22, kVectorMessage);
    if (at >= 0) {
        value = Vector{RealAt(at + 10), RealAt(at + 14), RealAt(at + 18)};
    }
}

void BinaryObjectStream::ReadVector2(Vector2& value) {
    const int32_t at = Take(kTwoReals, 18, kVectorMessage);
    if (at >= 0) {
        value = Vector2{RealAt(at + 10), RealAt(at + 14)};
    }
}

void BinaryObjectStream::Read(Quaternion& value) {
    const int32_t at = Take(kFourReals, 26, "BinaryObjectStream::Read( Quaternion&) unable to read type ");
    if (at >= 0) {
        value = Quaternion{RealAt(at + 10), RealAt(at + 14), RealAt(at + 18), RealAt(at + 22)};
    }
}

void BinaryObjectStream::ReadIntegerPair(int32_t* values) {
    // Either both values are written or neither; the caller provides room for two.
    const int32_t at = Take(kIntegerPair, 18, kVectorMessage);
    if (at >= 0) {
        values[0] = S32(at + 10);
        values[1] = S32(at + 14);
    }
}

void BinaryObjectStream::ReadIntegerTriple(int32_t* values) {
    const int32_t at = Take(kIntegerTriple, 22, kVectorMessage);
    if (at >= 0) {
        values[0] = S32(at + 10);
        values[1] = S32(at + 14);
        values[2] = S32(at + 18);
    }
}

void BinaryObjectStream::Read(Vector& position, Quaternion& rotation) {
    const int32_t at = Take(kTransform, 38, "BinaryObjectStream::Read( Vector&, Quaternion&) unable to read type ");
    if (at >= 0) {
        // The vector takes bytes 10 to 21 and the quaternion 22 to 37, which makes up the 38 asked
        // for.
        position = Vector{RealAt(at + 10), RealAt(at + 14), RealAt(at + 18)};
        rotation = Quaternion{RealAt(at + 22), RealAt(at + 26), RealAt(at + 30), RealAt(at + 34)};
    }
}

namespace {

const char* const kRealsMessage = "BinaryObjectStream::Read( Array<Real>&) unable to read type ";

}  // namespace

void BinaryObjectStream::Read(Array<float>& values) {
    int32_t n = 0;
    uint16_t tag = 0;
    const int32_t at = TakeList(kRealList, kRealList, kRealsMessage, n, tag);
    if (at < 0) {
        return;
    }
    // Resize is given bytes: 5 reals need 20. If the block was not a real list, the array has been
    // left alone.
    values.Resize(n * static_cast<int32_t>(sizeof(float)));
    for (int32_t i = 0; i < n; ++i) {
        values[i] = RealAt(at + 14 + 4 * i);
    }
}

void BinaryObjectStream::ReadVectorArray(Array<Vector>& values) {
    int32_t n = 0;
    uint16_t tag = 0;
    const int32_t at = TakeList(kRealList, kRealList, kRealsMessage, n, tag);
    if (at < 0) {
        return;
    }
    // Vectors are stored as a flat list of reals, and a remainder is dropped: 8 reals give 2
    // vectors.
    n /= 3;
    values.Resize(n * static_cast<int32_t>(sizeof(Vector)));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t p = at + 14 + 12 * i;
        values[i] = Vector{RealAt(p), RealAt(p + 4), RealAt(p + 8)};
    }
}

void BinaryObjectStream::Read(Array<int32_t>& values) {
    int32_t n = 0;
    uint16_t tag = 0;
    const int32_t at =
        TakeList(kIntegerList, kIntegerList, "BinaryObjectStream::Read( Array<int>&) unable to read type ", n, tag);
    if (at < 0) {
        return;
    }
    values.Resize(n * static_cast<int32_t>(sizeof(int32_t)));
    for (int32_t i = 0; i < n; ++i) {
        values[i] = S32(at + 14 + 4 * i);
    }
}

void BinaryObjectStream::Read(int32_t* destination, int32_t count, int32_t stride) {
    int32_t n = 0;
    uint16_t tag = 0;
    const int32_t at =
        TakeList(kIntegerList, kWordList, "BinaryObjectStream::Read( int*, int, int) unable to read type ", n, tag);
    // Tested after TakeList, so a null destination still uses up the block.
    if (at < 0 || !destination) {
        return;
    }
    // Stops at the shorter of what the caller wants and what the block holds; entries past that
    // keep their old values. Words widen without a sign, so 0xFFFF reads as 65535.
    for (int32_t i = 0; i < count && i < n; ++i) {
        *Strided(destination, i, stride) = tag == kWordList ? U16(at + 14 + 2 * i) : S32(at + 14 + 4 * i);
    }
}

void BinaryObjectStream::ReadIntegerPairs(int32_t* integers, float* reals, int32_t count, int32_t integerStride,
                                          int32_t realStride) {
    int32_t n = 0;
    uint16_t tag = 0;
    const int32_t at = TakeList(kIntegerPairList, kIntegerPairList,
                                "BinaryObjectStream::Read( int*, int, int) unable to read type ", n, tag);
    if (at < 0 || !integers || !reals) {
        return;
    }
    // Each pair takes 8 bytes, its integer at 14 and its real at 18 from the block's start for the
    // first one.
    for (int32_t i = 0; i < count && i < n; ++i) {
        *Strided(integers, i, integerStride) = S32(at + 14 + 8 * i);
        *Strided(reals, i, realStride) = RealAt(at + 18 + 8 * i);
    }
}

void BinaryObjectStream::Read(uint16_t* destination, int32_t count, int32_t stride) {
    int32_t n = 0;
    uint16_t tag = 0;
    const int32_t at =
        TakeList(kWordList, kIntegerList, "BinaryObjectStream::Read( WORD*, int, int) unable to read type ", n, tag);
    if (at < 0 || !destination) {
        return;
    }
    // From an integer list just the low two bytes of each value are taken: 70000 is read as 4464.
    for (int32_t i = 0; i < count && i < n; ++i) {
        *Strided(destination, i, stride) = tag == kWordList ? U16(at + 14 + 2 * i) : U16(at + 14 + 4 * i);
    }
}

void BinaryObjectStream::Read(float* destination, int32_t count, int32_t stride, int32_t components) {
    int32_t n = 0;
    uint16_t tag = 0;
    const int32_t at = TakeList(kRealList, kRealList,
                                "BinaryObjectStream::Read( Real*, int, int, int) unable to read type ", n, tag);
    // Also keeps the division below from dividing by 0.
    if (at < 0 || !destination || components < 1) {
        return;
    }
    // Counts whole records: 10 reals in records of 3 give 3, and the last real is ignored. The
    // stride leads from record to record, while the components of one lie side by side.
    const int32_t records = n / components;
    for (int32_t i = 0; i < count && i < records; ++i) {
        float* record = Strided(destination, i, stride);
        for (int32_t j = 0; j < components; ++j) {
            record[j] = RealAt(at + 14 + 4 * (i * components + j));
        }
    }
}

void BinaryObjectStream::ReadStringArray(Array<String>& values) {
    // The list's own length sizes the texts, never an integer block met in
    // its place: a damaged one made millions of empty texts out of a file of
    // a few bytes.
    Block block;
    const bool list = CurrentBlock(block) && block.tag == kStringList && block.length >= 14;
    values.SetCount(list ? static_cast<int32_t>((block.length - 14) / 4) : 0);
    // Called even when there are no texts to fill: it moves past the block and logs one of the
    // wrong type.
    Read(values.Data(), values.Count(), static_cast<int32_t>(sizeof(String)));
}

void BinaryObjectStream::Read(String* destination, int32_t count, int32_t stride) {
    int32_t n = 0;
    uint16_t tag = 0;
    const int32_t at = TakeList(kStringList, kStringList,
                                "BinaryObjectStream::Read( String*, int, int) unable to read type ", n, tag);
    if (at < 0 || !destination) {
        return;
    }
    for (int32_t i = 0; i < count && i < n; ++i) {
        *Strided(destination, i, stride) = GetString(U32(at + 14 + 4 * i));
    }
}

void BinaryObjectStream::Read(BitField& bits) {
    const int32_t at = Take(kBitSet, 14, "BinaryObjectStream::Read( BitField&) unable to read type ");
    if (at < 0) {
        return;
    }
    // As many bits as the block holds bytes for.
    const int64_t room = static_cast<int64_t>(position - at - 14) * 8;
    const int32_t n = static_cast<int32_t>(room < U32(at + 10) ? room : U32(at + 10));
    bits.SetSize(n);
    bits.ClearAll();
    const int32_t bytes = static_cast<int32_t>(BitBytes(static_cast<uint32_t>(n)));
    // An empty set has no byte to copy, and no last byte to mask below.
    if (bytes == 0) {
        return;
    }
    std::memcpy(bits.Bytes(), buffer->Data() + at + 14, static_cast<size_t>(bytes));
    // Bits past the set's size in its last byte are not part of it.
    if (n % 8) {
        // For 11 bits there are 2 bytes; 11 % 8 is 3, so the mask is 7 and the upper five bits of
        // the second byte are cleared.
        bits.Bytes()[bytes - 1] &= static_cast<uint8_t>((1u << (n % 8)) - 1);
    }
}
