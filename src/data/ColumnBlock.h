#pragma once

#include "data/TableColumn.h"

#include <cstddef>
#include <iterator>
#include <span>

class FeatureTable;

// The table's numbers in one allocation, column by column: column d is the
// floats [d * points, (d + 1) * points). One block costs the same bookkeeping
// for one dimension as for ten million, and large blocks come from
// ColumnAllocator with their pages present.
//
// Everyone may read it: columns[d] is column d as a read-only span
// (columns[d][i], columns[d].size()), columns.size() is the dimension count,
// columns.empty() tells whether anything is held, and a range-for visits the
// columns in order, also as read-only spans. Only the table that holds the
// block allocates, frees, replaces or writes it (FeatureTable::Allocate,
// Release, MutableColumn), so a block's sizes are always what it holds, and a
// table passed as const cannot be written through its columns.
class ColumnBlock {
public:
    // Visits the columns as read-only spans.
    class Iterator {
    public:
        using value_type = std::span<const float>;
        using difference_type = std::ptrdiff_t;
        using reference = std::span<const float>;
        using iterator_category = std::input_iterator_tag;

        Iterator() = default;
        Iterator(const float* data, std::size_t points, std::size_t index)
            : m_data(data), m_points(points), m_index(index)
        {
        }

        std::span<const float> operator*() const { return {m_data + m_index * m_points, m_points}; }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++m_index;
            return before;
        }
        bool operator==(const Iterator& other) const { return m_index == other.m_index; }

    private:
        const float* m_data = nullptr;
        std::size_t m_points = 0;
        std::size_t m_index = 0;
    };
    using iterator = Iterator;
    using const_iterator = Iterator;

    ColumnBlock() = default;
    ~ColumnBlock() { Release(); }

    std::size_t size() const { return m_dims; }
    bool empty() const { return m_dims == 0; }
    // Points per column (0 while empty).
    std::size_t PointCount() const { return m_points; }

    // Column d (below size()).
    std::span<const float> operator[](std::size_t d) const { return {m_data + d * m_points, m_points}; }
    // The first and the last column; only while not empty.
    std::span<const float> front() const { return (*this)[0]; }
    std::span<const float> back() const { return (*this)[m_dims - 1]; }

    // The whole block, column 0 first (nullptr while empty).
    const float* data() const { return m_data; }

    Iterator begin() const { return Iterator(m_data, m_points, 0); }
    Iterator end() const { return Iterator(m_data, m_points, m_dims); }

private:
    friend class FeatureTable;

    // Copies are deep; a failed copy throws std::bad_alloc.
    ColumnBlock(const ColumnBlock& other);
    ColumnBlock& operator=(const ColumnBlock& other);
    ColumnBlock(ColumnBlock&& other) noexcept;
    ColumnBlock& operator=(ColumnBlock&& other) noexcept;

    // Holds dims columns of points zeroed floats, dropping whatever was held.
    // Returns false, holding nothing, when either count is 0 or the memory
    // cannot be had.
    bool Allocate(std::size_t dims, std::size_t points);
    // Frees what the block holds, by its own sizes; afterwards it is empty.
    void Release() noexcept;

    TableColumn MutableColumn(std::size_t d) { return TableColumn(m_data + d * m_points, m_points); }
    float* MutableData() { return m_data; }

    float* m_data = nullptr;
    std::size_t m_dims = 0;
    std::size_t m_points = 0;
};
