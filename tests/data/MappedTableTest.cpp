#include "data/FeatureFileReader.h"
#include "data/FeatureTable.h"
#include "data/MappingGuard.h"

#include "Hdf5Files.h"
#include "NpyBytes.h"
#include "TempDir.h"
#include "support/Sanitizer.h"
#include "support/TablePoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Status = FeatureFileReader::Status;

constexpr int kPoints = 5000;
constexpr int kDims = 3;

// The table every layout below holds: point i, dimension d is d * 100000 + i
// (exact in float32 and in every type used, and distinct per column).
float Value(int i, int d)
{
    return float(d * 100000 + i);
}

std::vector<std::vector<float>> Expected()
{
    std::vector<std::vector<float>> points(kPoints);
    for (int i = 0; i < kPoints; ++i)
        for (int d = 0; d < kDims; ++d)
            points[std::size_t(i)].push_back(Value(i, d));
    return points;
}

// The values of dimension d, or all of them row by row / column by column.
template <typename T> std::vector<T> Column(int d)
{
    std::vector<T> out;
    for (int i = 0; i < kPoints; ++i)
        out.push_back(T(Value(i, d)));
    return out;
}
template <typename T> std::vector<T> AllValues(bool fortran)
{
    std::vector<T> out;
    for (int a = 0; a < (fortran ? kDims : kPoints); ++a)
        for (int b = 0; b < (fortran ? kPoints : kDims); ++b)
            out.push_back(T(fortran ? Value(b, a) : Value(a, b)));
    return out;
}

std::string Shape()
{
    return "(" + std::to_string(kPoints) + ", " + std::to_string(kDims) + ")";
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
}

std::string NpyFile(const std::string& descr, bool fortran, const std::string& values)
{
    return NpyBytes::File(NpyBytes::Dict(descr, fortran, Shape()), values);
}

// A group of one contiguous (or chunked) 1-D dataset per column.
bool WriteColumns(const std::string& file, hid_t fileType, const Hdf5Storage& storage = {})
{
    bool ok = true;
    for (int d = 0; d < kDims; ++d) {
        const std::vector<double> values = Column<double>(d);
        ok = ok && Hdf5Files::Write(file, d == 0, "/cols/c" + std::to_string(d), {hsize_t(kPoints)}, fileType,
                                    H5T_NATIVE_DOUBLE, values.data(), storage);
    }
    return ok;
}

bool Write2D(const std::string& file, hid_t fileType, const Hdf5Storage& storage = {})
{
    const std::vector<double> values = AllValues<double>(false);
    return Hdf5Files::Write(file, true, "/t", {hsize_t(kPoints), hsize_t(kDims)}, fileType, H5T_NATIVE_DOUBLE,
                            values.data(), storage);
}

// An empty file whose HDF5 data start after a user block of 512 bytes: the
// values' offsets count from the file's start.
bool CreateWithUserBlock(const std::string& file)
{
    const hid_t create = H5Pcreate(H5P_FILE_CREATE);
    H5Pset_userblock(create, 512);
    const hid_t f = H5Fcreate(file.c_str(), H5F_ACC_TRUNC, create, H5P_DEFAULT);
    H5Pclose(create);
    return f >= 0 && H5Fclose(f) >= 0;
}

} // namespace

