// The feature file reader against the clipboard text importer on the same
// table (by default the 1,000,000 x 8 file of bench_reader_gen):
//
//   bench_reader_gen bench/out/table-1000000x8.txt
//   bench_reader_import [--benchmark_repetitions=3] [TABLE]
//
// The reader is timed from the open file to the full table; the importer from
// the text in memory (as the clipboard hands it over) to the full table.
#include "data/ClipboardImporter.h"
#include "data/FeatureFileReader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string g_path;
std::string g_text;

void ReadFile(benchmark::State& state)
{
    for (auto _ : state) {
        FeatureTable table;
        const FeatureFileReader::Result result = FeatureFileReader::ReadFile(g_path, table);
        if (!result.Ok())
            state.SkipWithError(result.message.c_str());
        benchmark::DoNotOptimize(table.columns.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_text.size()));
}

void ImportText(benchmark::State& state)
{
    for (auto _ : state) {
        FeatureTable table;
        const ClipboardImporter::Result result = ClipboardImporter::Import(g_text, table);
        if (!result.Ok())
            state.SkipWithError(result.message.c_str());
        benchmark::DoNotOptimize(table.columns.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_text.size()));
}

void CountNumbers(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ClipboardImporter::CountNumbers(g_text, ClipboardImporter::kSeparators));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(g_text.size()));
}

} // namespace

BENCHMARK(ReadFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImportText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CountNumbers)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    g_path = argc > 1 ? argv[1] : KORDANE_BENCH_TABLE;
    std::ifstream in(g_path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "no table at %s; make one with bench_reader_gen\n", g_path.c_str());
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    g_text = text.str();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
