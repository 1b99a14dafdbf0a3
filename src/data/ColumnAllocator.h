#pragma once

#include "data/WorkerThreads.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

// The allocator of the table's block and the reader's block buffers. Large
// blocks (1 MiB and up) are mapped with all their pages made present at once
// (the largest shared out between the processors), instead of taking one
// page fault per 4 KiB on first touch; that fault storm was the largest
// single cost of loading a big table. Smaller blocks come
// from the ordinary heap. Memory from either side is returned to the same side.
template <typename T> class ColumnAllocator {
public:
    using value_type = T;

    static constexpr std::size_t kMappedBytes = std::size_t(1) << 20;

    ColumnAllocator() noexcept = default;
    template <typename U> ColumnAllocator(const ColumnAllocator<U>&) noexcept {}

    // Whether n elements are mapped (and so arrive zeroed) rather than taken from the heap.
    static bool IsMapped(std::size_t n) { return n >= kMappedBytes / sizeof(T); }

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T))
            throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (!IsMapped(n))
            return std::allocator<T>().allocate(n);
#if defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
        // Huge pages where the system gives them on request: a table of a
        // gigabyte or more then costs a fraction of the page faults and page
        // tables. The pages are made present after the advice, which
        // MAP_POPULATE would come before; where that cannot be done they are
        // made present on first touch, as without the advice.
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        (void)::madvise(p, bytes, MADV_HUGEPAGE);
        Populate(static_cast<char*>(p), bytes);
#else
        void* p =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
#endif
        return static_cast<T*>(p);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (!IsMapped(n))
            std::allocator<T>().deallocate(p, n);
        else
            ::munmap(p, n * sizeof(T));
    }

    // Below this many bytes the pages are made present on one thread.
    static constexpr std::size_t kSharedPopulateBytes = std::size_t(8) << 20;

    // Readies memory that another allocator gave (a vector's reserved room)
    // the same way before it is first written: huge pages asked for, and the
    // whole pages of [p, p + bytes) made present, shared out between the
    // processors. Below kMappedBytes, or where that cannot be done, nothing.
    static void Prepare(void* p, std::size_t bytes)
    {
#if defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
        if (bytes < kMappedBytes)
            return;
        const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
        const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
        const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(p) + bytes) / page * page;
        if (last <= first)
            return;
        char* const from = reinterpret_cast<char*>(first);
        (void)::madvise(from, last - first, MADV_HUGEPAGE);
        Populate(from, last - first);
#else
        (void)p;
        (void)bytes;
#endif
    }

    template <typename U> bool operator==(const ColumnAllocator<U>&) const noexcept
    {
        return true;
    }

private:
#if defined(MADV_POPULATE_WRITE)
    // Makes the pages of [p, p + bytes) present. The kernel zeroes every page
    // it hands out, and for a table of gigabytes that is a good part of the
    // load: a large block is shared out between the processors, in whole huge
    // pages, instead of being zeroed on the one thread. A part whose thread
    // cannot be had is done here.
    static void Populate(char* p, std::size_t bytes)
    {
        const std::size_t threads = bytes < kSharedPopulateBytes ? 1 : WorkerThreads::Available();
        if (threads <= 1) {
            (void)::madvise(p, bytes, MADV_POPULATE_WRITE);
            return;
        }
        constexpr std::size_t kHugePage = std::size_t(2) << 20;
        const std::size_t part = (bytes / threads + kHugePage - 1) / kHugePage * kHugePage;
        WorkerThreads::RunParts((bytes + part - 1) / part, [&](std::size_t k) {
            const std::size_t from = k * part;
            (void)::madvise(p + from, std::min(part, bytes - from), MADV_POPULATE_WRITE);
        });
    }
#endif
};
