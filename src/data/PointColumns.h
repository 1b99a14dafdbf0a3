#pragma once

#include "data/PlotPoint.h"

#include <cstddef>
#include <span>

// The values a plot shows on X, Y and Z: views of three columns of a table,
// owned by whoever holds the table (nothing is copied). Point i is
// (x[i], y[i], z[i]). All three views have the same length, or all are empty:
// Of makes sure of it.
struct PointColumns {
    std::span<const float> x;
    std::span<const float> y;
    std::span<const float> z;

    // The three columns, or none at all when their lengths differ.
    static PointColumns Of(std::span<const float> x, std::span<const float> y, std::span<const float> z)
    {
        if (x.size() != y.size() || x.size() != z.size())
            return {};
        return {x, y, z};
    }

    std::size_t size() const { return x.size(); }
    bool empty() const { return x.empty(); }
    PlotPoint operator[](std::size_t i) const { return {x[i], y[i], z[i]}; }
    PlotPoint back() const { return (*this)[size() - 1]; }
    // The first n points (n at most size()).
    PointColumns first(std::size_t n) const { return {x.first(n), y.first(n), z.first(n)}; }

    // The same columns in the same length: the same points, whatever their values.
    bool SameView(const PointColumns& o) const
    {
        return x.data() == o.x.data() && y.data() == o.y.data() && z.data() == o.z.data() &&
               size() == o.size();
    }
};
