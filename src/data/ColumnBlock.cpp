#include "data/ColumnBlock.h"

#include "data/ColumnAllocator.h"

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
    if (this == &other)
        return *this;
    if (other.empty()) {
        Release();
        return *this;
    }
    if (!Allocate(other.m_dims, other.m_points))
        throw std::bad_alloc();
    std::copy_n(other.m_data, m_dims * m_points, m_data);
    return *this;
}

ColumnBlock::ColumnBlock(ColumnBlock&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_dims(std::exchange(other.m_dims, 0)),
      m_points(std::exchange(other.m_points, 0))
{
}

ColumnBlock& ColumnBlock::operator=(ColumnBlock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_data = std::exchange(other.m_data, nullptr);
        m_dims = std::exchange(other.m_dims, 0);
        m_points = std::exchange(other.m_points, 0);
    }
    return *this;
}

bool ColumnBlock::Allocate(std::size_t dims, std::size_t points)
{
    Release();
    if (dims == 0 || points == 0 || points > std::numeric_limits<std::size_t>::max() / dims)
        return false;
    const std::size_t count = dims * points;
    try {
        m_data = ColumnAllocator<float>().allocate(count);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Mapped blocks arrive zeroed; only heap blocks need it.
    if (!ColumnAllocator<float>::IsMapped(count))
        std::fill_n(m_data, count, 0.0f);
    m_dims = dims;
    m_points = points;
    return true;
}

void ColumnBlock::Release() noexcept
{
    if (m_data != nullptr)
        ColumnAllocator<float>().deallocate(m_data, m_dims * m_points);
    m_data = nullptr;
    m_dims = 0;
    m_points = 0;
}