// Which layouts are read straight from the file's mapping and which are
// converted into owned columns: the same values either way.
TEST(MappedTable, LayoutsMapOrConvertToTheSameTable)
{
    TempDir dir;
    struct Row {
        const char* name;
        std::function<bool(const std::string& file)> make;
        bool mapped;
    };
    const Row rows[] = {
        {".npy float32 little-endian Fortran order",
         [&](const std::string& f) {
             WriteFile(f, NpyFile("<f4", true, NpyBytes::Values(AllValues<float>(true))));
             return true;
         },
         true},
        {".npy float32 little-endian C order",
         [&](const std::string& f) {
             WriteFile(f, NpyFile("<f4", false, NpyBytes::Values(AllValues<float>(false))));
             return true;
         },
         false},
        {".npy float32 big-endian Fortran order",
         [&](const std::string& f) {
             WriteFile(f, NpyFile(">f4", true, NpyBytes::Values(AllValues<float>(true), true)));
             return true;
         },
         false},
        {".npy float64 Fortran order",
         [&](const std::string& f) {
             WriteFile(f, NpyFile("<f8", true, NpyBytes::Values(AllValues<double>(true))));
             return true;
         },
         false},
        {"HDF5 group of contiguous float32 columns",
         [&](const std::string& f) { return WriteColumns(f, H5T_IEEE_F32LE); }, true},
        {"HDF5 group of chunked float32 columns",
         [&](const std::string& f) {
             return WriteColumns(f, H5T_IEEE_F32LE, {true, false, false, 0});
         },
         false},
        {"HDF5 group of big-endian float32 columns",
         [&](const std::string& f) { return WriteColumns(f, H5T_IEEE_F32BE); }, false},
        {"HDF5 group of float64 columns",
         [&](const std::string& f) { return WriteColumns(f, H5T_IEEE_F64LE); }, false},
        {"HDF5 2-D contiguous float32", [&](const std::string& f) { return Write2D(f, H5T_IEEE_F32LE); },
         false},
        {"HDF5 group of contiguous float32 columns after a user block",
         [&](const std::string& f) {
             bool ok = CreateWithUserBlock(f);
             for (int d = 0; d < kDims; ++d) {
                 const std::vector<float> values = Column<float>(d);
                 ok = ok && Hdf5Files::Write(f, false, "/cols/c" + std::to_string(d), {hsize_t(kPoints)},
                                             H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, values.data());
             }
             return ok;
         },
         true},
        {"HDF5 2-D contiguous float32 after a user block",
         [&](const std::string& f) {
             const std::vector<float> values = AllValues<float>(false);
             return CreateWithUserBlock(f) &&
                    Hdf5Files::Write(f, false, "/t", {hsize_t(kPoints), hsize_t(kDims)}, H5T_IEEE_F32LE,
                                     H5T_NATIVE_FLOAT, values.data());
         },
         false},
        {"HDF5 2-D contiguous big-endian int32",
         [&](const std::string& f) { return Write2D(f, H5T_STD_I32BE); }, false},
        {"HDF5 2-D deflated float32",
         [&](const std::string& f) {
             return Write2D(f, H5T_IEEE_F32LE, {true, true, true, 0});
         },
         false},
    };
    const std::vector<std::vector<float>> expected = Expected();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = (dir.Path() / "table.dat").string();
        ASSERT_TRUE(row.make(file));
        FeatureTable table;
        const auto result = FeatureFileReader::ReadFile(file, table);
        ASSERT_TRUE(result.Ok()) << result.message;
        EXPECT_EQ(table.dimCount, kDims);
        EXPECT_EQ(table.pointCount, kPoints);
        EXPECT_EQ(table.columns.MapsFile(), row.mapped);
        EXPECT_FALSE(table.SourceChanged());
        EXPECT_TRUE(TablePoints(table) == expected);

        // A copy reads the same; writing to it leaves the original alone.
        FeatureTable copy = table;
        EXPECT_TRUE(TablePoints(copy) == expected);
        copy.MutableColumn(1)[7] = -1.0f;
        EXPECT_FALSE(copy.columns.MapsFile());
        EXPECT_EQ(copy.Column(1)[7], -1.0f);
        EXPECT_EQ(copy.Column(2)[9], Value(9, 2));
        EXPECT_EQ(table.Column(1)[7], Value(7, 1));
        EXPECT_EQ(table.columns.MapsFile(), row.mapped);
        ::unlink(file.c_str()); // a mapped table outlives its file's name
        EXPECT_TRUE(TablePoints(table) == expected);
    }
}

// A value that is not a number is refused with its place, mapped or not.
TEST(MappedTable, NotANumberInAMappedColumnIsRefused)
{
    TempDir dir;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        float bad;
        int point;
        int dim;
        bool hdf5;
    };
    const Row rows[] = {{nan, 0, 0, false},
                        {inf, 4321, 1, false},
                        {-inf, kPoints - 1, 2, false},
                        {nan, 17, 2, true},
                        {inf, 0, 1, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.point << "," << row.dim << (row.hdf5 ? " HDF5" : " npy"));
        const std::string file = (dir.Path() / "bad.dat").string();
        if (row.hdf5) {
            for (int d = 0; d < kDims; ++d) {
                std::vector<float> values = Column<float>(d);
                if (d == row.dim)
                    values[std::size_t(row.point)] = row.bad;
                ASSERT_TRUE(Hdf5Files::Write(file, d == 0, "/cols/c" + std::to_string(d), {hsize_t(kPoints)},
                                             H5T_IEEE_F32LE, H5T_NATIVE_FLOAT, values.data()));
            }
        } else {
            std::vector<float> values = AllValues<float>(true);
            values[std::size_t(row.dim * kPoints + row.point)] = row.bad;
            WriteFile(file, NpyFile("<f4", true, NpyBytes::Values(values)));
        }
        FeatureTable table;
        const auto result = FeatureFileReader::ReadFile(file, table);
        EXPECT_EQ(result.status, Status::TooFewNumbers);
        EXPECT_EQ(result.message, "Row " + std::to_string(row.point + 1) + ", column " +
                                      std::to_string(row.dim + 1) + " is not a number. Abandoning file.");
        EXPECT_FALSE(table.HasData());
    }
}

