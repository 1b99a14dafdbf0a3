// The number scanner alone, on one thread, on a table's text in memory:
//
//   bench_scanner FILE [RUNS]
//
// Times the way this processor takes (Scan) and the portable one (ScanNarrow)
// over the data after the first line, best of RUNS (default 5), and checks
// that both read the same floats.
#include "data/NumberScanner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

template <typename Scan> double Best(int runs, std::vector<float>& out, std::size_t& count, const Scan& scan)
{
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        float* to = out.data();
        const auto start = std::chrono::steady_clock::now();
        scan([&](float v) { *to++ = v; });
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        count = std::size_t(to - out.data());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_scanner FILE [RUNS]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && in.fail()) {
        std::fprintf(stderr, "bench_scanner: cannot read %s\n", argv[1]);
        return 1;
    }
    // The scanner's margins around the text; the data start after the header line.
    std::string text(NumberScanner::kBefore, ' ');
    text += file;
    text += std::string(NumberScanner::kAfter, ' ');
    const std::size_t first = NumberScanner::kBefore + file.find('\n') + 1;
    const std::size_t limit = NumberScanner::kBefore + file.size();
    std::vector<float> chosen(file.size() / 2 + 1), narrow(chosen.size());
    std::size_t chosenCount = 0, narrowCount = 0;
    std::size_t stop = 0;
    const double tChosen = Best(runs, chosen, chosenCount, [&](auto store) {
        stop = NumberScanner::Scan(text.data(), first, limit, store);
    });
    const double tNarrow = Best(runs, narrow, narrowCount, [&](auto store) {
        NumberScanner::ScanNarrow(text.data(), first, limit, store);
    });
    if (stop != limit)
        std::printf("stopped at byte %zu of the data (a token the scanner leaves to the reader)\n",
                    stop - first);
    const bool same = chosenCount == narrowCount &&
                      std::memcmp(chosen.data(), narrow.data(), chosenCount * sizeof(float)) == 0;
    const double megabytes = double(limit - first) / 1e6;
    std::printf("%zu numbers, %.1f MB\n", chosenCount, megabytes);
    std::printf("Scan (this processor's way)  %.3f s  %.2f ns a number  %.2f GB/s\n", tChosen,
                tChosen * 1e9 / double(chosenCount), megabytes / tChosen / 1e3);
    std::printf("ScanNarrow (portable way)    %.3f s  %.2f ns a number  %.2f GB/s\n", tNarrow,
                tNarrow * 1e9 / double(narrowCount), megabytes / tNarrow / 1e3);
    std::printf("the same floats: %s\n", same ? "yes" : "NO");
    return same ? 0 : 1;
}
