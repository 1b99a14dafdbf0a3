/*
 * Exercises FeatureFileReader::ReadFile on HDF5 files that each test first builds in a temporary
 * directory, mostly through Hdf5Files. The tests that go through layouts or refusals are tables of
 * rows: a row's make function writes the file, then one shared loop reads it and compares the
 * outcome with the row's expectations. Accepted files are checked by values and column names,
 * refused ones by status, exact message and a table left without data. The last test takes a valid
 * file and reads ever longer prefixes of it.
 */
#include "data/Hdf5Reader.h"

#include "data/ColumnNames.h"
#include "data/FeatureFileReader.h"

#include "Hdf5Files.h"
#include "TempDir.h"
#include "support/TablePoints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Status = FeatureFileReader::Status;

// Written with extents {3, 2} this gives the points (1,2), (3,4), (5,6); with {2, 3} the same six
// numbers give two points of three.
const std::vector<double> kSix = {1, 2, 3, 4, 5, 6}; // 3 points of 2, row by row

} // namespace

// Every layout that holds a table, read by content under any name.
TEST(Hdf5Reader, ReadsTablesOfEveryLayout)
{
    TempDir dir;
    struct Row {
        const char* name;
        std::function<bool(const std::string& file)> make;
        // Passed on as Options::dataset; empty leaves the choice to the reader, which works here
        // because those files hold a single table.
        std::string dataset;
        std::vector<std::vector<float>> points;
        std::vector<std::string> names;
    };
    // 16777217 is 2^24 + 1, the first positive integer float32 cannot hold. It lies halfway
    // between 16777216 and 16777218, and the tie goes to the even significand, so 16777216 is
    // expected.
    const std::int64_t ints[] = {1, -2, 16777217, 4, 5, 6};
    const double column[] = {0.1, 0.2, 0.3};
    const double other[] = {7, 8, 9};
    const Row rows[] = {
        {"2-D float32 deep in groups, contiguous",
         [&](const std::string& f) {
             return Hdf5Files::Write(f, true, "/a/b/table", {3, 2}, H5T_IEEE_F32LE, H5T_NATIVE_DOUBLE,
                                     kSix.data());
         },
         "",
         {{1, 2}, {3, 4}, {5, 6}},
         {}},
        {"2-D float64 chunked, shuffled and deflated",
         [&](const std::string& f) {
             // The braces fill chunked, deflate, shuffle and missingFilter in that order.
             // chunkRows keeps its default of 3, so one chunk holds the whole table.
             return Hdf5Files::Write(f, true, "/t", {3, 2}, H5T_IEEE_F64BE, H5T_NATIVE_DOUBLE, kSix.data(),
                                     {true, true, true, 0});
         },
         "",
         {{1, 2}, {3, 4}, {5, 6}},
         {}},
        {"2-D big-endian int64, rounded as its text",
         [&](const std::string& f) {
             return Hdf5Files::Write(f, true, "/i", {3, 2}, H5T_STD_I64BE, H5T_NATIVE_INT64, ints);
         },
         "",
         {{1, -2}, {16777216, 4}, {5, 6}},
         {}},
        {"a group of columns, named after them",
         [&](const std::string& f) {
             // Only the first Write may create the file: create truncates, so passing true again
             // would throw away /cols/x. The columns differ in stored type, float64 and uint8, yet
             // must come out as one table.
             return Hdf5Files::Write(f, true, "/cols/x", {3}, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, column) &&
                    Hdf5Files::Write(f, false, "/cols/y", {3}, H5T_STD_U8LE, H5T_NATIVE_DOUBLE, other);
         },
         "",
         {{0.1f, 7}, {0.2f, 8}, {0.3f, 9}},
         {"x", "y"}},
        {"pandas' fixed format, named by block0_items",
         [&](const std::string& f) {
             // axis1 is numeric and one-dimensional too, but must not count as a second table: the
             // read names no dataset and still has to succeed.
             const std::int64_t index[] = {0, 1, 2};
             return Hdf5Files::Write(f, true, "/df/block0_values", {3, 2}, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE,
                                     kSix.data()) &&
                    Hdf5Files::Write(f, false, "/df/axis1", {3}, H5T_STD_I64LE, H5T_NATIVE_INT64, index) &&
                    Hdf5Files::WriteStrings(f, "/df/block0_items", {"speed", "mass"}, 5);
         },
         "",
         {{1, 2}, {3, 4}, {5, 6}},
         {"speed", "mass"}},
        {"one of two named: a group of columns beside a matrix",
         [&](const std::string& f) {
             // This file holds two tables, so the row has to name one, and the name is that of a
             // group and not of a dataset.
             return Hdf5Files::Write(f, true, "/m1", {3, 2}, H5T_IEEE_F32LE, H5T_NATIVE_DOUBLE,
                                     kSix.data()) &&
                    Hdf5Files::Write(f, false, "/cols/x", {3}, H5T_IEEE_F32LE, H5T_NATIVE_DOUBLE, column) &&
                    Hdf5Files::Write(f, false, "/cols/y", {3}, H5T_STD_I16BE, H5T_NATIVE_DOUBLE, other);
         },
         "/cols",
         {{0.1f, 7}, {0.2f, 8}, {0.3f, 9}},
         {"x", "y"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row reuses this path, which works because each make function starts with a Write
        // that truncates the old file.
        const std::string file = (dir.Path() / "t.dat").string();
        ASSERT_TRUE(row.make(file));
        FeatureFileReader::Options options;
        options.dataset = row.dataset;
        FeatureTable table;
        const auto result = FeatureFileReader::ReadFile(file, table, options);
        ASSERT_TRUE(result.Ok()) << result.message;
        // Compared exactly, so the expected 0.1f is the float32 nearest to the double 0.1 that was
        // written.
        EXPECT_EQ(TablePoints(table), row.points);
        if (row.names.empty())
            EXPECT_TRUE(result.headerLine.empty());
        else
            EXPECT_EQ(ColumnNames::FromHeader(result.headerLine, table.dimCount), row.names);
    }
}

TEST(Hdf5Reader, SeveralTablesAreListedOrTheFirstTaken)
{
    TempDir dir;
    const std::string file = (dir.Path() / "two.h5").string();
    // /b is written before /a, so the order "/a /b" in the message cannot come from the order of
    // writing. The shapes differ so that dimCount tells which was read: 2 for /b, 3 for /a.
    ASSERT_TRUE(Hdf5Files::Write(file, true, "/b", {3, 2}, H5T_IEEE_F32LE, H5T_NATIVE_DOUBLE, kSix.data()));
    ASSERT_TRUE(Hdf5Files::Write(file, false, "/a", {2, 3}, H5T_IEEE_F32LE, H5T_NATIVE_DOUBLE, kSix.data()));
    FeatureTable table;
    FeatureFileReader::Options options;
    auto result = FeatureFileReader::ReadFile(file, table, options);
    EXPECT_EQ(result.status, Status::BadFormat);
    EXPECT_EQ(result.message, "HDF5 file holds several tables, choose one with --dataset: /a /b");
    EXPECT_FALSE(table.HasData());
    options.dataset = "/b";
    result = FeatureFileReader::ReadFile(file, table, options);
    ASSERT_TRUE(result.Ok()) << result.message;
    EXPECT_EQ(table.dimCount, 2);
    // The table still holds /b from the read before, so this also checks that a failed read leaves
    // no old data behind.
    options.dataset = "/c";
    result = FeatureFileReader::ReadFile(file, table, options);
    EXPECT_EQ(result.message, "HDF5 file: no table /c. Abandoning file.");
    EXPECT_FALSE(table.HasData());
    // The name is cleared so that firstDataset alone decides.
    options.dataset.clear();
    options.firstDataset = true;
    result = FeatureFileReader::ReadFile(file, table, options);
    ASSERT_TRUE(result.Ok()) << result.message;
    EXPECT_EQ(table.dimCount, 3); // "/a"
}

TEST(Hdf5Reader, RefusesWhatItCannotTake)
{
    TempDir dir;
    const double withNan[] = {1, 2, 3, std::numeric_limits<double>::quiet_NaN(), 5, 6};
    // 1e39 is finite as a double but above the float32 maximum of about 3.4e38, so it has no
    // finite float32 value.
    const double tooBig[] = {1, 1e39};
    const double a[] = {1, 2, 3};
    const double b[] = {1, 2};
    struct Row {
        const char* name;
        std::function<bool(const std::string& file)> make;
        Status status;
        std::string message;
    };
    const Row rows[] = {
        {"a compound dataset",
         [](const std::string& f) { return Hdf5Files::WriteCompound(f, true, "/points"); }, Status::BadFormat,
         "HDF5 file: /points is a compound dataset, which cannot be read. Abandoning file."},
        {"NaN",
         [&](const std::string& f) {
             // The NaN has index 3; with two columns that is row 3 / 2 = 1 and column 3 % 2 = 1
             // from zero, reported as row 2, column 2.
             return Hdf5Files::Write(f, true, "/t", {3, 2}, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, withNan);
         },
         Status::TooFewNumbers, "Row 2, column 2 is not a number. Abandoning file."},
        {"float64 beyond float32",
         [&](const std::string& f) {
             return Hdf5Files::Write(f, true, "/g/c", {2}, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, tooBig);
         },
         Status::TooFewNumbers, "Row 2, column 1 is not a number. Abandoning file."},
        {"columns of different lengths",
         [&](const std::string& f) {
             // Lengths 3 and 2 form no table, and the message shows that the two datasets are not
             // offered as tables of their own either.
             return Hdf5Files::Write(f, true, "/g/a", {3}, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, a) &&
                    Hdf5Files::Write(f, false, "/g/b", {2}, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, b);
         },
         Status::BadFormat, "HDF5 file: no numeric dataset of 1 or 2 dimensions. Abandoning file."},
        {"an empty table",
         [&](const std::string& f) {
             // Null values make Write create the dataset and skip H5Dwrite, leaving a valid
             // dataset of no rows and two columns.
             return Hdf5Files::Write(f, true, "/t", {0, 2}, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, nullptr);
         },
         Status::NoData, "No data read from file. Abandoning file."},
        {"a filter this build lacks",
         [&](const std::string& f) {
             // Write registers the filter as optional, which lets the library create and write the
             // dataset without having it, while its id stays recorded in the file.
             return Hdf5Files::Write(f, true, "/t", {3, 2}, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, kSix.data(),
                                     {true, false, false, 32000});
         },
         Status::BadFormat,
         "HDF5 file: /t needs the filter unnamed (filter 32000), which this build lacks. Abandoning file."},
        {"a signature and then nothing of HDF5",
         [](const std::string& f) {
             // The length 8 covers exactly the signature bytes. The stream is a temporary, so the
             // file is flushed and closed before the reader opens it.
             std::ofstream(f, std::ios::binary)
                 << std::string("\x89HDF\r\n\x1a\n", 8) << std::string(600, '\x01');
             return true;
         },
         Status::BadFormat, "Cannot read a damaged HDF5 file. Abandoning file."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = (dir.Path() / "bad.h5").string();
        ASSERT_TRUE(row.make(file));
        FeatureTable table;
        const auto result = FeatureFileReader::ReadFile(file, table);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.message, row.message);
        EXPECT_FALSE(table.HasData());
    }
}

// Whatever the library does with a file cut anywhere, the read ends in a
// message (never the end of the test process).
TEST(Hdf5Reader, CutFilesEndInAMessage)
{
    TempDir dir;
    const std::string whole = (dir.Path() / "whole.h5").string();
    // A nested group and a filtered chunk give the cuts different kinds of structure to fall into.
    ASSERT_TRUE(Hdf5Files::Write(whole, true, "/g/t", {3, 2}, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, kSix.data(),
                                 {true, true, true, 0}));
    std::ifstream in(whole, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Starting at 8 keeps the signature in every prefix, and the strict bound leaves out the whole
    // file, which would read well. For 4096 bytes the step is 256, giving 16 lengths from 8 to
    // 3848. A file under 16 bytes would make the step zero and the loop endless.
    for (std::size_t length = 8; length < bytes.size(); length += bytes.size() / 16) {
        SCOPED_TRACE(length);
        const std::string cut = dir.Write("cut.h5", bytes.substr(0, length));
        FeatureTable table;
        const auto result = FeatureFileReader::ReadFile(cut, table);
        EXPECT_FALSE(result.Ok());
        EXPECT_FALSE(result.message.empty());
        EXPECT_FALSE(table.HasData());
    }
}
