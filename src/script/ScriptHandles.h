#pragma once

#include <cstdint>

class ByteBuffer;
class Object;
class PropertyInfo;
class VirtualMachine;

// What a script handle names.
namespace HandleKind {
constexpr uint8_t kObject = 1;
constexpr uint8_t kBuffer = 2;  // a String or an array
constexpr uint8_t kDescription = 3;
constexpr uint8_t kNative = 4;
}  // namespace HandleKind

// A native command: finds its arguments on the machine's stack and pushes
// its result there. Answers 0 when done, -1 on failure, or (blocking
// commands only) the handle of the object that will reply.
using ScriptNativeHandler = int32_t (*)(VirtualMachine* machine);

// Scripts keep 32-bit words, so every engine thing a script value names
// travels as a handle into one process-wide table. 0 is null. A handle
// carries its slot's generation, so once the thing is gone (objects and
// buffers leave the table when destroyed) the handle reads null for good and
// never names a later thing. The table holds no references: a value that
// owns one holds the thing's own count.
namespace ScriptHandles {

// The handle of the thing, made on first use; 0 for null.
uint32_t Of(const void* thing, uint8_t kind);
inline uint32_t OfObject(const Object* object) { return Of(object, HandleKind::kObject); }
inline uint32_t OfBuffer(const ByteBuffer* buffer) { return Of(buffer, HandleKind::kBuffer); }
inline uint32_t OfDescription(const PropertyInfo* info) { return Of(info, HandleKind::kDescription); }
inline uint32_t OfNative(ScriptNativeHandler function) {
    return Of(reinterpret_cast<const void*>(function), HandleKind::kNative);
}
// The handle the thing has already, or 0.
uint32_t Find(const void* thing);

// The table itself, read inline by the lookups every script instruction on
// a reference makes. Low bits of a handle: the slot; high bits: its
// generation, from 1.
namespace Table {
constexpr int kSlotBits = 22;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
struct Entry {
    const void* thing;
    uint32_t generation;
    uint32_t kind;  // 0 while free
    uint32_t nextFree;
};
// Slot 0 is never used: its handle would read as null.
extern Entry* entries;
extern uint32_t entryCount;

// The entry of a live handle, or null.
inline const Entry* Live(uint32_t handle) {
    const uint32_t slot = handle & kSlotMask;
    if (slot == 0 || slot >= entryCount) {
        return nullptr;
    }
    const Entry& e = entries[slot];
    return e.kind && e.generation == handle >> kSlotBits ? &e : nullptr;
}
}  // namespace Table

// The thing a live handle of that kind names; null for 0, for a handle whose
// thing is gone and for one of another kind.
inline void* Get(uint32_t handle, uint8_t kind) {
    const Table::Entry* e = Table::Live(handle);
    return e && e->kind == kind ? const_cast<void*>(e->thing) : nullptr;
}
// The kind of a live handle, 0 for none.
inline uint8_t KindOf(uint32_t handle) {
    const Table::Entry* e = Table::Live(handle);
    return e ? static_cast<uint8_t>(e->kind) : 0;
}
inline Object* GetObject(uint32_t handle) { return static_cast<Object*>(Get(handle, HandleKind::kObject)); }
inline ByteBuffer* GetBuffer(uint32_t handle) { return static_cast<ByteBuffer*>(Get(handle, HandleKind::kBuffer)); }
inline PropertyInfo* GetDescription(uint32_t handle) {
    return static_cast<PropertyInfo*>(Get(handle, HandleKind::kDescription));
}
ScriptNativeHandler GetNative(uint32_t handle);

// Adds or drops the reference of whatever a live object or buffer handle
// names; nothing for other handles.
void AddRef(uint32_t handle);
void Release(uint32_t handle);

// Takes the thing out of the table (destruction does this by itself).
void Forget(const void* thing);
// Things in the table, for tests and reports.
int32_t Count();

}  // namespace ScriptHandles
