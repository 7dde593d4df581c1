// SQLite's memory in the stand-in host.
//
// The system's SQLite is built without its lookaside allocator: every
// statement takes its small blocks from the general heap and gives them back
// at once. In the host that heap also holds every record object of a run,
// hundreds of megabytes after an import, and a block costs many times what
// it costs in a small process. SQLite's blocks come from a memory of their
// own instead: sizes up to 8 KiB (a page of the page cache with its header
// is about 4.3 KiB) in classes of 16 bytes, each class a free list that
// blocks given back wait on for the next request, carved from chunks of
// 256 KiB; larger blocks come from the heap. The lists keep what they hold:
// SQLite's own peak is a few megabytes.
#pragma once

#include <cstddef>

namespace host {

// Makes SQLite take its memory from the host's own (SQLITE_CONFIG_MALLOC);
// false when SQLite was already in use, and nothing changes. A build with
// the address sanitizer leaves SQLite on the heap, where the sanitizer sees
// every block.
bool UseOwnSqliteMemory();

// The memory's functions, for tests: a block of at least `bytes` bytes
// (16-byte aligned; null for a size below 1), its usable size, a block
// resized keeping its content, and giving one back.
void* SqliteMemoryAllocate(int bytes);
int SqliteMemorySize(void* block);
void* SqliteMemoryResize(void* block, int bytes);
void SqliteMemoryFree(void* block);

}  // namespace host
