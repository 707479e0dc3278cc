#pragma once
// The small-block heap of the attribute lists: blocks of 64-bit words for the
// entry arrays of RunAttrs and the keyed word lists of RunAuxAttrs. Parsing a
// page makes and drops hundreds of thousands of these few-word buffers, so
// blocks up to a few dozen words are kept on free lists by size, carved from
// larger chunks that are kept for the life of the process; larger blocks come
// from the C heap. User-interface thread only, as the lists are.

#include <cstddef>
#include <cstdint>

namespace dmheap {

// A block of `words` words (unset), or null when memory runs out.
uint64_t* AllocWords(size_t words);
// Gives back a block from AllocWords; null does nothing.
void FreeWords(uint64_t* block);

} // namespace dmheap
