// The processor's point pass alone (PointRasteriser, no OpenGL): milliseconds to
// draw N random points of sizes 1, 3, 5 and 9, smooth and then square, into an
// 800 x 600 picture straight
// from three columns (in-range test, the ranges' mapping folded into the
// matrix, transform, clip, depth test, splat), with one band (thread) and
// with two, and nanoseconds a point with two; beside them the processor time
// a point of the two-thread pass (all threads), steadier on a busy machine;
// last the processor time a point of the density view's counting pass over
// the same points (PointCounter, two threads, each into its own grid).
// The figures are the best of the runs.
// Run:  build/bench/bench_rasteriser [points] [runs] [cloud]
#include "graph/CubeMapping.h"
#include "graph/DensityCounts.h"
#include "graph/PointCounter.h"
#include "graph/PointRasteriser.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <vector>

int main(int argc, char** argv)
{
    const std::size_t n = argc > 1 ? std::size_t(std::atoll(argv[1])) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // "cloud": the points crowd into four Gaussian clusters, as in
    // bench_cloud_gen's tables, instead of spreading evenly.
    const bool cloud = argc > 3 && std::strcmp(argv[3], "cloud") == 0;
    constexpr int kWidth = 800, kHeight = 600;

    // Values 0 .. 100 on each axis, a few beyond; seen from the front in an
    // orthographic projection (the cube -0.5 .. 0.5 over two thirds of the picture).
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> value(-2.0f, 102.0f);
    std::normal_distribution<float> gauss(0.0f, 1.0f);
    std::uniform_int_distribution<std::uint32_t> rgb(0, 0xFFFFFF);
    std::vector<float> x(n), y(n), z(n);
    std::vector<COLORREF> colours(n);
    struct Cluster {
        float x, y, z, spread;
    };
    const Cluster clusters[] = {{30, 60, 55, 6}, {65, 37, 35, 4}, {57, 70, 67, 3}, {40, 30, 65, 7.5f}};
    for (std::size_t i = 0; i < n; ++i) {
        if (cloud) {
            const Cluster& k = clusters[i % 4];
            x[i] = k.x + k.spread * gauss(random), y[i] = k.y + k.spread * gauss(random);
            z[i] = k.z + k.spread * gauss(random);
        } else {
            x[i] = value(random), y[i] = value(random), z[i] = value(random);
        }
        colours[i] = rgb(random);
    }
    const AxisRange range(0.0f, 100.0f);
    const CubeMapping mapping(range, range, range);
    double cubeToClip[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -0.25, 0, 0, 0, 0, 1}; // depth -2 .. 2 cube units
    PointRasteriser::View view;
    view.viewport[2] = kWidth, view.viewport[3] = kHeight;
    mapping.Fold(cubeToClip, view.matrix);
    std::copy(std::begin(mapping.low), std::end(mapping.low), view.low);
    std::copy(std::begin(mapping.high), std::end(mapping.high), view.high);
    const PointRasteriser::Points points{x.data(), y.data(), z.data(), colours.data(), nullptr, 0, n};

    std::vector<std::uint32_t> colour(std::size_t(kWidth) * kHeight), depth(colour.size());
    PointRasteriser::Picture picture{colour.data(), depth.data(), 0, 0, kWidth, kHeight};
    std::printf("%zu points, %dx%d, best of %d runs\n", n, kWidth, kHeight, runs);
    std::vector<DensityCounts> grids(2);
    for (const bool smooth : {true, false}) {
        std::printf("%s points\n%5s %12s %12s %8s %10s %14s %16s\n", smooth ? "smooth" : "square", "size",
                    "1 thread ms", "2 threads ms", "ratio", "ns/point", "cpu ns/point", "count cpu ns/pt");
        for (const float size : {1.0f, 3.0f, 5.0f, 9.0f}) {
            const PointRasteriser rasteriser(view, size, smooth);
            const PointCounter counter(rasteriser);
            double best[2] = {1e30, 1e30}, bestCpu = 1e30;
            for (int run = 0; run < runs; ++run)
                for (const int threads : {1, 2}) {
                    std::fill(colour.begin(), colour.end(), 0xFF000000u);
                    std::fill(depth.begin(), depth.end(), 0xFFFFFFFFu);
                    const auto start = std::chrono::steady_clock::now();
                    const std::clock_t cpuStart = std::clock();
                    rasteriser.Draw(picture, points, threads);
                    const double cpuMs = double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC;
                    const std::chrono::duration<double, std::milli> ms =
                        std::chrono::steady_clock::now() - start;
                    best[threads - 1] = std::min(best[threads - 1], ms.count());
                    if (threads == 2)
                        bestCpu = std::min(bestCpu, cpuMs);
                }
            double bestCount = 1e30;
            for (int run = 0; run < runs; ++run) {
                grids[0].Reset(kWidth, kHeight);
                const std::clock_t cpuStart = std::clock();
                counter.Count(grids, 0, 0, points, 2);
                bestCount = std::min(bestCount, double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC);
            }
            std::printf("%5.0f %12.1f %12.1f %7.2fx %10.2f %14.2f %16.2f\n", double(size), best[0], best[1],
                        best[0] / best[1], best[1] * 1e6 / double(n), bestCpu * 1e6 / double(n),
                        bestCount * 1e6 / double(n));
        }
    }
    return 0;
}
