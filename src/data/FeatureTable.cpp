#include "data/FeatureTable.h"

#include <new>

bool FeatureTable::Allocate(std::int32_t dims, std::int32_t points)
{
    Release();
    if (dims <= 0 || points <= 0)
        return false;
    try {
        columns.resize(std::size_t(dims));
        for (auto& column : columns)
            column.assign(std::size_t(points), 0.0f);
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
    dimCount = dims;
    pointCount = points;
    return true;
}

void FeatureTable::Release()
{
    std::vector<Column>().swap(columns);
}
