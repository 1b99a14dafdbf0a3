#pragma once

#include "data/TableColumn.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

class FeatureTable;
class FileMapping;

// The table's numbers, one span per column, held one of two ways:
// - owned: one allocation, column d the floats [d * points, (d + 1) * points),
//   large blocks from ColumnAllocator with their pages present;
// - mapped: read straight from a file's bytes (a FileMapping, shared by the
//   table and its copies), each column at its own place in the file, so that
//   a table read from a file of 32-bit floats costs no copy.
// Readers see no difference.
//
// Everyone may read it: columns[d] is column d as a read-only span
// (columns[d][i], columns[d].size()), columns.size() is the dimension count,
// columns.empty() tells whether anything is held, and a range-for visits the
// columns in order, also as read-only spans. Only the table that holds the
// block allocates, maps, frees, replaces or writes it (FeatureTable::Allocate,
// Map, Release, MutableColumn), so a block's sizes are always what it holds,
// and a table passed as const cannot be written through its columns.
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
        Iterator(const ColumnBlock* block, std::size_t index) : m_block(block), m_index(index) {}

        std::span<const float> operator*() const { return (*m_block)[m_index]; }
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
        const ColumnBlock* m_block = nullptr;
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
    std::span<const float> operator[](std::size_t d) const
    {
        return {m_starts.empty() ? m_base + d * m_points : m_starts[d], m_points};
    }
    // The first and the last column; only while not empty.
    std::span<const float> front() const { return (*this)[0]; }
    std::span<const float> back() const { return (*this)[m_dims - 1]; }

    // Every value as one run, column 0 first, where the columns lie that way
    // (always when owned); nullptr while empty or when mapped columns lie apart.
    const float* data() const { return m_starts.empty() ? m_base : nullptr; }

    // Whether the columns are read from a mapping rather than owned.
    bool Mapped() const { return m_mapping != nullptr; }
    // Whether the columns are read straight from the file the table came from.
    bool MapsFile() const;
    // Whether the mapped file lost bytes under the table (cut short or replaced
    // while shown); what it lost reads as zeros. Always false when owned.
    bool SourceChanged() const;

    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, m_dims); }

private:
    friend class FeatureTable;

    // Copies of an owned block are deep; copies of a mapped block share its
    // read-only mapping (a write first makes the writer's copy its own). A
    // failed copy throws std::bad_alloc.
    ColumnBlock(const ColumnBlock& other);
    ColumnBlock& operator=(const ColumnBlock& other);
    ColumnBlock(ColumnBlock&& other) noexcept;
    ColumnBlock& operator=(ColumnBlock&& other) noexcept;

    // Holds dims columns of points zeroed floats, dropping whatever was held.
    // Returns false, holding nothing, when either count is 0 or the memory
    // cannot be had.
    bool Allocate(std::size_t dims, std::size_t points);
    // Holds the columns starting at starts (one each, points floats, all inside
    // mapping, aligned to floats), dropping whatever was held. Returns false,
    // holding nothing, when there is nothing to hold.
    bool Map(std::shared_ptr<const FileMapping> mapping, std::vector<const float*> starts,
             std::size_t points);
    // Frees what the block holds, by its own sizes; afterwards it is empty.
    void Release() noexcept;
    // A mapped block becomes an owned copy of itself (std::bad_alloc when the
    // memory cannot be had, leaving it mapped); an owned one stays as it is.
    void Own();

    TableColumn MutableColumn(std::size_t d)
    {
        Own();
        return TableColumn(m_owned + d * m_points, m_points);
    }
    float* MutableData()
    {
        Own();
        return m_owned;
    }

    float* m_owned = nullptr;           // the owned block, or nullptr
    const float* m_base = nullptr;      // column 0 when the columns lie in one run
    std::vector<const float*> m_starts; // each column's start, when mapped columns lie apart
    std::shared_ptr<const FileMapping> m_mapping;
    std::size_t m_dims = 0;
    std::size_t m_points = 0;
};
