#include "app/win32/object_counts.hpp"

#include <cstdint>
#include <cstring>

namespace app {

namespace {

// One slot of the GDI handle table that the process environment block
// points at (64-bit layout): the object, its owner, the handle's upper
// word, its type, flags and a user pointer.
struct GdiTableEntry {
    std::uint64_t object;
    std::uint32_t owner;
    std::uint16_t unique;
    std::uint8_t type;
    std::uint8_t flags;
    std::uint64_t user_pointer;
};
static_assert(sizeof(GdiTableEntry) == 24);

constexpr std::size_t kGdiTableSlots = 0x10000;

// The process environment block, through ntdll's process query (basic
// information: exit status, then the block's address).
const unsigned char* process_block() {
    using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    if (ntdll == nullptr) return nullptr;
    const auto query =
        reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationProcess")));
    if (query == nullptr) return nullptr;
    struct {
        LONG exit_status;
        void* peb;
        ULONG_PTR rest[4];
    } info{};
    if (query(GetCurrentProcess(), 0, &info, sizeof(info), nullptr) != 0) return nullptr;
    return static_cast<const unsigned char*>(info.peb);
}

const GdiTableEntry* gdi_table() {
#ifdef _WIN64
    const unsigned char* peb = process_block();
    if (peb == nullptr) return nullptr;
    const GdiTableEntry* table = nullptr;
    std::memcpy(&table, peb + 0xF8, sizeof(table));  // GdiSharedHandleTable
    return table;
#else
    return nullptr;
#endif
}

long probe_gdi_objects() {
    const GdiTableEntry* table = gdi_table();
    if (table == nullptr) return -1;
    long n = 0;
    for (std::size_t i = 1; i < kGdiTableSlots; ++i) {
        const GdiTableEntry& e = table[i];
        if (e.type == 0) continue;
        // Only a live object of this process answers to its full handle.
        const auto handle = reinterpret_cast<HGDIOBJ>(
            static_cast<std::uintptr_t>(i | (static_cast<std::uint32_t>(e.unique) << 16)));
        if (GetObjectType(handle) != 0) ++n;
    }
    return n;
}

using FrameInfo = HCURSOR(WINAPI*)(HCURSOR, DWORD, DWORD, DWORD*, DWORD*);

long probe_user_objects() {
    // User handles are even values from 0x20; the system takes a handle's
    // low word alone as naming the object.
    FrameInfo frame_info = nullptr;
    if (HMODULE user = GetModuleHandleA("user32.dll"))
        frame_info = reinterpret_cast<FrameInfo>(
            reinterpret_cast<void*>(GetProcAddress(user, "GetCursorFrameInfo")));
    const DWORD self = GetCurrentProcessId();
    long n = 0;
    for (std::uintptr_t value = 0x20; value < 0x10000; value += 2) {
        const auto handle = reinterpret_cast<HWND>(value);
        if (IsWindow(handle)) {
            DWORD owner = 0;
            GetWindowThreadProcessId(handle, &owner);
            if (owner == self) ++n;
            continue;
        }
        if (IsMenu(reinterpret_cast<HMENU>(value))) {
            ++n;
            continue;
        }
        DWORD rate = 0, steps = 0;
        if (frame_info != nullptr && frame_info(reinterpret_cast<HCURSOR>(value), 0, 0, &rate, &steps) != nullptr)
            ++n;
    }
    return n;
}

}  // namespace

long gdi_object_count() {
    const DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (n > 0) return static_cast<long>(n);
    return probe_gdi_objects();
}

long user_object_count() {
    const DWORD n = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    if (n > 0) return static_cast<long>(n);
    return probe_user_objects();
}

}  // namespace app
