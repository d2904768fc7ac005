// Under Wine the program's small blocks come from a heap of their own, apart
// from the process heap where the large ones go (small_block_heap.cpp):
// the program and its tests get it by linking the window library.

#include <windows.h>

#include <gtest/gtest.h>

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

}  // namespace
