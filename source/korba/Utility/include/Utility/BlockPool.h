// A first-fit allocator for the document model's many small, short-lived blocks. Memory comes
// from the system in large puddles with per-puddle free lists (ascending addresses, adjacent
// chunks merged); busy puddles drift to the front of the list one step per use, and an
// emptied puddle goes back to the system at once (flags bit 0 keeps one cached). Requests
// and freed sizes are rounded up to 16 bytes. UI thread only; no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class BlockPool {
public:
    enum : uint64_t { keepOneEmptyPuddle = 0x1 };

    BlockPool(const char16_t* name, uint64_t flags, uint64_t puddleSize, uint64_t threshold, uint32_t tag);
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // Null when the system refuses the memory.
    void* Allocate(uint64_t size);
    // 1 when the address lay in one of the pool's puddles and was returned, else 0. The size
    // must be the one allocated.
    int Free(void* address, uint64_t size);
    // The size travels in 8 bytes in front of the block.
    void* AllocateSized(uint64_t size);
    void FreeSized(void* address);

    const char16_t* GetName() const { return m_name; }
    uint32_t GetTag() const { return m_tag; }
    uint64_t GetThreshold() const { return m_threshold; }

    // Diagnostics: each puddle of the list, front to back.
    struct PuddleInfo {
        uint64_t size;
        uint64_t freeBytes;
        size_t chunks;
    };
    std::vector<PuddleInfo> GetPuddles() const;
    size_t GetHeaderBlockCount() const;

    // The system allocator (16-byte aligned blocks); replaceable so that refusals can be
    // tried out. Null restores the default.
    using SystemAlloc = void* (*)(size_t bytes);
    using SystemFree = void (*)(void* block);
    static void SetSystemAllocator(SystemAlloc alloc, SystemFree free);

private:
    struct Chunk {
        Chunk* next;
        uint64_t size;
    };
    struct Puddle {
        Puddle* next;
        Puddle* previous;
        Chunk* firstFree;
        char* lower;
        char* upper;
        uint64_t freeBytes;
    };
    struct HeaderBlock {
        HeaderBlock* next;
        uint64_t count;
        Puddle headers[21];
    };
    static_assert(sizeof(HeaderBlock) == 1024, "21 headers fill a 1024-byte block");

    bool IsReal(const Puddle* p) const { return p && p->next != nullptr; }
    Puddle* First() const { return m_head.next; }
    Puddle* Last() const { return m_tail.previous; }
    bool IsEmpty(const Puddle* p) const { return p->freeBytes == static_cast<uint64_t>(p->upper - p->lower); }
    void Unlink(Puddle* p);
    void InsertAfter(Puddle* where, Puddle* p);
    void MoveTowardsFront(Puddle* p);
    Puddle* NewPuddle(uint64_t bytes);
    void ReleasePuddle(Puddle* p);
    static void* TakeChunk(Puddle* p, uint64_t need);

    const char16_t* m_name;
    uint32_t m_tag;
    uint64_t m_puddleSize;
    uint64_t m_threshold;
    uint64_t m_flags;
    Puddle m_head{};
    Puddle m_tail{};
    Puddle* m_freeHeaders = nullptr;
    HeaderBlock* m_headerBlocks = nullptr;
};
