#include "Utility/BlockPool.h"
#include "Utility/LowMemoryHandler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>

namespace {

using Puddles = std::vector<BlockPool::PuddleInfo>;

TEST(BlockPool, RequestsAreRoundedAndLargeOnesGetTheirOwnPuddle)
{
    BlockPool pool(u"_Utility_TagItem", 0x10000, 0x10000, 0xC000, 3);
    EXPECT_EQ(pool.GetTag(), 3u);
    void* small = pool.Allocate(1);
    ASSERT_NE(small, nullptr);
    ASSERT_EQ(pool.GetPuddles().size(), 1u);
    EXPECT_EQ(pool.GetPuddles()[0].freeBytes, 0x10000u - 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 16, 0u);

    void* large = pool.Allocate(0xC001);
    ASSERT_NE(large, nullptr);
    Puddles puddles = pool.GetPuddles();
    ASSERT_EQ(puddles.size(), 2u);
    EXPECT_EQ(puddles[0].size, 0x10000u);   // the partly used one stays in front
    EXPECT_EQ(puddles[1].size, 0xC010u);
    EXPECT_EQ(puddles[1].freeBytes, 0u);
    EXPECT_EQ(pool.Free(large, 0xC001), 1);
    EXPECT_EQ(pool.GetPuddles().size(), 1u);   // released at once

    int local = 0;
    EXPECT_EQ(pool.Free(&local, 16), 0);
    EXPECT_EQ(pool.Free(nullptr, 16), 0);
    EXPECT_EQ(pool.Free(small, 1), 1);
    EXPECT_TRUE(pool.GetPuddles().empty());
    BlockPool unnamed(nullptr, 0, 256, 1000, 0);
    EXPECT_EQ(std::u16string(unnamed.GetName()), u"<<unnamed>>");
    EXPECT_EQ(unnamed.GetThreshold(), 256u);
}

TEST(BlockPool, NeighbouringFreesMergeInEitherOrder)
{
    for (int order = 0; order < 6; ++order) {
        SCOPED_TRACE(order);
        BlockPool pool(u"merge", 0, 4096, 2048, 0);
        void* keep = pool.Allocate(16);
        void* blocks[3] = {pool.Allocate(32), pool.Allocate(48), pool.Allocate(16)};
        void* tail = pool.Allocate(16);
        const uint64_t sizes[3] = {32, 48, 16};
        static const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        for (int i : orders[order])
            EXPECT_EQ(pool.Free(blocks[i], sizes[i]), 1);
        // One chunk for the three neighbours, one for the end of the puddle.
        ASSERT_EQ(pool.GetPuddles().size(), 1u);
        EXPECT_EQ(pool.GetPuddles()[0].chunks, 2u);
        void* again = pool.Allocate(96);
        EXPECT_EQ(again, blocks[0]);   // first fit reuses the merged hole
        pool.Free(again, 96);
        pool.Free(keep, 16);
        pool.Free(tail, 16);
        EXPECT_TRUE(pool.GetPuddles().empty());
    }
}

TEST(BlockPool, HeadersComeTwentyOneToABlock)
{
    BlockPool pool(u"headers", 0, 64, 32, 0);
    std::vector<void*> blocks;
    for (int i = 0; i < 21; ++i)
        blocks.push_back(pool.Allocate(64));   // above the threshold: one puddle each
    EXPECT_EQ(pool.GetHeaderBlockCount(), 1u);
    blocks.push_back(pool.Allocate(64));
    EXPECT_EQ(pool.GetPuddles().size(), 22u);
    EXPECT_EQ(pool.GetHeaderBlockCount(), 2u);
    for (void* b : blocks)
        EXPECT_EQ(pool.Free(b, 64), 1);
    EXPECT_TRUE(pool.GetPuddles().empty());
    EXPECT_EQ(pool.GetHeaderBlockCount(), 2u);   // headers are kept until the pool goes
}

TEST(BlockPool, OneEmptyPuddleIsCachedWithFlagBitZero)
{
    BlockPool pool(u"cached", BlockPool::keepOneEmptyPuddle, 256, 128, 0);
    void* a = pool.Allocate(128);
    void* b = pool.Allocate(128);   // fills the first puddle
    void* c = pool.Allocate(128);   // a second puddle
    ASSERT_EQ(pool.GetPuddles().size(), 2u);
    pool.Free(a, 128);
    pool.Free(b, 128);
    Puddles puddles = pool.GetPuddles();
    ASSERT_EQ(puddles.size(), 2u);
    EXPECT_EQ(puddles.back().freeBytes, 256u);   // cached at the end
    pool.Free(c, 128);
    puddles = pool.GetPuddles();
    ASSERT_EQ(puddles.size(), 1u);   // the second emptied puddle is released
    EXPECT_EQ(puddles[0].freeBytes, 256u);
    // The cached puddle serves the next request.
    void* d = pool.Allocate(16);
    EXPECT_EQ(pool.GetPuddles().size(), 1u);
    pool.Free(d, 16);
}

TEST(BlockPool, SizedBlocksAndZeroRequests)
{
    BlockPool pool(u"sized", 0, 4096, 2048, 0);
    auto* p = static_cast<char*>(pool.AllocateSized(100));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, 100);
    pool.FreeSized(p);
    pool.FreeSized(nullptr);
    EXPECT_TRUE(pool.GetPuddles().empty());
    void* z1 = pool.Allocate(0);
    void* z2 = pool.Allocate(0);
    EXPECT_NE(z1, z2);
    pool.Free(z1, 0);
    pool.Free(z2, 0);
    EXPECT_TRUE(pool.GetPuddles().empty());
}

