#include "batch/CInfoCommand.h"

#include "data/Hdf5Files.h"
#include "data/NpyBytes.h"
#include "data/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

Outcome RunInfo(std::vector<std::string> args)
{
    args.insert(args.begin(), {"kordane", "--info"});
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    std::ostringstream out, err;
    const int code = CInfoCommand::Run(int(argv.size()), argv.data(), out, err);
    return {code, out.str(), err.str()};
}

} // namespace

TEST(InfoCommand, PrintsCountsAndRanges)
{
    TempDir dir;
    struct Row {
        std::string bytes;
        Outcome expected;
    };
    const Row rows[] = {
        {"x y z\n1.5, 2, -3e-1\n0.25 4 7\n",
         {0, "points 2\ndimensions 3\ndim 1 min 0.25 max 1.5\ndim 2 min 2 max 4\ndim 3 min -0.3 max 7\n",
          ""}},
        {"0.1\n-1e-7\n3.4028235e38\n",
         {0, "points 3\ndimensions 1\ndim 1 min -1e-07 max 3.4028235e+38\n", ""}},
        // Longer columns, with the ends in the last values and zeros of both
        // signs: the first zero met decides the sign shown.
        {"2\n0\n3\n3\n3\n3\n3\n3\n-0\n4\n1\n", {0, "points 11\ndimensions 1\ndim 1 min 0 max 4\n", ""}},
        {"-1\n-0\n-2\n-2\n-2\n-2\n-2\n-2\n0\n-2\n-3\n",
         {0, "points 11\ndimensions 1\ndim 1 min -3 max -0\n", ""}},
        {"", {1, "", "kordane: FILE: No data read from file. Abandoning file.\n"}},
        {"1 2 3\n4 5 6 7\n",
         {1, "", "kordane: FILE: Error: expected to read 3 * 2 = 6 numbers, read 7 instead\n"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        const std::string file = dir.Write("t.txt", row.bytes);
        const Outcome outcome = RunInfo({file});
        EXPECT_EQ(outcome.code, row.expected.code);
        EXPECT_EQ(outcome.out, row.expected.out);
        std::string err = row.expected.err; // "FILE" stands for the file's path
        if (const std::size_t at = err.find("FILE"); at != std::string::npos)
            err.replace(at, 4, file);
        EXPECT_EQ(outcome.err, err);
    }
}

// A NumPy file prints exactly what the same values written as text print,
// whatever its name ends in; one it cannot take says why.
TEST(InfoCommand, NumPyFilesPrintAsTheirText)
{
    TempDir dir;
    const std::vector<double> values = {0.1, -1e-7, 2, 3.4028235e38, -0.0, 16777217, 1.0 / 3, 1e-45};
    std::string text;
    for (std::size_t k = 0; k < values.size(); ++k) {
        char number[40];
        std::snprintf(number, sizeof number, "%.17g", values[k]);
        text += number;
        text += k % 2 == 1 ? "\n" : " ";
    }
    const Outcome fromText = RunInfo({dir.Write("t.txt", text)});
    ASSERT_EQ(fromText.code, 0) << fromText.err;
    for (const bool fortran : {false, true}) {
        SCOPED_TRACE(fortran ? "Fortran order" : "C order");
        std::vector<double> stored = values;
        if (fortran) {
            stored.clear();
            for (std::size_t d = 0; d < 2; ++d)
                for (std::size_t i = 0; i < values.size() / 2; ++i)
                    stored.push_back(values[i * 2 + d]);
        }
        const Outcome fromNpy =
            RunInfo({dir.Write("t.dat", NpyBytes::File(NpyBytes::Dict(">f8", fortran, "(4, 2)"),
                                                       NpyBytes::Values(stored, true)))});
        EXPECT_EQ(fromNpy.code, 0);
        EXPECT_EQ(fromNpy.out, fromText.out);
        EXPECT_EQ(fromNpy.err, "");
        // The same as 32-bit floats: read in place from the file in Fortran
        // order, converted in C order; the same lines either way.
        const Outcome fromFloats = RunInfo({dir.Write(
            "f.dat", NpyBytes::File(NpyBytes::Dict("<f4", fortran, "(4, 2)"),
                                    NpyBytes::Values(std::vector<float>(stored.begin(), stored.end()))))});
        EXPECT_EQ(fromFloats.code, 0);
        EXPECT_EQ(fromFloats.out, fromText.out);
    }
    // And as an HDF5 group of two contiguous float32 columns, also read in place.
    const std::string columns = (dir.Path() / "c.h5").string();
    for (std::size_t d = 0; d < 2; ++d) {
        std::vector<float> column; // rounded here: the library's own rounding overflows near the float limit
        for (std::size_t i = d; i < values.size(); i += 2)
            column.push_back(float(values[i]));
        ASSERT_TRUE(Hdf5Files::Write(columns, d == 0, "/t/c" + std::to_string(d), {column.size()},
                                     H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, column.data()));
    }
    const Outcome fromColumns = RunInfo({columns});
    EXPECT_EQ(fromColumns.code, 0) << fromColumns.err;
    EXPECT_EQ(fromColumns.out, fromText.out);
    const std::string bad =
        dir.Write("bad.npy", NpyBytes::File(NpyBytes::Dict("<c8", false, "(1,)"), "12345678"));
    const Outcome refused = RunInfo({bad});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "kordane: " + bad + ": NumPy file: complex numbers cannot be read. Abandoning file.\n");
}

// An HDF5 file of several tables names them; --dataset takes one, which
// prints what its values as text print.
TEST(InfoCommand, HdfFilesTakeTheirTableByPath)
{
    TempDir dir;
    const double values[] = {0.1, -2, 3.5, 4e10, 5, -0.0};
    const std::string file = (dir.Path() / "t.h5").string();
    ASSERT_TRUE(
        Hdf5Files::Write(file, true, "/run/points", {3, 2}, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, values));
    ASSERT_TRUE(Hdf5Files::Write(file, false, "/other", {2, 3}, H5T_IEEE_F32LE, H5T_NATIVE_DOUBLE, values));
    const Outcome several = RunInfo({file});
    EXPECT_EQ(several.code, 1);
    EXPECT_EQ(several.out, "");
    EXPECT_EQ(several.err,
              "kordane: " + file +
                  ": HDF5 file holds several tables, choose one with --dataset: /other /run/points\n");

    const Outcome fromText = RunInfo({dir.Write("t.txt", "0.1 -2\n3.5 4e10\n5 -0\n")});
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {file, "--dataset", "/run/points"}, {"--dataset=/run/points", file}}) {
        const Outcome taken = RunInfo(args);
        EXPECT_EQ(taken.code, 0) << taken.err;
        EXPECT_EQ(taken.out, fromText.out);
    }
    const Outcome bad = RunInfo({file, "--dataset", "run"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("--dataset"), std::string::npos);
}

