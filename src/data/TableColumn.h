#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <span>

// One dimension of the table opened for writing (FeatureTable::MutableColumn):
// a span of pointCount floats inside the table's block, which also takes a
// list of values. It owns nothing and stays valid until the table is
// reallocated or released. Only a table that is not const gives one out;
// reading goes through std::span<const float>.
//
// Assigning a list copies the values into the column (their counts must
// match); assigning one column to another is not offered, because a view would
// only change what it points at and leave the table as it was.
class TableColumn : public std::span<float> {
public:
    TableColumn(float* data, std::size_t size) : std::span<float>(data, size) {}
    TableColumn(const TableColumn&) = default;
    TableColumn& operator=(const TableColumn&) = delete;

    TableColumn& operator=(std::initializer_list<float> values)
    {
        assert(values.size() == size());
        std::copy_n(values.begin(), std::min(values.size(), size()), data());
        return *this;
    }
};
