/*
 * Gives SQLite its memory through sqlite3_mem_methods: requests up to 8192 bytes are rounded up to
 * a multiple of 16 and served from per-size free lists, which are refilled from 256 KiB chunks
 * that are never returned, and larger requests go to malloc. A 16-byte header before every block
 * holds its size, and that size alone tells Free, Size and Resize which kind of block it is. One
 * process-wide Memory, under one mutex, serves all connections.
 */
#include "HostSqliteMemory.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace host {

namespace {

constexpr size_t kHeader = 16;  // the block's size class (or its size), keeping the block 16-byte aligned
constexpr size_t kGranule = 16;
constexpr size_t kLargest = 8192;  // bigger blocks come from the heap
// Class n holds blocks of n * 16 bytes, so 8192 is class 512 and the table needs 513 entries.
constexpr size_t kClasses = kLargest / kGranule + 1;
constexpr size_t kChunk = 256 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

class Memory {
public:
    void* Allocate(size_t bytes) {
        // Rounds up: 1 to 16 bytes is class 1, 17 is class 2, and 8193 is class 513, which goes to
        // the heap.
        const size_t cls = (bytes + kGranule - 1) / kGranule;
        if (cls >= kClasses) {
            auto* raw = static_cast<unsigned char*>(std::malloc(kHeader + bytes));
            if (!raw) return nullptr;
            *reinterpret_cast<size_t*>(raw) = bytes;
            return raw + kHeader;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        unsigned char* raw;
        if (FreeBlock* f = free_[cls]) {
            free_[cls] = f->next;
            raw = reinterpret_cast<unsigned char*>(f) - kHeader;
        } else {
            const size_t need = kHeader + cls * kGranule;
            // A chunk's tail that is too short for this block is left unused rather than split for
            // smaller classes.
            if (left_ < need) {
                unsigned char* chunk = static_cast<unsigned char*>(std::aligned_alloc(kGranule, kChunk));
                if (!chunk) return nullptr;
                try {
                    chunks_.push_back(chunk);
                } catch (const std::bad_alloc&) {  // SQLite is told "no memory"; nothing may pass through it
                    std::free(chunk);
                    return nullptr;
                }
                next_ = chunk;
                left_ = kChunk;
            }
            raw = next_;
            next_ += need;
            left_ -= need;
        }
        *reinterpret_cast<size_t*>(raw) = cls * kGranule;
        return raw + kHeader;
    }
    static size_t Size(void* block) { return *reinterpret_cast<size_t*>(static_cast<unsigned char*>(block) - kHeader); }
    void Free(void* block) {
        const size_t size = Size(block);
        unsigned char* raw = static_cast<unsigned char*>(block) - kHeader;
        if (size > kLargest) {  // from the heap
            std::free(raw);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // The freed block's first bytes become its list link, and the header stays for the next
        // Allocate to overwrite.
        auto* f = static_cast<FreeBlock*>(block);
        const size_t cls = size / kGranule;
        f->next = free_[cls];
        free_[cls] = f;
    }

private:
    std::mutex mutex_;
    FreeBlock* free_[kClasses] = {};
    std::vector<unsigned char*> chunks_;  // kept for the life of the process
    unsigned char* next_ = nullptr;
    size_t left_ = 0;
};

Memory& TheMemory() {
    static Memory* memory = new Memory;  // outlives every static that may use SQLite at exit
    return *memory;
}

void* XMalloc(int bytes) { return SqliteMemoryAllocate(bytes); }
void XFree(void* block) { SqliteMemoryFree(block); }
void* XRealloc(void* block, int bytes) { return SqliteMemoryResize(block, bytes); }
int XSize(void* block) { return SqliteMemorySize(block); }
// Matches Allocate's rounding so SQLite knows a request's real size: 100 becomes 112, and 9000
// stays 9000.
int XRoundup(int bytes) {
    if (bytes <= 0) return 0;
    const size_t n = static_cast<size_t>(bytes);
    return n > kLargest ? bytes : static_cast<int>((n + kGranule - 1) / kGranule * kGranule);
}
// SQLite's init and shutdown need nothing here, because Memory is built on first use and its
// chunks are never released.
int XInit(void*) { return SQLITE_OK; }
void XShutdown(void*) {}

}  // namespace

void* SqliteMemoryAllocate(int bytes) {
    if (bytes <= 0) return nullptr;
    return TheMemory().Allocate(static_cast<size_t>(bytes));
}

int SqliteMemorySize(void* block) { return block ? static_cast<int>(Memory::Size(block)) : 0; }

void SqliteMemoryFree(void* block) {
    if (block) TheMemory().Free(block);
}

void* SqliteMemoryResize(void* block, int bytes) {
    if (!block) return SqliteMemoryAllocate(bytes);
    if (bytes <= 0) {
        SqliteMemoryFree(block);
        return nullptr;
    }
    const size_t have = Memory::Size(block);
    const size_t want = static_cast<size_t>(bytes);
    // Kept where it fits: a heap block that stays above the classes, a
    // class block that would not take a smaller class.
    if (want <= have && (have > kLargest ? want > kLargest : have - want < kGranule)) return block;
    // A growth, a shrink of 16 bytes or more, or a heap block shrinking into the classes takes a
    // new block: 64 to 40 bytes moves to a 48-byte block, while 64 to 50 stays. If the new block
    // cannot be had, the old one is kept.
    void* moved = SqliteMemoryAllocate(bytes);
    if (!moved) return nullptr;
    std::memcpy(moved, block, want < have ? want : have);
    SqliteMemoryFree(block);
    return moved;
}

#if defined(__SANITIZE_ADDRESS__)
#define HOST_SQLITE_ON_THE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOST_SQLITE_ON_THE_HEAP 1
#endif
#endif

bool UseOwnSqliteMemory() {
    static const sqlite3_mem_methods methods = {XMalloc, XFree, XRealloc, XSize, XRoundup, XInit, XShutdown, nullptr};
#ifdef HOST_SQLITE_ON_THE_HEAP
    (void)methods;
    return false;
#else
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) == SQLITE_OK;
#endif
}

}  // namespace host
