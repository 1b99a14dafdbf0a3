/*
 * Looks for NaN and infinity in float columns by their exponent bits, run by run, and ends at the
 * first bad value or when progress declines.
 */
#include "data/FiniteCheck.h"

#include "data/FileMapping.h"

#include <algorithm>
#include <cstring>

std::size_t FiniteCheck::FirstNotFinite(std::span<const float> values)
{
    // A value is not finite when its exponent bits are all set. Blocks are
    // tested without a branch per value (so the loop vectorises); only a block
    // that holds one is looked at value by value.
    constexpr std::uint32_t kExponent = 0x7f800000u;
    constexpr std::size_t kBlock = 256;
    const std::size_t n = values.size();
    const float* data = values.data();
    std::size_t i = 0;
    // For 600 values the blocks start at 0, 256 and 512, the last one cut to 88. A break leaves i
    // at the start of the bad block for the loop below; otherwise i ends at or past n and that
    // loop does nothing.
    for (; i < n; i += kBlock) {
        const std::size_t end = std::min(n, i + kBlock);
        std::uint32_t any = 0;
        for (std::size_t k = i; k < end; ++k) {
            std::uint32_t bits;
            std::memcpy(&bits, data + k, sizeof bits);
            any |= std::uint32_t((bits & kExponent) == kExponent);
        }
        if (any != 0)
            break;
    }
    for (; i < n; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, data + i, sizeof bits);
        if ((bits & kExponent) == kExponent)
            return i;
    }
    return n;
}

FiniteCheck::Outcome FiniteCheck::Table(const FeatureTable& table, const FileMapping* mapping,
                                        const std::function<bool(std::int64_t)>& progress)
{
    Outcome outcome;
    std::int64_t done = 0;
    for (std::size_t d = 0; d < table.columns.size(); ++d) {
        const std::span<const float> column = table.Column(d);
        for (std::size_t from = 0; from < column.size(); from += kRun) {
            const std::span<const float> run = column.subspan(from, std::min(kRun, column.size() - from));
            if (mapping != nullptr)
                mapping->Populate(run.data(), run.size_bytes());
            const std::size_t bad = FirstNotFinite(run);
            if (bad < run.size()) {
                // bad counts from the start of the run: from = 4194304 and bad = 5 give row
                // 4194309.
                outcome.row = std::int64_t(from + bad);
                outcome.column = std::int64_t(d);
                return outcome;
            }
            done += std::int64_t(run.size());
            // Asked after the last run too, so a refusal there still sets stopped although every
            // value was checked.
            if (progress && !progress(done)) {
                outcome.stopped = true;
                return outcome;
            }
        }
    }
    return outcome;
}
