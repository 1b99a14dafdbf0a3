// Writes a feature file of POINTS x DIMS numbers (default 1,000,000 x 8, about
// 80 MB) for the reader benchmarks: one header line, comma-separated values with
// mixed signs, plain decimals and exponents, the same file for every run.
//
//   bench_reader_gen OUT [POINTS] [DIMS]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT [POINTS] [DIMS]\n", argv[0]);
        return 2;
    }
    const long points = argc > 2 ? std::atol(argv[2]) : 1000000;
    const int dims = argc > 3 ? std::atoi(argv[3]) : 8;
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 12);
    std::uniform_int_distribution<int> style(0, 3);

    std::string line;
    for (int d = 0; d < dims; ++d)
        line += (d ? ",f" : "f") + std::to_string(d + 1);
    line += '\n';
    std::fputs(line.c_str(), out);
    char number[40];
    for (long i = 0; i < points; ++i) {
        line.clear();
        for (int d = 0; d < dims; ++d) {
            const double m = mantissa(random);
            switch (style(random)) {
            case 0:
                std::snprintf(number, sizeof number, "%.5f", m);
                break; // -3.14159
            case 1:
                std::snprintf(number, sizeof number, "%.4e", m * 1e-3);
                break; // 1.2345e-03
            case 2:
                std::snprintf(number, sizeof number, "%.6g", m * 1000.0);
                break; // -2718.28
            default:
                std::snprintf(number, sizeof number, "%.3E", m * std::pow(10.0, exponent(random)));
                break;
            }
            if (d)
                line += ',';
            line += number;
        }
        line += '\n';
        std::fputs(line.c_str(), out);
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
