// Memory for the store's record objects. An import hands out a record
// object for every row it writes and the host keeps them all until the
// database link goes; a million small blocks from the general heap cost as
// much to give back at the end as to make. The rows' blocks come from pools
// of equal-sized blocks instead: giving one back puts it on its pool's free
// list, and the pools go back to the heap in large pieces when the memory
// goes.
//
// The memory lives as long as its store or any block made from it, so a
// record object that outlives its store stays valid. One thread uses a
// store and its rows.
#pragma once

#include <cstddef>
#include <memory_resource>

namespace host {

class RowMemory {
public:
    // A new memory, held by its maker until it calls Release.
    static RowMemory* Make() { return new RowMemory; }
    void Release() {
        if (--users_ == 0) delete this;
    }
    void* Allocate(std::size_t bytes, std::size_t alignment) {
        void* p = pool_.allocate(bytes, alignment);
        ++users_;
        return p;
    }
    void Deallocate(void* p, std::size_t bytes, std::size_t alignment) {
        pool_.deallocate(p, bytes, alignment);
        Release();
    }

private:
    RowMemory() = default;
    ~RowMemory() = default;
    std::pmr::unsynchronized_pool_resource pool_;
    std::size_t users_ = 1;  // the maker and every block handed out
};

// A standard allocator over a RowMemory (for std::allocate_shared).
template <class T>
struct RowAllocator {
    using value_type = T;
    RowMemory* memory;
    explicit RowAllocator(RowMemory* m) : memory(m) {}
    template <class U>
    RowAllocator(const RowAllocator<U>& other) : memory(other.memory) {}
    T* allocate(std::size_t n) { return static_cast<T*>(memory->Allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T* p, std::size_t n) { memory->Deallocate(p, n * sizeof(T), alignof(T)); }
    template <class U>
    bool operator==(const RowAllocator<U>& other) const {
        return memory == other.memory;
    }
};

}  // namespace host
