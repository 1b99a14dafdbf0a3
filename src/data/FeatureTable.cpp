#include "data/FeatureTable.h"

bool FeatureTable::Allocate(std::int32_t dims, std::int32_t points)
{
    Release();
    if (dims <= 0 || points <= 0 || !columns.Allocate(std::size_t(dims), std::size_t(points)))
        return false;
    dimCount = dims;
    pointCount = points;
    return true;
}

void FeatureTable::Release()
{
    columns.Release();
}