// A mapped table counts its bytes against the memory guard as an owned one does.
TEST(MappedTable, MemoryGuardCountsMappedBytes)
{
    TempDir dir;
    const std::string npy = (dir.Path() / "t.npy").string();
    WriteFile(npy, NpyFile("<f4", true, NpyBytes::Values(AllValues<float>(true))));
    const std::string h5 = (dir.Path() / "t.h5").string();
    ASSERT_TRUE(WriteColumns(h5, H5T_IEEE_F32LE));
    const std::int64_t bytes = std::int64_t(kPoints) * kDims * 4;
    for (const std::string& file : {npy, h5}) {
        SCOPED_TRACE(file);
        FeatureFileReader::Options options;
        options.memoryLimit = bytes - 1;
        FeatureTable table;
        auto result = FeatureFileReader::ReadFile(file, table, options);
        EXPECT_EQ(result.status, Status::OutOfMemory);
        EXPECT_EQ(result.message, "Not enough memory for 3 * 5000 numbers. Abandoning file.");
        EXPECT_FALSE(table.HasData());
        options.memoryLimit = bytes;
        result = FeatureFileReader::ReadFile(file, table, options);
        EXPECT_TRUE(result.Ok()) << result.message;
        EXPECT_TRUE(table.columns.MapsFile());
    }
}

// A file cut short or emptied while its table is shown: every value can still
// be read (what the file lost reads as zeros) and the table says it changed.
TEST(MappedTable, FileCutShortUnderTheTableNeverCrashes)
{
    TempDir dir;
    const long page = ::sysconf(_SC_PAGE_SIZE);
    // Columns of several pages each, so that a cut leaves some pages and loses others.
    const int points = int(page) * 3;
    std::vector<float> values(std::size_t(points) * 2);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = float(k % 1000 + 1);
    const std::string bytes = NpyBytes::File(
        NpyBytes::Dict("<f4", true, "(" + std::to_string(points) + ", 2)"), NpyBytes::Values(values));
    const std::int64_t header = std::int64_t(bytes.size() - values.size() * 4);
    struct Row {
        const char* name;
        std::int64_t keep; // bytes left in the file
    };
    const Row rows[] = {{"emptied", 0},
                        {"cut inside the first column", header + page * 2 + 12},
                        {"cut inside the second column", header + std::int64_t(points) * 4 + page * 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = dir.Write("t.npy", bytes);
        FeatureTable table;
        ASSERT_TRUE(FeatureFileReader::ReadFile(file, table).Ok());
        ASSERT_TRUE(table.columns.MapsFile());
        const FeatureTable copy = table;
        ASSERT_EQ(::truncate(file.c_str(), off_t(row.keep)), 0);

        // The bytes the file still holds read as they were, the rest as zeros.
        double sum = 0;
        for (std::size_t d = 0; d < table.columns.size(); ++d) {
            for (std::size_t i = 0; i < table.Column(d).size(); ++i) {
                const float v = table.Column(d)[i];
                const std::int64_t at = header + std::int64_t(d * std::size_t(points) + i) * 4;
                const float want = at < row.keep ? values[d * std::size_t(points) + i] : 0.0f;
                if (v != want) {
                    ADD_FAILURE() << "column " << d << " point " << i << ": " << v << " not " << want;
                    d = table.columns.size() - 1;
                    break;
                }
                sum += v;
            }
        }
        EXPECT_TRUE(table.SourceChanged());
        EXPECT_TRUE(copy.SourceChanged()) << "a copy shares the mapping";
        EXPECT_GE(sum, 0.0);
    }
}

// A SIGBUS that is not a mapped table's (a fault in a mapping of our own that
// is not registered, or one sent) still ends the program as it would have
// without the guard: killed by the signal, or under AddressSanitizer (whose
// handler was there first) by its report and exit.
namespace {

bool EndedByBusError(int status)
{
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGBUS) ||
           (kAddressSanitizer && WIFEXITED(status) && WEXITSTATUS(status) != 0);
}

} // namespace

