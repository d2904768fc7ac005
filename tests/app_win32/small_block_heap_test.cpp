// Under Wine the program's small blocks come from a heap of their own, apart
// from the process heap where the large ones go (small_block_heap.cpp):
// the program and its tests get it by linking the window library.

#include "app/win32/small_block_heap.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

bool under_wine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(SmallBlockHeap, SmallBlocksLiveApartFromLargeOnesUnderWine) {
    if (!under_wine()) GTEST_SKIP() << "Windows' own heap keeps small blocks apart";
    const auto small = std::make_unique<char[]>(48);
    const auto large = std::make_unique<char[]>(64 * 1024);
    EXPECT_FALSE(HeapValidate(GetProcessHeap(), 0, small.get()));
    EXPECT_TRUE(HeapValidate(GetProcessHeap(), 0, large.get()));
}

// The heap asks for 4 GB of address space, but Wine 8.0 reserves 64 KB less.
// A block of another heap in the space after the reservation must not count
// as a small block, or deleting it would hand it to the wrong heap.
TEST(SmallBlockHeap, ClaimsOnlyTheRangeReservedForItUnderWine) {
    if (!under_wine()) GTEST_SKIP() << "no small-block heap outside Wine";
    const auto small = std::make_unique<char[]>(48);
    ASSERT_TRUE(app::in_small_block_heap(small.get()));
    MEMORY_BASIC_INFORMATION info;
    ASSERT_NE(VirtualQuery(small.get(), &info, sizeof info), 0u);
    const auto base = reinterpret_cast<std::uintptr_t>(info.AllocationBase);
    // Memory "placed by hand" right after what was reserved, when free there.
    const std::uintptr_t asked_end = base + (std::uintptr_t(1) << 32);
    constexpr std::uintptr_t kGap = 64 * 1024;
    void* placed = nullptr;
    if (VirtualQuery(reinterpret_cast<const void*>(asked_end - kGap), &info, sizeof info) != 0 &&
        info.State == MEM_FREE) {
        placed = VirtualAlloc(reinterpret_cast<void*>(asked_end - kGap), kGap, MEM_RESERVE | MEM_COMMIT,
                              PAGE_READWRITE);
    }
    // Around where the 4 GB asked for would end, an address belongs to the
    // heap exactly when the system counts it in the heap's reservation.
    for (const std::uintptr_t at : {base, asked_end - kGap - 1, asked_end - kGap, asked_end - 1, asked_end}) {
        SCOPED_TRACE(at - base);
        const void* p = reinterpret_cast<const void*>(at);
        const bool reserved = VirtualQuery(p, &info, sizeof info) != 0 && info.State != MEM_FREE &&
                              reinterpret_cast<std::uintptr_t>(info.AllocationBase) == base;
        EXPECT_EQ(app::in_small_block_heap(p), reserved);
    }
    if (placed != nullptr) {
        EXPECT_FALSE(app::in_small_block_heap(placed));
        VirtualFree(placed, 0, MEM_RELEASE);
    }
    const auto large = std::make_unique<char[]>(64 * 1024);
    EXPECT_FALSE(app::in_small_block_heap(large.get()));
}

}  // namespace
