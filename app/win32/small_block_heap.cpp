// The program's operator new and delete. Under Wine, blocks under 1 KB come
// from a heap of their own. Wine's heap (8.0 has no low-fragmentation heap)
// coalesces freed blocks and carves small requests out of the large free
// blocks that the search leaves between iterations; the few small records
// every iteration keeps (its history entry, the window's record) then sit
// scattered through memory that the next iteration's large blocks can no
// longer use, and the heap grew by 7 to 15 KB per iteration of an unlimited
// run for well under 1 KB kept. Small blocks kept apart only fill holes
// left by other small blocks. Windows' own heap keeps small blocks apart
// already, so there everything goes to the process heap as before.

#include "app/win32/small_block_heap.hpp"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <new>

namespace {

constexpr std::size_t kSmallBlock = 1024;
// Address space asked for the small blocks, committed as they come; one
// reserved range tells at once which heap a block came from.
constexpr SIZE_T kSmallReserve = SIZE_T(1) << 32;

struct SmallHeap {
    HANDLE heap = nullptr;
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

bool under_wine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The range reserved with the region at `inside`, as the system made it:
// Wine 8.0 reserves 64 KB less than a heap of 4 GB asks for, and a block of
// the process heap may sit right after it.
bool reserved_range(const void* inside, std::uintptr_t& begin, std::uintptr_t& end) {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(inside, &info, sizeof info) == 0 || info.State == MEM_FREE) return false;
    void* const base = info.AllocationBase;
    std::uintptr_t at = reinterpret_cast<std::uintptr_t>(base);
    begin = at;
    // Committed and reserved stretches of one reservation share its base.
    while (VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) != 0 &&
           info.State != MEM_FREE && info.AllocationBase == base) {
        at = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
    }
    end = at;
    return end > begin;
}

SmallHeap make_small_heap() {
    SmallHeap s;
    if (!under_wine()) return s;
    s.heap = HeapCreate(0, SIZE_T(1) << 20, kSmallReserve);
    // A heap of fixed size is one reserved range that starts at its handle.
    if (s.heap != nullptr && !reserved_range(s.heap, s.begin, s.end)) {
        // Without its range no block could be told apart: keep to one heap.
        HeapDestroy(s.heap);
        s = SmallHeap{};
    }
    return s;
}

const SmallHeap& small_heap() {
    static const SmallHeap heap = make_small_heap();
    return heap;
}

void* take(std::size_t size) {
    if (size == 0) size = 1;
    const SmallHeap& s = small_heap();
    if (size < kSmallBlock && s.heap != nullptr) {
        if (void* p = HeapAlloc(s.heap, 0, size)) return p;
    }
    return HeapAlloc(GetProcessHeap(), 0, size);
}

void give(void* p) {
    if (p == nullptr) return;
    HeapFree(app::in_small_block_heap(p) ? small_heap().heap : GetProcessHeap(), 0, p);
}

void* take_or_throw(std::size_t size) {
    if (void* p = take(size)) return p;
    throw std::bad_alloc();
}

}  // namespace

bool app::in_small_block_heap(const void* p) {
    const SmallHeap& s = small_heap();
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    return at >= s.begin && at < s.end;
}

void* operator new(std::size_t size) { return take_or_throw(size); }
void* operator new[](std::size_t size) { return take_or_throw(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return take(size); }
void operator delete(void* p) noexcept { give(p); }
void operator delete[](void* p) noexcept { give(p); }
void operator delete(void* p, std::size_t) noexcept { give(p); }
void operator delete[](void* p, std::size_t) noexcept { give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { give(p); }
