// The host's memory for SQLite: blocks of every size, given back and taken
// again, resized with their content.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "HostSqliteMemory.h"

namespace {

bool Aligned(void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

TEST(SqliteMemory, BlocksOfEverySizeHoldWhatIsWrittenIntoThem) {
    // Small classes, a page of the page cache, the largest class, the heap.
    const int sizes[] = {1, 15, 16, 17, 100, 4360, 8192, 8193, 100000};
    std::vector<void*> blocks;
    for (int size : sizes) {
        void* b = host::SqliteMemoryAllocate(size);
        ASSERT_NE(b, nullptr) << size;
        EXPECT_TRUE(Aligned(b)) << size;
        EXPECT_GE(host::SqliteMemorySize(b), size);
        std::memset(b, size & 0xFF, static_cast<size_t>(size));
        blocks.push_back(b);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto* bytes = static_cast<unsigned char*>(blocks[i]);
        for (int k = 0; k < sizes[i]; ++k) ASSERT_EQ(bytes[k], sizes[i] & 0xFF) << sizes[i];
    }
    for (void* b : blocks) host::SqliteMemoryFree(b);
    EXPECT_EQ(host::SqliteMemoryAllocate(0), nullptr);
    EXPECT_EQ(host::SqliteMemoryAllocate(-5), nullptr);
    host::SqliteMemoryFree(nullptr);
}

TEST(SqliteMemory, ABlockGivenBackServesTheNextRequestOfItsClass) {
    void* a = host::SqliteMemoryAllocate(200);
    host::SqliteMemoryFree(a);
    void* b = host::SqliteMemoryAllocate(193);  // the same 16-byte class
    EXPECT_EQ(b, a);
    void* c = host::SqliteMemoryAllocate(200);  // the list is empty again: a new block
    EXPECT_NE(c, b);
    host::SqliteMemoryFree(b);
    host::SqliteMemoryFree(c);
}

TEST(SqliteMemory, AResizedBlockKeepsItsContent) {
    struct Step {
        int to;
        bool stays;  // the block keeps its place
    } steps[] = {
        {100, true},     // the same class
        {5000, false},   // a bigger class
        {4995, true},    // smaller, within the class
        {20000, false},  // from the heap
        {19000, true},   // a heap block that shrinks stays
        {64, false},     // back to a small class
    };
    char* block = static_cast<char*>(host::SqliteMemoryResize(nullptr, 100));
    ASSERT_NE(block, nullptr);
    int filled = 100;
    for (int k = 0; k < filled; ++k) block[k] = static_cast<char>(k * 7);
    for (const Step& s : steps) {
        char* moved = static_cast<char*>(host::SqliteMemoryResize(block, s.to));
        ASSERT_NE(moved, nullptr) << s.to;
        EXPECT_EQ(moved == block, s.stays) << s.to;
        EXPECT_GE(host::SqliteMemorySize(moved), s.to);
        const int kept = std::min(filled, s.to);
        for (int k = 0; k < kept; ++k) ASSERT_EQ(moved[k], static_cast<char>(k * 7)) << s.to;
        for (int k = kept; k < s.to; ++k) moved[k] = static_cast<char>(k * 7);
        filled = s.to;
        block = moved;
    }
    EXPECT_EQ(host::SqliteMemoryResize(block, 0), nullptr);  // given back
}

}  // namespace