TEST(InfoCommand, UnopenableFileAndUsage)
{
    const Outcome missing = RunInfo({"/nonexistent/file.txt"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "kordane: /nonexistent/file.txt: Couldn't open file\n");

    const Outcome none = RunInfo({});
    EXPECT_EQ(none.code, 2);
    EXPECT_NE(none.err.find("usage"), std::string::npos);
}

TEST(InfoCommand, ProgramRunsWithoutADisplay)
{
    const char* binary = std::getenv("KORDANE_BINARY");
    if (binary == nullptr)
        binary = KORDANE_BINARY_PATH;
    TempDir dir;
    const std::string good = dir.Write("good.txt", "1 2\n3 4\n");
    const std::string bad = dir.Write("bad.txt", "1 2\n3\n");
    struct Row {
        std::string path;
        int code;
        std::string out;
    };
    const Row rows[] = {
        {good, 0, "points 2\ndimensions 2\ndim 1 min 1 max 3\ndim 2 min 2 max 4\n"},
        {bad, 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                                    std::string(binary) + "' --info '" + row.path + "' 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char chunk[256];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
            out.append(chunk, n);
        const int status = ::pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), row.code);
        EXPECT_EQ(out, row.out);
    }
}

// Output that cannot be written is a failure with its reason, not a silent
// exit 1 (a full disk) or the end of the program by a signal (a closed pipe).
TEST(InfoCommand, AFailedWriteOfTheOutputSaysWhy)
{
    const char* binary = std::getenv("KORDANE_BINARY");
    if (binary == nullptr)
        binary = KORDANE_BINARY_PATH;
    TempDir dir;
    // Enough lines that the output is written before the program ends.
    std::string table;
    for (int d = 0; d < 4000; ++d)
        table += std::to_string(d) + (d + 1 < 4000 ? " " : "\n");
    const std::string file = dir.Write("wide.txt", table + table);
    struct Row {
        const char* name;
        std::string redirect; // where the program's output goes, in the shell's words
        std::string message;
    };
    const std::string err = (dir.Path() / "err.txt").string();
    const Row rows[] = {
        {"a full device", ">/dev/full", "kordane: standard output: No space left on device\n"},
        {"a pipe whose reader has gone", "| true", "kordane: standard output: Broken pipe\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The status is the program's, also at the head of a pipe.
        const std::string command = "bash -c \"set -o pipefail; env -u DISPLAY -u WAYLAND_DISPLAY '" +
                                    std::string(binary) + "' --info '" + file + "' 2>'" + err + "' " +
                                    row.redirect + "\"";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::ifstream in(err);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str(), row.message);
    }
}

TEST(InfoCommand, NamesThatWouldBreakTheLineAreQuoted)
{
    const Outcome missing = RunInfo({"/nonexistent/a\nb.csv"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "kordane: '/nonexistent/a\\nb.csv': Couldn't open file\n");
}
