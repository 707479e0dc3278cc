#include "Utility/BlockPool.h"

#include "Utility/LowMemoryHandler.h"

#include <cstdlib>
#include <cstring>

namespace {

void* DefaultAlloc(size_t bytes)
{
    return std::aligned_alloc(16, (bytes + 15) & ~size_t(15));
}

void DefaultFree(void* block)
{
    std::free(block);
}

BlockPool::SystemAlloc g_alloc = DefaultAlloc;
BlockPool::SystemFree g_free = DefaultFree;

// Every size is a multiple of 16; a request of nothing still takes one unit, so that two
// allocations never share an address.
uint64_t RoundUp(uint64_t size)
{
    return size == 0 ? 16 : (size + 15) & ~uint64_t(15);
}

} // namespace

void BlockPool::SetSystemAllocator(SystemAlloc alloc, SystemFree free)
{
    g_alloc = alloc ? alloc : DefaultAlloc;
    g_free = free ? free : DefaultFree;
}

BlockPool::BlockPool(const char16_t* name, uint64_t flags, uint64_t puddleSize, uint64_t threshold, uint32_t tag)
    : m_name(name ? name : u"<<unnamed>>"), m_tag(tag), m_puddleSize(RoundUp(puddleSize)),
      m_threshold(threshold < puddleSize ? threshold : puddleSize), m_flags(flags)
{
    m_head.next = &m_tail;
    m_tail.previous = &m_head;
}

BlockPool::~BlockPool()
{
    while (IsReal(First()))
        ReleasePuddle(First());
    m_freeHeaders = nullptr;
    while (m_headerBlocks) {
        HeaderBlock* next = m_headerBlocks->next;
        g_free(m_headerBlocks);
        m_headerBlocks = next;
    }
}

void BlockPool::Unlink(Puddle* p)
{
    p->previous->next = p->next;
    p->next->previous = p->previous;
    p->next = p->previous = nullptr;
}

void BlockPool::InsertAfter(Puddle* where, Puddle* p)
{
    p->previous = where;
    p->next = where->next;
    where->next->previous = p;
    where->next = p;
}

void BlockPool::MoveTowardsFront(Puddle* p)
{
    Puddle* before = p->previous;
    if (before == &m_head)
        return;
    Unlink(p);
    InsertAfter(before->previous, p);
}

BlockPool::Puddle* BlockPool::NewPuddle(uint64_t bytes)
{
    if (!m_freeHeaders) {
        auto* block = static_cast<HeaderBlock*>(g_alloc(sizeof(HeaderBlock)));
        if (!block)
            return nullptr;
        block->next = m_headerBlocks;
        block->count = 21;
        m_headerBlocks = block;
        for (int i = 20; i >= 0; --i) {
            block->headers[i].next = m_freeHeaders;
            m_freeHeaders = &block->headers[i];
        }
    }
    Puddle* p = m_freeHeaders;
    char* memory = static_cast<char*>(g_alloc(static_cast<size_t>(bytes)));
    if (!memory)
        return nullptr;   // the header stays on the free list
    m_freeHeaders = p->next;
    p->next = p->previous = nullptr;
    p->lower = memory;
    p->upper = memory + bytes;
    p->freeBytes = bytes;
    p->firstFree = reinterpret_cast<Chunk*>(memory);
    p->firstFree->next = nullptr;
    p->firstFree->size = bytes;
    return p;
}

void BlockPool::ReleasePuddle(Puddle* p)
{
    if (p->next)
        Unlink(p);
    g_free(p->lower);
    p->lower = p->upper = nullptr;
    p->firstFree = nullptr;
    p->next = m_freeHeaders;
    m_freeHeaders = p;
}

void* BlockPool::TakeChunk(Puddle* p, uint64_t need)
{
    Chunk** link = &p->firstFree;
    for (Chunk* c = p->firstFree; c; link = &c->next, c = c->next) {
        if (c->size < need)
            continue;
        p->freeBytes -= need;
        if (c->size > need) {
            auto* rest = reinterpret_cast<Chunk*>(reinterpret_cast<char*>(c) + need);
            rest->next = c->next;
            rest->size = c->size - need;
            *link = rest;
        } else {
            *link = c->next;
        }
        return c;
    }
    return nullptr;
}

void* BlockPool::Allocate(uint64_t size)
{
    const uint64_t need = RoundUp(size);
    if (size <= m_threshold) {
        for (Puddle* p = First(); IsReal(p); p = p->next) {
            if (p->freeBytes < need)
                continue;
            if (void* block = TakeChunk(p, need)) {
                MoveTowardsFront(p);
                return block;
            }
        }
    }
    Puddle* p = NewPuddle(size > m_threshold ? need : m_puddleSize);
    if (!p) {
        NoteLowMemory();
        return nullptr;
    }
    void* block = TakeChunk(p, need);
    if (p->freeBytes > 0) {
        InsertAfter(&m_head, p);
    } else {
        // Full puddles gather in front of the trailing empty ones.
        Puddle* where = Last();
        while (where != &m_head && IsEmpty(where))
            where = where->previous;
        InsertAfter(where, p);
    }
    return block;
}

int BlockPool::Free(void* address, uint64_t size)
{
    if (!address)
        return 0;
    char* at = static_cast<char*>(address);
    Puddle* p = First();
    while (IsReal(p) && !(at >= p->lower && at < p->upper))
        p = p->next;
    if (!IsReal(p))
        return 0;
    const uint64_t need = RoundUp(size);
    p->freeBytes += need;

    Chunk* before = nullptr;
    Chunk* after = p->firstFree;
    while (after && reinterpret_cast<char*>(after) < at) {
        before = after;
        after = after->next;
    }
    Chunk* current;
    if (before && reinterpret_cast<char*>(before) + before->size == at) {
        before->size += need;
        current = before;
    } else {
        current = reinterpret_cast<Chunk*>(at);
        current->size = need;
        current->next = after;
        if (before)
            before->next = current;
        else
            p->firstFree = current;
    }
    if (after && reinterpret_cast<char*>(current) + current->size == reinterpret_cast<char*>(after)) {
        current->size += after->size;
        current->next = after->next;
    }

    if (IsEmpty(p)) {
        Unlink(p);
        if (m_flags & keepOneEmptyPuddle) {
            Puddle* last = Last();
            if (last != &m_head && IsEmpty(last))
                ReleasePuddle(p);
            else
                InsertAfter(Last(), p);
        } else {
            ReleasePuddle(p);
        }
    } else {
        MoveTowardsFront(p);
    }
    return 1;
}

void* BlockPool::AllocateSized(uint64_t size)
{
    auto* block = static_cast<uint64_t*>(Allocate(size + 8));
    if (!block)
        return nullptr;
    *block = size;
    return block + 1;
}

void BlockPool::FreeSized(void* address)
{
    if (!address)
        return;
    uint64_t* block = static_cast<uint64_t*>(address) - 1;
    Free(block, *block + 8);
}

std::vector<BlockPool::PuddleInfo> BlockPool::GetPuddles() const
{
    std::vector<PuddleInfo> out;
    for (Puddle* p = First(); IsReal(p); p = p->next) {
        size_t chunks = 0;
        for (Chunk* c = p->firstFree; c; c = c->next)
            ++chunks;
        out.push_back({static_cast<uint64_t>(p->upper - p->lower), p->freeBytes, chunks});
    }
    return out;
}

size_t BlockPool::GetHeaderBlockCount() const
{
    size_t n = 0;
    for (HeaderBlock* b = m_headerBlocks; b; b = b->next)
        ++n;
    return n;
}
