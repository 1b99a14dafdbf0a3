/*
 * Checks that NumPy arrays reach a FeatureTable with the right values, or are refused with the
 * exact status and message. NpyBytes builds the bytes, the fixture's Read writes them to a
 * temporary directory and passes the path to FeatureFileReader::ReadFile, and the tests compare
 * the table and the result. Many cases are rows of a local array run by one loop, so a new case is
 * usually a new row. The last test instead opens what it wrote and asks TableFileKind::Of what the
 * content is.
 */
#include "data/NpyReader.h"

#include "data/FeatureFileReader.h"
#include "data/NumberForm.h"
#include "data/TableFileKind.h"

#include "NpyBytes.h"
#include "TempDir.h"
#include "support/TablePoints.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Status = FeatureFileReader::Status;

// The value bytes of a 2 x 3 table of small whole numbers (negative for signed
// and float types), in C or Fortran order, as descr says.
template <typename T> std::string SmallTable(bool bigEndian, bool fortran, bool negative)
{
    // The value at row i, column d is i * 3 + d + 1 in either order; the sequence of pushes
    // differs. C order gives 1 2 3 4 5 6, Fortran order 1 4 2 5 3 6, so a reader that mixes them
    // up puts 4 where 2 belongs.
    std::vector<T> values;
    // Negative values need a signed or float T: as std::uint8_t, -1 would wrap to 255. The caller
    // skips that combination.
    const int sign = negative ? -1 : 1;
    if (fortran) {
        for (int d = 0; d < 3; ++d)
            for (int i = 0; i < 2; ++i)
                values.push_back(T(sign * (i * 3 + d + 1)));
    } else {
        for (int i = 0; i < 2; ++i)
            for (int d = 0; d < 3; ++d)
                values.push_back(T(sign * (i * 3 + d + 1)));
    }
    return NpyBytes::Values(values, bigEndian);
}

// GoogleTest makes a new fixture, and with it a new TempDir, for each test. Within one test the
// calls of Read write under the same name, one after the other.
class NpyReaderTest : public testing::Test {
protected:
    FeatureFileReader::Result Read(const std::string& bytes, FeatureTable& table,
                                   const FeatureFileReader::Options& options = {})
    {
        // Named as text on purpose: the content decides.
        return FeatureFileReader::ReadFile(m_dir.Write("table.txt", bytes), table, options);
    }
    TempDir m_dir;
};

} // namespace

// Every type, both byte orders, both value orders and every format version
// give the same table.
TEST_F(NpyReaderTest, ReadsEveryTypeOrderAndVersion)
{
    // code is the type letter and the size in bytes; the loop puts the byte order before it.
    // values is the matching SmallTable, so code and template argument must agree in size and
    // kind.
    struct Type {
        const char* code;
        std::function<std::string(bool bigEndian, bool fortran, bool negative)> values;
        bool hasNegative;
    };
    const Type types[] = {
        {"f4", SmallTable<float>, true},          {"f8", SmallTable<double>, true},
        {"i1", SmallTable<std::int8_t>, true},    {"i2", SmallTable<std::int16_t>, true},
        {"i4", SmallTable<std::int32_t>, true},   {"i8", SmallTable<std::int64_t>, true},
        {"u1", SmallTable<std::uint8_t>, false},  {"u2", SmallTable<std::uint16_t>, false},
        {"u4", SmallTable<std::uint32_t>, false}, {"u8", SmallTable<std::uint64_t>, false},
    };
    for (const Type& type : types) {
        for (const bool big : {false, true}) {
            for (const bool fortran : {false, true}) {
                // Version 1 stores the header length in two bytes, 2 and 3 in four, so the values
                // start at a position that depends on it. With 6 signed or float types and 4
                // unsigned ones the loops read (6 * 2 + 4) * 12 = 192 files.
                for (const int major : {1, 2, 3}) {
                    for (const bool negative : {false, true}) {
                        if (negative && !type.hasNegative)
                            continue;
                        const std::string code = type.code;
                        // One-byte types have no byte order and take '|': "i1" gives "|i1", while
                        // "u2" gives ">u2" or "<u2". The test of code[1] works because the size is
                        // a single digit here.
                        const std::string descr = (code[1] == '1' ? "|" : big ? ">" : "<") + code;
                        SCOPED_TRACE(descr + (fortran ? " Fortran" : " C") + " v" + std::to_string(major) +
                                     (negative ? " negative" : ""));
                        FeatureTable table;
                        // big and fortran go both into the header and into the values. If they
                        // differed, the file would contradict itself and the expected table would
                        // be wrong.
                        const auto result = Read(NpyBytes::File(NpyBytes::Dict(descr, fortran, "(2, 3)"),
                                                                type.values(big, fortran, negative), major),
                                                 table);
                        // An assertion, not an expectation: it leaves the test before the checks
                        // below look into a table that was not filled.
                        ASSERT_TRUE(result.Ok()) << result.message;
                        const float s = negative ? -1.0f : 1.0f;
                        // The second number of the shape is the dimension count and the first the
                        // point count.
                        EXPECT_EQ(table.dimCount, 3);
                        EXPECT_EQ(table.pointCount, 2);
                        EXPECT_EQ(TablePoints(table), (std::vector<std::vector<float>>{
                                                          {s * 1, s * 2, s * 3}, {s * 4, s * 5, s * 6}}));
                        EXPECT_TRUE(result.headerLine.empty());
                    }
                }
            }
        }
    }
}

