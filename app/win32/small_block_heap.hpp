#pragma once

namespace app {

// True when `p` lies in the range reserved for the heap that the program's
// small blocks come from under Wine; always false elsewhere, where every
// block comes from the process heap.
bool in_small_block_heap(const void* p);

}  // namespace app
