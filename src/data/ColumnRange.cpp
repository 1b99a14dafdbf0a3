#include "data/ColumnRange.h"

#include "data/WorkerThreads.h"

#include <algorithm>
#include <vector>

namespace {

ColumnRange OnePart(std::span<const float> values)
{
    // Lanes start at the first value that is a number: comparisons with NaN
    // are false, so from there on NaN values pass without effect.
    const auto first = std::find_if(values.begin(), values.end(), [](float x) { return x == x; });
    if (first == values.end())
        return {};
    const float* v = &*first;
    const std::size_t n = std::size_t(values.end() - first);
    constexpr std::size_t kLanes = 8;
    float los[kLanes], his[kLanes];
    std::fill_n(los, kLanes, v[0]);
    std::fill_n(his, kLanes, v[0]);
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        for (std::size_t k = 0; k < kLanes; ++k) {
            los[k] = v[i + k] < los[k] ? v[i + k] : los[k];
            his[k] = v[i + k] > his[k] ? v[i + k] : his[k];
        }
    }
    for (; i < n; ++i) {
        los[0] = v[i] < los[0] ? v[i] : los[0];
        his[0] = v[i] > his[0] ? v[i] : his[0];
    }
    ColumnRange range{los[0], his[0], true};
    for (std::size_t k = 1; k < kLanes; ++k) {
        range.min = los[k] < range.min ? los[k] : range.min;
        range.max = his[k] > range.max ? his[k] : range.max;
    }
    // Equal floats are the same float except for the two zeros: the lanes may
    // have met them in another order than one scan would.
    if (range.min == 0.0f || range.max == 0.0f) {
        const float zero = *std::find_if(v, v + n, [](float x) { return x == 0.0f; });
        if (range.min == 0.0f)
            range.min = zero;
        if (range.max == 0.0f)
            range.max = zero;
    }
    return range;
}

} // namespace

ColumnRange ColumnRange::Of(std::span<const float> values, std::size_t partValues)
{
    const std::size_t parts = std::min<std::size_t>(WorkerThreads::Available(),
                                                    values.size() / std::max<std::size_t>(partValues, 1));
    if (parts <= 1)
        return OnePart(values);
    std::vector<ColumnRange> found(parts);
    WorkerThreads::RunParts(parts, [&](std::size_t k) {
        const std::size_t from = values.size() * k / parts, to = values.size() * (k + 1) / parts;
        found[k] = OnePart(values.subspan(from, to - from));
    });
    // In order with strict comparisons, as the one scan goes: of equal ends
    // (the two zeros) the earlier part's, which is its first, is kept.
    ColumnRange range;
    for (const ColumnRange& part : found) {
        if (!part.found)
            continue;
        if (!range.found) {
            range = part;
            continue;
        }
        range.min = part.min < range.min ? part.min : range.min;
        range.max = part.max > range.max ? part.max : range.max;
    }
    return range;
}
