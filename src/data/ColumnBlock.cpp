/*
 * Keeps a table's floats either in a block it owns or as pointers into a shared file mapping.
 * Allocate and Map begin with Release, so one form is given up before the other is taken. The copy
 * and move constructors go through the assignments and rely on the members' null and zero
 * defaults.
 */
#include "data/ColumnBlock.h"

#include "data/ColumnAllocator.h"
#include "data/FileMapping.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

ColumnBlock::ColumnBlock(const ColumnBlock& other)
{
    *this = other;
}

ColumnBlock& ColumnBlock::operator=(const ColumnBlock& other)
{
    // Without this test, self-assignment would release the very values it is about to copy.
    if (this == &other)
        return *this;
    if (other.empty()) {
        Release();
        return *this;
    }
    if (other.Mapped()) {
        std::vector<const float*> starts = other.m_starts; // may throw before anything changes
        Release();
        // Sharing the mapping keeps the bytes behind the copied pointers alive for as long as
        // either block holds them.
        m_mapping = other.m_mapping;
        m_starts = std::move(starts);
        m_base = other.m_base;
        m_dims = other.m_dims;
        m_points = other.m_points;
        return *this;
    }
    // Allocate drops the old contents first, so a failed copy of an owned block leaves this one
    // empty.
    if (!Allocate(other.m_dims, other.m_points))
        throw std::bad_alloc();
    std::copy_n(other.m_owned, m_dims * m_points, m_owned);
    return *this;
}

ColumnBlock::ColumnBlock(ColumnBlock&& other) noexcept
{
    *this = std::move(other);
}

ColumnBlock& ColumnBlock::operator=(ColumnBlock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_owned = std::exchange(other.m_owned, nullptr);
        m_base = std::exchange(other.m_base, nullptr);
        m_starts = std::move(other.m_starts);
        // An empty m_starts means one run to operator[] and data(), so the moved-from list is
        // cleared explicitly.
        other.m_starts.clear();
        m_mapping = std::move(other.m_mapping);
        m_dims = std::exchange(other.m_dims, 0);
        m_points = std::exchange(other.m_points, 0);
    }
    return *this;
}

bool ColumnBlock::MapsFile() const
{
    return m_mapping != nullptr && m_mapping->From() == FileMapping::Source::File;
}

bool ColumnBlock::SourceChanged() const
{
    return m_mapping != nullptr && m_mapping->Changed();
}

bool ColumnBlock::Allocate(std::size_t dims, std::size_t points)
{
    Release();
    // Dividing tests the product without wrapping; the zero test before it also guards the
    // division.
    if (dims == 0 || points == 0 || points > std::numeric_limits<std::size_t>::max() / dims)
        return false;
    const std::size_t count = dims * points;
    try {
        m_owned = ColumnAllocator<float>().allocate(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Mapped blocks arrive zeroed; only heap blocks need it.
    if (!ColumnAllocator<float>::IsMapped(count))
        std::fill_n(m_owned, count, 0.0f);
    m_base = m_owned;
    m_dims = dims;
    m_points = points;
    return true;
}

bool ColumnBlock::Map(std::shared_ptr<const FileMapping> mapping, std::vector<const float*> starts,
                      std::size_t points)
{
    Release();
    if (!mapping || starts.empty() || points == 0)
        return false;
    // Columns one after another are one run: no list of starts needed.
    bool oneRun = true;
    // With 100 points, column 2 must start exactly 200 floats after column 0.
    for (std::size_t d = 1; d < starts.size() && oneRun; ++d)
        oneRun = starts[d] == starts[0] + d * points;
    m_mapping = std::move(mapping);
    m_dims = starts.size();
    m_points = points;
    m_base = oneRun ? starts[0] : nullptr;
    if (!oneRun)
        m_starts = std::move(starts);
    return true;
}

void ColumnBlock::Own()
{
    if (!Mapped())
        return;
    // The copy is built aside, so a failed allocation leaves the mapping and its columns in place.
    ColumnBlock owned;
    if (!owned.Allocate(m_dims, m_points))
        throw std::bad_alloc();
    for (std::size_t d = 0; d < m_dims; ++d)
        std::copy_n((*this)[d].data(), m_points, owned.m_owned + d * m_points);
    *this = std::move(owned);
}

void ColumnBlock::Release() noexcept
{
    // The sizes must still be those of the allocation, because the allocator chooses between heap
    // and unmapping by the count.
    if (m_owned != nullptr)
        ColumnAllocator<float>().deallocate(m_owned, m_dims * m_points);
    m_owned = nullptr;
    m_base = nullptr;
    std::vector<const float*>().swap(m_starts);
    m_mapping.reset();
    m_dims = 0;
    m_points = 0;
}
