// Writes a point cloud of POINTS x 4 numbers (x, y, z and a colour index) for
// the viewer benchmarks: a few Gaussian clusters and a noisy helix filling the
// cube, so that the picture covers much of the plot as real measurements do.
// One header line, comma-separated values, the same file for every run.
//
//   bench_cloud_gen OUT POINTS
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT POINTS\n", argv[0]);
        return 2;
    }
    const long points = std::atol(argv[2]);
    if (points <= 0) {
        std::fprintf(stderr, "POINTS must be a positive number\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    static char buffer[1 << 20];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);

    std::mt19937_64 random(20261216);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    struct Cluster {
        double x, y, z, spread;
    };
    const Cluster clusters[] = {
        {-4.0, 2.0, 1.0, 1.2}, {3.0, -2.5, -3.0, 0.8}, {1.5, 4.0, 3.5, 0.6}, {-2.0, -4.0, 3.0, 1.5}};
    constexpr int kClusters = int(sizeof clusters / sizeof clusters[0]);

    std::fputs("x,y,z,c\n", out);
    for (long i = 0; i < points; ++i) {
        const int kind = int(unit(random) * (kClusters + 2));
        double x, y, z, c;
        if (kind < kClusters) {
            const Cluster& k = clusters[kind];
            x = k.x + k.spread * gauss(random);
            y = k.y + k.spread * gauss(random);
            z = k.z + k.spread * gauss(random);
            c = kind * 10.0 + 2.0 * gauss(random);
        } else {
            // A helix along Y through the whole cube.
            const double t = unit(random);
            const double a = t * 6.0 * M_PI;
            x = 5.0 * std::cos(a) + 0.3 * gauss(random);
            z = 5.0 * std::sin(a) + 0.3 * gauss(random);
            y = -6.0 + 12.0 * t + 0.3 * gauss(random);
            c = 40.0 + 20.0 * t;
        }
        std::fprintf(out, "%.4f,%.4f,%.4f,%.3f\n", x, y, z, c);
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
