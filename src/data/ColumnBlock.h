#pragma once

#include "data/TableColumn.h"

#include <cstddef>
#include <iterator>
#include <type_traits>

// The table's numbers in one allocation, column by column: column d is the
// floats [d * points, (d + 1) * points). One block costs the same bookkeeping
// for one dimension as for ten million, and large blocks come from
// ColumnAllocator with their pages present.
//
// Reads like the array of columns it replaces: columns[d] is a TableColumn
// (columns[d][i], columns[d].data(), columns[d].size()), columns.size() is the
// dimension count, columns.empty() tells whether anything is held, and a
// range-for visits the columns in order. Copies are deep.
class ColumnBlock {
public:
    // Visits the columns; the column it yields lives in the iterator (the
    // block holds no column objects), so a reference to it lasts until the
    // iterator moves on, which is what a range-for needs.
    template <bool Const> class BasicIterator {
    public:
        using value_type = TableColumn;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const TableColumn&, TableColumn&>;
        using pointer = std::conditional_t<Const, const TableColumn*, TableColumn*>;
        using iterator_category = std::input_iterator_tag;

        BasicIterator() = default;
        BasicIterator(float* data, std::size_t points, std::size_t index)
            : m_column(data + index * points, points), m_index(index)
        {
        }

        reference operator*() const { return m_column; }
        pointer operator->() const { return &m_column; }
        BasicIterator& operator++()
        {
            m_column.m_data += m_column.m_size;
            ++m_index;
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(const BasicIterator& other) const { return m_index == other.m_index; }

    private:
        mutable TableColumn m_column;
        std::size_t m_index = 0;
    };
    using iterator = BasicIterator<false>;
    using const_iterator = BasicIterator<true>;

    ColumnBlock() = default;
    ~ColumnBlock() { Release(); }
    ColumnBlock(const ColumnBlock& other);
    ColumnBlock& operator=(const ColumnBlock& other);
    ColumnBlock(ColumnBlock&& other) noexcept;
    ColumnBlock& operator=(ColumnBlock&& other) noexcept;

    // Holds dims columns of points zeroed floats, dropping whatever was held.
    // Returns false, holding nothing, when either count is 0 or the memory
    // cannot be had.
    bool Allocate(std::size_t dims, std::size_t points);
    // Frees the block; afterwards the block is empty.
    void Release() noexcept;

    std::size_t size() const { return m_dims; }
    bool empty() const { return m_dims == 0; }
    // Points per column (0 while empty).
    std::size_t PointCount() const { return m_points; }

    TableColumn operator[](std::size_t d) { return TableColumn(m_data + d * m_points, m_points); }
    // A const column, so that a const table stays read-only through it.
    const TableColumn operator[](std::size_t d) const { return TableColumn(m_data + d * m_points, m_points); }

    // The first and the last column; only while not empty.
    TableColumn front() { return (*this)[0]; }
    const TableColumn front() const { return (*this)[0]; }
    TableColumn back() { return (*this)[m_dims - 1]; }
    const TableColumn back() const { return (*this)[m_dims - 1]; }

    // The whole block, column 0 first (nullptr while empty).
    float* data() { return m_data; }
    const float* data() const { return m_data; }

    iterator begin() { return iterator(m_data, m_points, 0); }
    iterator end() { return iterator(m_data, m_points, m_dims); }
    const_iterator begin() const { return const_iterator(m_data, m_points, 0); }
    const_iterator end() const { return const_iterator(m_data, m_points, m_dims); }

private:
    float* m_data = nullptr;
    std::size_t m_dims = 0;
    std::size_t m_points = 0;
};
