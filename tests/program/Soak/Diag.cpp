/*
 * Replaces the global new and delete so that a hash table holds the blocks in use, with the return
 * address of the code that asked for them. DiagSnapshot counts the blocks per address, and
 * DiagDiff, which needs that snapshot first, prints the counts that have changed since.
 */
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <new>
#include <utility>

namespace {
constexpr size_t kSlots = 1u << 22;
struct Slot { void* p; void* caller; };
Slot* table = nullptr;
// While set, new and delete leave the table alone, so the maps built for counting stay out of the
// counts.
bool busy = false;
size_t Hash(void* p) { return (reinterpret_cast<uintptr_t>(p) >> 4) * 2654435761u & (kSlots - 1); }
void Put(void* p, void* caller) {
    // calloc does not pass through operator new, so Put is not entered again.
    if (!table) { table = static_cast<Slot*>(calloc(kSlots, sizeof(Slot))); }
    size_t h = Hash(p);
    while (table[h].p && table[h].p != reinterpret_cast<void*>(1)) h = (h + 1) & (kSlots - 1);
    table[h].p = p; table[h].caller = caller;
}
void Take(void* p) {
    if (!table || !p) return;
    size_t h = Hash(p);
    // The mark 1 keeps the probe chain whole: a null here would hide blocks stored further along.
    // Put may reuse the slot.
    while (table[h].p) { if (table[h].p == p) { table[h].p = reinterpret_cast<void*>(1); return; } h = (h + 1) & (kSlots - 1); }
}
std::map<void*, long>* snapshot = nullptr;
}

void* operator new(size_t n) {
    void* p = malloc(n ? n : 1);
    if (!busy) Put(p, __builtin_return_address(0));
    return p;
}
void operator delete(void* p) noexcept { if (!busy) Take(p); free(p); }
void operator delete(void* p, size_t) noexcept { if (!busy) Take(p); free(p); }
void* operator new[](size_t n) { void* p = malloc(n ? n : 1); if (!busy) Put(p, __builtin_return_address(0)); return p; }
void operator delete[](void* p) noexcept { if (!busy) Take(p); free(p); }
void operator delete[](void* p, size_t) noexcept { if (!busy) Take(p); free(p); }

std::map<void*, long>* Count() {
    busy = true;
    auto* m = new std::map<void*, long>();
    for (size_t i = 0; i < kSlots; ++i) if (table[i].p && table[i].p != reinterpret_cast<void*>(1)) ++(*m)[table[i].caller];
    busy = false;
    return m;
}

void DiagSnapshot() { snapshot = Count(); }
void DiagDiff(const char* label) {
    auto* now = Count();
    busy = true;
    std::printf("diag %s\n", label);
    for (auto& [c, n] : *now) { long before = snapshot->count(c) ? (*snapshot)[c] : 0; if (n != before) std::printf("diag %p %+ld\n", c, n - before); }
    // Addresses with no blocks left: 12 before prints -12.
    for (auto& [c, n] : *snapshot) if (!now->count(c)) std::printf("diag %p %+ld\n", c, -n);
    busy = false;
}
