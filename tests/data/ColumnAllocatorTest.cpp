#include "data/ColumnAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <unistd.h>
#include <vector>

#include <sys/mman.h>

namespace {

// How many pages of [p, p + bytes) are resident, and how many there are.
std::pair<std::size_t, std::size_t> Resident(const void* p, std::size_t bytes)
{
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(p) / page * page;
    const std::size_t pages = (reinterpret_cast<std::uintptr_t>(p) + bytes - first + page - 1) / page;
    std::vector<unsigned char> in(pages);
    if (::mincore(reinterpret_cast<void*>(first), pages * page, in.data()) != 0)
        return {0, pages};
    std::size_t resident = 0;
    for (unsigned char c : in)
        resident += c & 1;
    return {resident, pages};
}

} // namespace

// Large blocks arrive present and zeroed to their last byte, whether one
// thread makes their pages present or they are shared out between threads
// (the parts' edges are where a page would be left out).
TEST(ColumnAllocator, LargeBlocksArrivePresentAndZeroed)
{
    using Allocator = ColumnAllocator<float>;
    const std::size_t sizes[] = {Allocator::kMappedBytes / sizeof(float),
                                 Allocator::kSharedPopulateBytes / sizeof(float) - 1,
                                 Allocator::kSharedPopulateBytes / sizeof(float) + 12345};
    for (const std::size_t n : sizes) {
        SCOPED_TRACE(n);
        Allocator allocator;
        float* p = allocator.allocate(n);
        ASSERT_NE(p, nullptr);
        const auto [resident, pages] = Resident(p, n * sizeof(float));
        EXPECT_EQ(resident, pages);
        std::size_t nonZero = 0;
        for (std::size_t i = 0; i < n; ++i)
            nonZero += p[i] != 0.0f;
        EXPECT_EQ(nonZero, 0u);
        p[0] = 1.0f, p[n - 1] = 2.0f;
        EXPECT_EQ(p[0] + p[n - 1], 3.0f);
        allocator.deallocate(p, n);
    }
}
