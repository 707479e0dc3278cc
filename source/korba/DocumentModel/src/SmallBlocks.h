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

// While a batch is open (batches nest), freed blocks are held back and given
// to the heap when the outermost batch ends, so that they are handed out again
// in the order they were freed, not the reverse. A tree's destruction frees
// its lists in tree order; the next parse of a like tree then finds them in
// the order it builds, and walks over its lists go forward through memory.
void BeginFreeBatch();
void EndFreeBatch();
struct FreeBatch {
    FreeBatch() { BeginFreeBatch(); }
    ~FreeBatch() { EndFreeBatch(); }
    FreeBatch(const FreeBatch&) = delete;
    FreeBatch& operator=(const FreeBatch&) = delete;
};

// Chunks of kChunkBytes for the heaps of runs and of their lists. A document's
// tree spreads over many megabytes that every walk visits in tree order, so
// the chunks are carved from large aligned regions for which the system is
// asked to use huge pages: a walk then does not also miss the address-
// translation cache at nearly every run. A freed chunk is kept for the next
// request. Null when memory runs out.
constexpr size_t kChunkBytes = 64 * 1024;
void* AllocChunk();
void FreeChunk(void* chunk);

} // namespace dmheap
