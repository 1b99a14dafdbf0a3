// Saving a table and recording colour changes, on a table of a million points:
//
//   bench_save_history [--benchmark_repetitions=3]
//
// SaveTable writes 1,000,000 x 8 random floats with their colours to a file in
// the system's temporary folder (through the temporary file, synced, renamed).
// The history benchmarks record one step of a million colours and report the
// bytes it keeps per point.
#include "data/ColourHistory.h"
#include "data/ColourScale.h"
#include "data/TableCsvWriter.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPoints = 1'000'000;

std::vector<COLORREF> ScaleColours(unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<COLORREF> colours(kPoints);
    for (COLORREF& c : colours)
        c = ColourScale::Entry(int(random() % 256));
    return colours;
}

void SaveTable(benchmark::State& state)
{
    FeatureTable table;
    table.Allocate(8, std::int32_t(kPoints));
    std::mt19937 random(1);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    for (std::size_t d = 0; d < table.columns.size(); ++d)
        for (float& v : table.MutableColumn(d))
            v = value(random);
    const std::vector<COLORREF> colours = ScaleColours(2);
    const std::string path = (std::filesystem::temp_directory_path() / "kordane-bench-save.csv").string();
    for (auto _ : state) {
        const TableCsvWriter::Result result = TableCsvWriter::Save(path, table, {}, colours);
        if (!result.ok)
            state.SkipWithError(result.message.c_str());
    }
    state.counters["MB"] = double(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
}

void Record(benchmark::State& state, const std::vector<COLORREF>& before, const std::vector<COLORREF>& after)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        ColourHistory history;
        history.Record("colour index", before, after);
        bytes = history.Bytes();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes/point"] = double(bytes) / double(kPoints);
}

void RecordScaleRecolour(benchmark::State& state)
{
    Record(state, ScaleColours(3), ScaleColours(4));
}

void RecordArbitraryRecolour(benchmark::State& state)
{
    std::mt19937 random(5);
    std::vector<COLORREF> before(kPoints), after(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        before[i] = random() & 0xFFFFFF;
        after[i] = random() & 0xFFFFFF;
    }
    Record(state, before, after);
}

void RecordColourSelOfTenPercent(benchmark::State& state)
{
    const std::vector<COLORREF> before = ScaleColours(6);
    std::vector<COLORREF> after = before;
    for (std::size_t i = 0; i < kPoints; i += 10)
        after[i] = 0x00FF00;
    Record(state, before, after);
}

} // namespace

BENCHMARK(SaveTable)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecordScaleRecolour)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecordArbitraryRecolour)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RecordColourSelOfTenPercent)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
