// The processor's point pass alone (PointRasteriser, no OpenGL): milliseconds to
// draw N random points of size 1, 5 and 9 into an 800 x 600 picture, with one
// band (thread) and with two. The figure is the best of the runs.
// Run:  build/bench/bench_rasteriser [points] [runs]
#include "graph/PointRasteriser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv)
{
    const std::size_t n = argc > 1 ? std::size_t(std::atoll(argv[1])) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    constexpr int kWidth = 800, kHeight = 600;
    constexpr std::int16_t kW = 32766;

    // Points in the cube seen from the front, in the viewer's orthographic
    // projection (cube -0.5 .. 0.5 over two thirds of the picture).
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> coordinate(-kW / 2, kW / 2);
    std::uniform_int_distribution<std::uint32_t> rgb(0, 0xFFFFFF);
    std::vector<std::int16_t> positions(n * 4);
    std::vector<COLORREF> colours(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 3; ++k)
            positions[i * 4 + std::size_t(k)] = std::int16_t(coordinate(random));
        positions[i * 4 + 3] = kW;
        colours[i] = rgb(random);
    }
    PointRasteriser::View view;
    view.viewport[2] = kWidth, view.viewport[3] = kHeight;
    view.matrix[10] = -0.25; // depth -2 .. 2 of the cube's units

    std::vector<std::uint32_t> colour(std::size_t(kWidth) * kHeight), depth(colour.size());
    PointRasteriser::Picture picture{colour.data(), depth.data(), 0, 0, kWidth, kHeight};
    std::printf("%zu points, %dx%d, best of %d runs\n%5s %12s %12s %8s\n", n, kWidth, kHeight, runs, "size",
                "1 thread ms", "2 threads ms", "ratio");
    for (const float size : {1.0f, 5.0f, 9.0f}) {
        const PointRasteriser rasteriser(view, size, true);
        double best[2] = {1e30, 1e30};
        for (int run = 0; run < runs; ++run)
            for (const int threads : {1, 2}) {
                std::fill(colour.begin(), colour.end(), 0xFF000000u);
                std::fill(depth.begin(), depth.end(), 0xFFFFFFFFu);
                const auto start = std::chrono::steady_clock::now();
                rasteriser.Draw(picture, positions.data(), colours.data(), n, threads);
                const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
                best[threads - 1] = std::min(best[threads - 1], ms.count());
            }
        std::printf("%5.0f %12.1f %12.1f %7.2fx\n", double(size), best[0], best[1], best[0] / best[1]);
    }
    return 0;
}