TEST(MappedTableDeathTest, OtherBusErrorsStillEndTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempDir dir;
    const std::string npy = (dir.Path() / "t.npy").string();
    WriteFile(npy, NpyFile("<f4", true, NpyBytes::Values(AllValues<float>(true))));
    FeatureTable table; // installs the guard, which then watches this table only
    ASSERT_TRUE(FeatureFileReader::ReadFile(npy, table).Ok());
    ASSERT_TRUE(table.columns.MapsFile());

    const std::string other = dir.Write("other", std::string(8192, 'x'));
    EXPECT_EXIT(
        {
            const int fd = ::open(other.c_str(), O_RDONLY);
            const auto* bytes =
                static_cast<const volatile char*>(::mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0));
            if (::truncate(other.c_str(), 0) == 0)
                std::_Exit(bytes[4096] == 'x' ? 3 : 4); // the read faults
            std::_Exit(5);
        },
        EndedByBusError, "");
    EXPECT_EXIT(::raise(SIGBUS), EndedByBusError, "");
}

// A table converted in shares side by side names the first value that is not
// a number in the file's order, whichever share meets one first.
TEST(MappedTable, ConversionNamesTheFirstBadValueInFileOrder)
{
    TempDir dir;
    constexpr int kRows = 300000; // several blocks in each of two shares
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        bool fortran;
        std::vector<std::pair<int, int>> bad; // (point, dimension)
        std::pair<int, int> named;
    };
    const Row rows[] = {
        {"C order, in both shares", false, {{250000, 0}, {100000, 1}}, {100000, 1}},
        {"C order, in the second share only", false, {{290000, 1}, {160000, 0}}, {160000, 0}},
        {"C order, two in one row", false, {{7, 1}, {7, 0}}, {7, 0}},
        {"Fortran order float64, in both columns", true, {{290000, 0}, {3, 1}}, {290000, 0}},
        {"Fortran order float64, late in the second column", true, {{299999, 1}}, {299999, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<double> values(std::size_t(kRows) * 2);
        for (std::size_t k = 0; k < values.size(); ++k)
            values[k] = double(k % 1000);
        for (const auto& [point, dim] : row.bad)
            values[row.fortran ? std::size_t(dim) * kRows + std::size_t(point)
                               : std::size_t(point) * 2 + std::size_t(dim)] = nan;
        const std::string shape = "(" + std::to_string(kRows) + ", 2)";
        const std::string bytes =
            row.fortran ? NpyBytes::File(NpyBytes::Dict("<f8", true, shape), NpyBytes::Values(values))
                        : NpyBytes::File(NpyBytes::Dict("<f4", false, shape),
                                         NpyBytes::Values(std::vector<float>(values.begin(), values.end())));
        FeatureTable table;
        const auto result = FeatureFileReader::ReadFile(dir.Write("t.npy", bytes), table);
        EXPECT_EQ(result.status, Status::TooFewNumbers);
        EXPECT_EQ(result.message, "Row " + std::to_string(row.named.first + 1) + ", column " +
                                      std::to_string(row.named.second + 1) +
                                      " is not a number. Abandoning file.");
        EXPECT_FALSE(table.HasData());
    }
}

// A table the HDF5 library converts (here a deflated one) tells how far it
// has come, counted in values, and stops on Cancel leaving nothing held.
TEST(MappedTable, Hdf5ConversionTellsProgressAndStops)
{
    TempDir dir;
    const std::string file = (dir.Path() / "t.h5").string();
    constexpr hsize_t kRows = 4000000; // long enough to be seen half-way
    std::vector<float> values(kRows * 2);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = float(k % 1000);
    Hdf5Storage storage{true, true, false, 0};
    storage.chunkRows = 65536;
    ASSERT_TRUE(Hdf5Files::Write(file, true, "/t", {kRows, 2}, H5T_IEEE_F32LE, H5T_NATIVE_FLOAT,
                                 values.data(), storage));
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled half-way" : "read to the end");
        bool halfWay = false;
        FeatureFileReader::Options options;
        options.progress = [&](std::int64_t done, std::int64_t total) {
            if (total == std::int64_t(kRows) * 2 && done > 0 && done < total)
                halfWay = true;
            return !(cancel && halfWay);
        };
        FeatureTable table;
        const auto result = FeatureFileReader::ReadFile(file, table, options);
        EXPECT_TRUE(halfWay);
        EXPECT_EQ(result.status, cancel ? Status::Cancelled : Status::Ok) << result.message;
        EXPECT_EQ(table.HasData(), !cancel);
    }
}
