/*
 * Replaces what a table holds, storing new counts only once the column block has accepted the new
 * columns, so a failed call leaves the earlier counts in place.
 */
#include "data/FeatureTable.h"

#include "data/FileMapping.h"

#include <limits>
#include <utility>

bool FeatureTable::Allocate(std::int32_t dims, std::int32_t points)
{
    Release();
    if (dims <= 0 || points <= 0 || !columns.Allocate(std::size_t(dims), std::size_t(points)))
        return false;
    dimCount = dims;
    pointCount = points;
    return true;
}

bool FeatureTable::Map(std::shared_ptr<const FileMapping> mapping, std::vector<const float*> starts,
                       std::int32_t points)
{
    Release();
    const std::size_t dims = starts.size();
    // dims is held to the int32 range here, so the narrowing below keeps its value.
    if (points <= 0 || dims == 0 || dims > std::size_t(std::numeric_limits<std::int32_t>::max()) ||
        !columns.Map(std::move(mapping), std::move(starts), std::size_t(points)))
        return false;
    dimCount = std::int32_t(dims);
    pointCount = points;
    return true;
}

void FeatureTable::Release()
{
    columns.Release();
}
