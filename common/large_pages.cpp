/*
 * Two std::pmr memory resources and the madvise helper they share. LargePageBlocks hands out heap
 * blocks, aligning those of 2 MB or more to 2 MB and advising large pages on them; ReturnedBlocks
 * maps blocks of 64 kB or more straight from the system and unmaps them when freed, passing
 * smaller ones to the heap. Each resource decides from the size and alignment alone, so a block
 * must be freed with the same two values it was asked for.
 */
#include "common/large_pages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace muv {

namespace {

constexpr size_t kLargePage = size_t{2} << 20;

class LargePageResource final : public std::pmr::memory_resource {
    // A block of a large page or more starts on one, so that all of it can be in them.
    static size_t Alignment(size_t bytes, size_t alignment) {
        return bytes >= kLargePage && alignment < kLargePage ? kLargePage : alignment;
    }
    void* do_allocate(size_t bytes, size_t alignment) override {
        // do_deallocate works out this same alignment from bytes and alignment, so the aligned
        // delete matches the aligned new.
        alignment = Alignment(bytes, alignment);
        void* block = ::operator new (bytes, std::align_val_t{alignment});
        AdviseLargePages(block, bytes);
        return block;
    }
    void do_deallocate(void* block, size_t bytes, size_t alignment) override {
        // The unsized form: not every compiler declares the sized one by default.
        ::operator delete (block, std::align_val_t{Alignment(bytes, alignment)});
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        // Identity comparison: only the object that gave out a block frees it.
        return this == &other;
    }
};

class ReturnedResource final : public std::pmr::memory_resource {
    static constexpr size_t kMappedBytes = size_t{64} << 10;
    static constexpr size_t kPage = 4096;
    // mmap returns page-aligned memory, so only alignments up to a page can be met by mapping.
    static bool Mapped(size_t bytes, size_t alignment) { return bytes >= kMappedBytes && alignment <= kPage; }
    void* do_allocate(size_t bytes, size_t alignment) override {
        if (!Mapped(bytes, alignment)) return ::operator new (bytes, std::align_val_t{alignment});
        void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
        return block;
    }
    void do_deallocate(void* block, size_t bytes, size_t alignment) override {
        if (!Mapped(bytes, alignment)) {
            ::operator delete (block, std::align_val_t{alignment});
            return;
        }
        ::munmap(block, bytes);
    }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
        return this == &other;
    }
};

}  // namespace

void AdviseLargePages(void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
    const auto start = reinterpret_cast<uintptr_t>(data);
    // Rounds the start up and the end down to 2 MB: data at 0x1FF000 with 4 MB gives begin
    // 0x200000 and end 0x400000, one large page.
    const uintptr_t begin = (start + kLargePage - 1) & ~uintptr_t{kLargePage - 1};
    const uintptr_t end = (start + bytes) & ~uintptr_t{kLargePage - 1};
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

std::pmr::memory_resource* LargePageBlocks() {
    static LargePageResource blocks;
    return &blocks;
}

std::pmr::memory_resource* ReturnedBlocks() {
    static ReturnedResource blocks;
    return &blocks;
}

}  // namespace muv