// Shape (3,) means three points of one dimension, not one point of three, and Fortran order
// changes nothing there. The last row writes its dictionary by hand, because Dict cannot produce
// other quotes, another key order or the L suffix.
TEST_F(NpyReaderTest, OneDimensionalArraysAndBools)
{
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<std::vector<float>> points;
    };
    // The bool bytes are given with their length, since a string made from the bare literal would
    // end at its leading zero byte.
    const Row rows[] = {
        {"1-D float32",
         NpyBytes::File(NpyBytes::Dict("<f4", false, "(3,)"), NpyBytes::Values<float>({1.5f, -2, 0})),
         {{1.5f}, {-2}, {0}}},
        {"1-D Fortran order is the same",
         NpyBytes::File(NpyBytes::Dict("<f4", true, "(3,)"), NpyBytes::Values<float>({1.5f, -2, 0})),
         {{1.5f}, {-2}, {0}}},
        {"bool, any non-zero byte is true",
         NpyBytes::File(NpyBytes::Dict("|b1", false, "(2, 2)"), std::string("\0\1\1\0", 4)),
         {{0, 1}, {1, 0}}},
        {"a 2-D array of one column",
         NpyBytes::File(NpyBytes::Dict("<i4", false, "(2, 1)"), NpyBytes::Values<std::int32_t>({7, 8})),
         {{7}, {8}}},
        {"double quotes, no trailing comma, Python 2 longs",
         NpyBytes::File("{\"descr\": \"<u2\", \"shape\": (1L, 2L), \"fortran_order\": False}",
                        NpyBytes::Values<std::uint16_t>({65535, 0})),
         {{65535, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FeatureTable table;
        const auto result = Read(row.bytes, table);
        ASSERT_TRUE(result.Ok()) << result.message;
        EXPECT_EQ(TablePoints(table), row.points);
    }
}

// A value becomes the float its decimal text would read as.
TEST_F(NpyReaderTest, ValuesRoundAsTheirDecimalText)
{
    // The whole text must be taken, or the value of a mere prefix would become the expected one.
    // The check is an EXPECT because GoogleTest's ASSERT macros cannot be used in a function that
    // returns a value.
    auto textValue = [](const std::string& text) {
        float value = 0;
        EXPECT_EQ(NumberForm::Read(text.data(), text.data() + text.size(), value), text.size()) << text;
        return value;
    };
    struct Row {
        std::string bytes;
        std::string text; // the same value as a feature file would hold it
    };
    // 2^24 + 1 lies halfway between 16777216 and 16777218 and goes to the even mantissa, 16777216.
    // big + 2 lies halfway between 16777218 and 16777220 and goes up to 16777220, so neither
    // cutting off nor always rounding up passes both rows.
    const std::int64_t big = (std::int64_t(1) << 24) + 1; // the first integer a float cannot hold
    // The row with 2^63 + 2^39 + 1 catches rounding twice. Floats there are 2^40 apart, so the
    // value is just above a midpoint and must go up to 2^63 + 2^40. Converted to double first, it
    // would lose the 1, become the exact midpoint and fall to 2^63. The double 3.4028235e38 is
    // slightly above the largest float but rounds to it, so it must be taken.
    const Row rows[] = {
        {NpyBytes::File(NpyBytes::Dict("<i8", false, "(1,)"), NpyBytes::Values<std::int64_t>({big})),
         "16777217"},
        {NpyBytes::File(NpyBytes::Dict("<i8", false, "(1,)"), NpyBytes::Values<std::int64_t>({big + 2})),
         "16777219"},
        {NpyBytes::File(NpyBytes::Dict("<i8", false, "(1,)"),
                        NpyBytes::Values<std::int64_t>({std::numeric_limits<std::int64_t>::min()})),
         "-9223372036854775808"},
        {NpyBytes::File(NpyBytes::Dict(">u8", false, "(1,)"),
                        NpyBytes::Values<std::uint64_t>({std::numeric_limits<std::uint64_t>::max()}, true)),
         "18446744073709551615"},
        {NpyBytes::File(
             NpyBytes::Dict("<u8", false, "(1,)"),
             NpyBytes::Values<std::uint64_t>({(std::uint64_t(1) << 63) + (std::uint64_t(1) << 39) + 1})),
         "9223372586610589697"},
        {NpyBytes::File(NpyBytes::Dict("<i4", false, "(1,)"), NpyBytes::Values<std::int32_t>({2147483647})),
         "2147483647"},
        {NpyBytes::File(NpyBytes::Dict("<f8", false, "(1,)"), NpyBytes::Values<double>({0.5})), "0.5"},
        {NpyBytes::File(NpyBytes::Dict("<f8", false, "(1,)"), NpyBytes::Values<double>({1e-50})), "1e-50"},
        {NpyBytes::File(NpyBytes::Dict("<f8", false, "(1,)"), NpyBytes::Values<double>({3.4028235e38})),
         "3.4028235e38"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        FeatureTable table;
        const auto result = Read(row.bytes, table);
        ASSERT_TRUE(result.Ok()) << result.message;
        const float expected = textValue(row.text);
        // Equality treats 0 and -0 as the same, so the sign is compared apart.
        EXPECT_EQ(std::signbit(table.Column(0)[0]), std::signbit(expected));
        EXPECT_EQ(table.Column(0)[0], expected);
    }
    // float64 to float32 rounds to nearest, as the cast does.
    for (const double value : {0.1, -1.0 / 3.0, 1e30, 123456789.123}) {
        SCOPED_TRACE(value);
        FeatureTable table;
        ASSERT_TRUE(Read(NpyBytes::File(NpyBytes::Dict(">f8", true, "(1, 1)"),
                                        NpyBytes::Values<double>({value}, true)),
                         table)
                        .Ok());
        EXPECT_EQ(table.Column(0)[0], static_cast<float>(value));
    }
}

// Every refusal names its reason; nothing is held afterwards.
TEST_F(NpyReaderTest, RefusesWhatItCannotTake)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // These 24 bytes also fit three complex values of 8 bytes, two strings of 12 or twelve 16-bit
    // floats, so those rows are refused for their type and not for a wrong size.
    const std::string six = NpyBytes::Values<float>({1, 2, 3, 4, 5, 6});
    // 128 bytes of preamble and header, then 24 of values. Cutting one byte hits the values;
    // keeping 40 bytes ends inside the 118-byte header.
    const std::string good = NpyBytes::File(NpyBytes::Dict("<f4", false, "(2, 3)"), six);
    struct Row {
        const char* name;
        std::string bytes;
        Status status;
        std::string message;
    };
    // Positions in messages count from 1 and name the table's row and column, not the place in the
    // file: the fourth value of a 2 x 3 Fortran array is row 2, column 2. In the huge shape, 2^62
    // * (2^63 - 1) * 8 would wrap to 0 in 64 bits and make the file look too long, so the size
    // must be checked without wrapping. 1e39 is finite as a double but has no finite float, and is
    // refused like NaN.
    const Row rows[] = {
        {"NaN in C order",
         NpyBytes::File(NpyBytes::Dict("<f4", false, "(2, 3)"),
                        NpyBytes::Values<float>({1, 2, 3, 4, 5, nan})),
         Status::TooFewNumbers, "Row 2, column 3 is not a number. Abandoning file."},
        {"infinity in Fortran order",
         NpyBytes::File(NpyBytes::Dict("<f4", true, "(2, 3)"),
                        NpyBytes::Values<float>({1, 2, 3, -inf, 5, 6})),
         Status::TooFewNumbers, "Row 2, column 2 is not a number. Abandoning file."},
        {"float64 beyond the float32 range",
         NpyBytes::File(NpyBytes::Dict(">f8", false, "(2,)"), NpyBytes::Values<double>({1, 1e39}, true)),
         Status::TooFewNumbers, "Row 2, column 1 is not a number. Abandoning file."},
        {"Python objects", NpyBytes::File(NpyBytes::Dict("|O", false, "(2, 3)"), six), Status::BadFormat,
         "NumPy file: Python objects cannot be read. Abandoning file."},
        {"complex", NpyBytes::File(NpyBytes::Dict("<c8", false, "(3,)"), six), Status::BadFormat,
         "NumPy file: complex numbers cannot be read. Abandoning file."},
        {"strings", NpyBytes::File(NpyBytes::Dict("<U3", false, "(2,)"), six), Status::BadFormat,
         "NumPy file: strings cannot be read. Abandoning file."},
        {"structured",
         NpyBytes::File("{'descr': [('x', '<f4'), ('y', '<f4')], 'fortran_order': False, 'shape': (3,), }",
                        six),
         Status::BadFormat, "NumPy file: structured data types cannot be read. Abandoning file."},
        {"float16", NpyBytes::File(NpyBytes::Dict("<f2", false, "(12,)"), six), Status::BadFormat,
         "NumPy file: 16-bit floats cannot be read. Abandoning file."},
        {"an unknown type", NpyBytes::File(NpyBytes::Dict("<q8", false, "(3,)"), six), Status::BadFormat,
         "NumPy file: data type '<q8' cannot be read. Abandoning file."},
        {"three dimensions", NpyBytes::File(NpyBytes::Dict("<f4", false, "(1, 2, 3)"), six),
         Status::BadFormat, "NumPy file: 3 dimensions (only 1 or 2 can be read). Abandoning file."},
        {"no dimensions", NpyBytes::File(NpyBytes::Dict("<f4", false, "()"), six.substr(0, 4)),
         Status::BadFormat, "NumPy file: 0 dimensions (only 1 or 2 can be read). Abandoning file."},
        {"file shorter than the shape", good.substr(0, good.size() - 1), Status::BadFormat,
         "NumPy file: the file is shorter than its header says. Abandoning file."},
        {"file longer than the shape", good + "x", Status::BadFormat,
         "NumPy file: the file is longer than its header says. Abandoning file."},
        {"a huge shape over a short file (nothing allocated)",
         NpyBytes::File(NpyBytes::Dict("<f8", false, "(4611686018427387904, 9223372036854775807)"), six),
         Status::BadFormat, "NumPy file: the file is shorter than its header says. Abandoning file."},
        {"a shape past int64", NpyBytes::File(NpyBytes::Dict("<f4", false, "(99999999999999999999,)"), six),
         Status::BadFormat, "NumPy file: its header is damaged. Abandoning file."},
        {"no rows", NpyBytes::File(NpyBytes::Dict("<f4", false, "(0, 3)"), ""), Status::NoData,
         "No data read from file. Abandoning file."},
        {"version 4", NpyBytes::File(NpyBytes::Dict("<f4", false, "(2, 3)"), six, 4), Status::BadFormat,
         "NumPy file: format version 4.0 is not known. Abandoning file."},
        {"magic only", std::string("\x93NUMPY", 6), Status::BadFormat,
         "NumPy file: its header is damaged. Abandoning file."},
        {"header length past the end", good.substr(0, 40), Status::BadFormat,
         "NumPy file: its header is cut short. Abandoning file."},
        {"a tuple of one without its comma", NpyBytes::File(NpyBytes::Dict("<f4", false, "(6)"), six),
         Status::BadFormat, "NumPy file: its header is damaged. Abandoning file."},
        {"a missing key", NpyBytes::File("{'descr': '<f4', 'shape': (6,), }", six), Status::BadFormat,
         "NumPy file: its header is damaged. Abandoning file."},
        {"an extra key",
         NpyBytes::File("{'descr': '<f4', 'fortran_order': False, 'shape': (6,), 'x': 1}", six),
         Status::BadFormat, "NumPy file: its header is damaged. Abandoning file."},
        {"a repeated key",
         NpyBytes::File("{'descr': '<f4', 'descr': '<f4', 'fortran_order': False, 'shape': (6,)}", six),
         Status::BadFormat, "NumPy file: its header is damaged. Abandoning file."},
        {"fortran_order not a bool",
         NpyBytes::File("{'descr': '<f4', 'fortran_order': 0, 'shape': (6,)}", six), Status::BadFormat,
         "NumPy file: its header is damaged. Abandoning file."},
        {"no byte order for a 4-byte type", NpyBytes::File(NpyBytes::Dict("|f4", false, "(6,)"), six),
         Status::BadFormat, "NumPy file: its header is damaged. Abandoning file."},
        {"text after the dictionary", NpyBytes::File(NpyBytes::Dict("<f4", false, "(6,)") + " x", six),
         Status::BadFormat, "NumPy file: its header is damaged. Abandoning file."},
        {"a negative dimension", NpyBytes::File(NpyBytes::Dict("<f4", false, "(-6,)"), six),
         Status::BadFormat, "NumPy file: its header is damaged. Abandoning file."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FeatureTable table;
        const auto result = Read(row.bytes, table);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.message, row.message);
        EXPECT_EQ(result.icon, MessageIcon::Error);
        // Holds also for the NaN row, where five good values come before the bad one.
        EXPECT_FALSE(table.HasData());
    }
}

TEST_F(NpyReaderTest, MemoryGuardAndCancel)
{
    const std::string file = NpyBytes::File(NpyBytes::Dict("<f4", false, "(1000, 4)"),
                                            NpyBytes::Values(std::vector<float>(4000, 1.0f)));
    {
        FeatureFileReader::Options options;
        // One byte less than the 16000 that 1000 * 4 floats of 4 bytes take.
        options.memoryLimit = 1000 * 4 * 4 - 1;
        FeatureTable table;
        const auto result = Read(file, table, options);
        EXPECT_EQ(result.status, Status::OutOfMemory);
        EXPECT_EQ(result.message, "Not enough memory for 4 * 1000 numbers. Abandoning file.");
        EXPECT_FALSE(table.HasData());
    }
    // Stops at the first, second and third progress call, so reading this file must make at least
    // three calls; with fewer, the last round would end without a cancel.
    for (const int stopAt : {0, 1, 2}) {
        SCOPED_TRACE(stopAt);
        int calls = 0;
        std::int64_t lastDone = -1;
        FeatureFileReader::Options options;
        options.progress = [&](std::int64_t done, std::int64_t total) {
            EXPECT_EQ(total, std::int64_t(file.size()));
            EXPECT_GE(done, lastDone);
            lastDone = done;
            // Gives false exactly once, at call number stopAt counted from 0. The reader must act
            // on that one answer, since a further call would get true again.
            return calls++ != stopAt;
        };
        FeatureTable table;
        const auto result = Read(file, table, options);
        EXPECT_EQ(result.status, Status::Cancelled);
        EXPECT_TRUE(result.message.empty());
        EXPECT_FALSE(table.HasData());
    }
}

// The name ends in .npy for all rows, so an answer taken from the name would fail the HDF5 and
// text rows.
TEST(TableFileKind, ToldByContent)
{
    TempDir dir;
    std::string userBlock(512, 'x');
    struct Row {
        const char* name;
        std::string bytes;
        TableFileKind::Kind kind;
    };
    // Six bytes of magic are enough for Npy, although the reader then refuses such a file for its
    // damaged header. An HDF5 signature counts at 0 and at 512 but not at 100.
    const Row rows[] = {
        {"NumPy", NpyBytes::File(NpyBytes::Dict("<f4", false, "(0,)"), ""), TableFileKind::Kind::Npy},
        {"NumPy magic only", std::string("\x93NUMPY", 6), TableFileKind::Kind::Npy},
        {"HDF5 at 0", std::string("\x89HDF\r\n\x1a\n", 8) + "rest", TableFileKind::Kind::Hdf5},
        {"HDF5 after a user block of 512", userBlock + std::string("\x89HDF\r\n\x1a\n", 8),
         TableFileKind::Kind::Hdf5},
        {"HDF5 signature at 100 is not HDF5", std::string(100, ' ') + std::string("\x89HDF\r\n\x1a\n", 8),
         TableFileKind::Kind::Text},
        {"text", "1 2 3\n", TableFileKind::Kind::Text},
        {"empty", "", TableFileKind::Kind::Text},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const int fd = ::open(dir.Write("f.npy", row.bytes).c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        // An EXPECT, so that a wrong kind still reaches the close below.
        EXPECT_EQ(TableFileKind::Of(fd), row.kind);
        ::close(fd);
    }
}
