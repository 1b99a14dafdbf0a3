#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <ranges>

// One dimension of the table: a view of pointCount floats inside the table's
// block, with the accessors of a fixed-size array (index, data, size, begin and
// end). It owns nothing and stays valid until the table is reallocated or
// released. A const column gives read-only access, so a const table cannot be
// written through its columns.
//
// Assigning a list copies the values into the column (their counts must
// match); assigning one column to another is not offered, because a view would
// only change what it points at and leave the table as it was.
class TableColumn {
public:
    TableColumn() = default;
    TableColumn(float* data, std::size_t size) : m_data(data), m_size(size) {}
    TableColumn(const TableColumn&) = default;
    TableColumn& operator=(const TableColumn&) = delete;

    TableColumn& operator=(std::initializer_list<float> values)
    {
        assert(values.size() == m_size);
        std::copy_n(values.begin(), std::min(values.size(), m_size), m_data);
        return *this;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }

    float* data() { return m_data; }
    const float* data() const { return m_data; }
    float& operator[](std::size_t i) { return m_data[i]; }
    const float& operator[](std::size_t i) const { return m_data[i]; }
    float& front() { return m_data[0]; }
    const float& front() const { return m_data[0]; }
    float& back() { return m_data[m_size - 1]; }
    const float& back() const { return m_data[m_size - 1]; }

    float* begin() { return m_data; }
    float* end() { return m_data + m_size; }
    const float* begin() const { return m_data; }
    const float* end() const { return m_data + m_size; }

private:
    friend class ColumnBlock;

    float* m_data = nullptr;
    std::size_t m_size = 0;
};

// A column only refers to the table's floats, so a range over a temporary
// column (table.columns[d]) is safe to keep as long as the table holds them.
template <> inline constexpr bool std::ranges::enable_borrowed_range<TableColumn> = true;