TEST(BlockPool, ManyRandomBlocksStayDisjointAndIntact)
{
    BlockPool pool(u"random", 0, 4096, 2048, 0);
    struct Block {
        unsigned char* p;
        uint64_t size;
        unsigned char fill;
    };
    std::vector<Block> live;
    std::srand(7);
    for (int step = 0; step < 4000; ++step) {
        if (!live.empty() && std::rand() % 3 == 0) {
            const size_t i = static_cast<size_t>(std::rand()) % live.size();
            for (uint64_t k = 0; k < live[i].size; ++k)
                ASSERT_EQ(live[i].p[k], live[i].fill);
            ASSERT_EQ(pool.Free(live[i].p, live[i].size), 1);
            live.erase(live.begin() + static_cast<long>(i));
        } else {
            const uint64_t size = 1 + static_cast<uint64_t>(std::rand()) % 3000;
            auto* p = static_cast<unsigned char*>(pool.Allocate(size));
            ASSERT_NE(p, nullptr);
            const auto fill = static_cast<unsigned char>(step);
            std::memset(p, fill, size);
            live.push_back({p, size, fill});
        }
    }
    for (const Block& b : live)
        pool.Free(b.p, b.size);
    EXPECT_TRUE(pool.GetPuddles().empty());
}

struct RecordingServices : LowMemoryServices {
    int shown = 0;
    bool plenty = true;
    int ShowOptionalWarning(UINT nameId, UINT messageId, UINT templateId) override
    {
        EXPECT_EQ(nameId, 2104u);
        EXPECT_EQ(messageId, 15809u);
        EXPECT_EQ(templateId, 20504u);
        ++shown;
        // Idle time arriving while the dialog is up does not show it twice.
        EXPECT_EQ(GetLowMemoryHandler().Idler(), 1);
        return 1;
    }
    bool HasMemoryForBytes(uint64_t) override { return plenty; }
};

TEST(BlockPool, RefusedMemoryRaisesTheLowMemoryWarning)
{
    RecordingServices services;
    SetLowMemoryServices(&services);
    LowMemoryHandler& handler = GetLowMemoryHandler();
    handler.priority = LowMemoryHandler::kDisabled;
    EXPECT_FALSE(handler.CheckMemory());
    EXPECT_EQ(handler.priority, LowMemoryHandler::kDisabled);

    BlockPool pool(u"refused", 0, 4096, 2048, 0);
    void* kept = pool.Allocate(16);
    BlockPool::SetSystemAllocator([](size_t) -> void* { return nullptr; }, nullptr);
    void* big = pool.Allocate(100000);
    BlockPool::SetSystemAllocator(nullptr, nullptr);
    EXPECT_EQ(big, nullptr);
    EXPECT_EQ(pool.GetPuddles().size(), 1u);   // the pool stays as it was
    EXPECT_NE(handler.priority, LowMemoryHandler::kDisabled);
    EXPECT_EQ(handler.Idler(), 0);
    EXPECT_EQ(services.shown, 1);
    EXPECT_EQ(handler.priority, LowMemoryHandler::kDisabled);

    services.plenty = false;
    EXPECT_TRUE(handler.CheckMemory());
    handler.priority = LowMemoryHandler::kDisabled;
    pool.Free(kept, 16);
    SetLowMemoryServices(nullptr);
}

} // namespace
