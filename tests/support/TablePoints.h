#pragma once

#include "data/FeatureTable.h"

#include <vector>

// The table point by point, each point its values in dimension order: what a
// reader test compares with the numbers it wrote.
inline std::vector<std::vector<float>> TablePoints(const FeatureTable& table)
{
    std::vector<std::vector<float>> points(table.columns.PointCount());
    for (std::size_t i = 0; i < points.size(); ++i)
        for (const auto& column : table.columns)
            points[i].push_back(column[i]);
    return points;
}
