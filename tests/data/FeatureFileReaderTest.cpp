#include "data/FeatureFileReader.h"

#include "data/ColumnNames.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kNoData[] = "No data read from file. Abandoning file.";
const char kTooFew[] = "Error reading feature file, too few numbers, or non-number in file";
using Status = FeatureFileReader::Status;

// The table as rows of points, for comparing with the expected values.
std::vector<std::vector<float>> Points(const FeatureTable& table)
{
    std::vector<std::vector<float>> points(std::size_t(table.pointCount));
    for (std::size_t i = 0; i < points.size(); ++i)
        for (const auto& column : table.columns)
            points[i].push_back(column[i]);
    return points;
}

class FeatureFileReaderTest : public testing::Test {
protected:
    TempDir m_dir;
};

struct Row {
    const char* name;
    std::string bytes;
    Status status;
    std::vector<std::vector<float>> points; // on success
    std::string message;                    // on failure
};

// Every rule of the reader, once; read whole and in shares alike.
std::span<const Row> Cases()
{
    static const Row rows[] = {
        {"example with a header line",
         "x y z\n1.5, 2, -3e-1\n0.25 4 7\n",
         Status::Ok,
         {{1.5f, 2.0f, -0.3f}, {0.25f, 4.0f, 7.0f}},
         ""},
        {"commas, blanks and tabs alike", "1,2\t3\n4 , 5,\t6\n", Status::Ok, {{1, 2, 3}, {4, 5, 6}}, ""},
        {"two commas are one separator", "1,,2\n3,4\n", Status::Ok, {{1, 2}, {3, 4}}, ""},
        {"last line without a line end", "1 2\n3 4", Status::Ok, {{1, 2}, {3, 4}}, ""},
        {"CR LF line ends", "h\r\n1 2 \r\n3 4\r\n", Status::Ok, {{1, 2}, {3, 4}}, ""},
        {"CR LF without a final line end", "1 2\r\n3 4", Status::Ok, {{1, 2}, {3, 4}}, ""},
        {"signs, exponents, a bare point", "1e3 -2.5 +.5\n", Status::Ok, {{1000, -2.5f, 0.5f}}, ""},
        {"a point may continue on the next line",
         "1 2\n3\n4 5 6\n",
         Status::Ok,
         {{1, 2}, {3, 4}, {5, 6}},
         ""},
        {"several header lines, one with digits", "title\ncolumns 1 2\n7 8\n", Status::Ok, {{7, 8}}, ""},
        {"byte-order mark at the start is not part of the first line",
         "\xEF\xBB\xBF"
         "1 2\n3 4\n",
         Status::Ok,
         {{1, 2}, {3, 4}},
         ""},
        {"byte-order mark before a header line", "\xEF\xBB\xBFx\n1\n", Status::Ok, {{1}}, ""},
        {"byte-order mark alone", "\xEF\xBB\xBF", Status::NoData, {}, kNoData},
        {"non-ASCII header line", "caf\xC3\xA9\n1\n", Status::Ok, {{1}}, ""},
        {"underflow reads as zero", "1e-50 -1e-60\n", Status::Ok, {{0.0f, -0.0f}}, ""},
        {"text after the last number is left unread",
         "1 2 3\n4 5 6 x\n",
         Status::Ok,
         {{1, 2, 3}, {4, 5, 6}},
         ""},
        {"lines after the text after the last number are left unread",
         "1 2\n3 4 5 6 x\n7\n",
         Status::Ok,
         {{1, 2}, {3, 4}, {5, 6}},
         ""},
        {"an exponent without digits at the end", "1 2 3e", Status::Ok, {{1, 2, 3}}, ""},
        {"the largest float",
         "3.4028235e38 -3.4028235e38\n",
         Status::Ok,
         {{3.4028235e38f, -3.4028235e38f}},
         ""},

        {"empty file", "", Status::NoData, {}, kNoData},
        {"inf on the first line makes it a header line", "inf 1\n", Status::NoData, {}, kNoData},
        {"header lines only", "abc\ndef\n", Status::NoData, {}, kNoData},
        {"header line without a line end", "abc", Status::NoData, {}, kNoData},
        {"blank first line", "\n1 2\n", Status::NoData, {}, kNoData},
        {"first line of blanks and a CR LF", "  \r\n1 2\n", Status::NoData, {}, kNoData},

        {"text line after the first data line", "1 2\nabc\n", Status::TooFewNumbers, {}, kTooFew},
        {"blank line between the points", "1 2\n\n3 4\n", Status::TooFewNumbers, {}, kTooFew},
        {"blank line at the end", "1 2\n3 4\n\n", Status::TooFewNumbers, {}, kTooFew},
        {"later line with fewer values", "1 2 3\n4 5\n", Status::TooFewNumbers, {}, kTooFew},
        {"byte-order mark after the start is text",
         "1 2\n\xEF\xBB\xBF"
         "3 4\n",
         Status::TooFewNumbers,
         {},
         kTooFew},
        {"two byte-order marks make a header line",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "1 2\n3 4\n",
         Status::Ok,
         {{3, 4}},
         ""},
        {"a line of only e", "e\n", Status::TooFewNumbers, {}, kTooFew},
        {"a line of only a point", ".\n", Status::TooFewNumbers, {}, kTooFew},
        {"exponent without digits inside", "1e 2\n", Status::TooFewNumbers, {}, kTooFew},
        {"inf is not a number", "1 2\n3 inf\n", Status::TooFewNumbers, {}, kTooFew},
        {"nan is not a number", "1 2\nnan 1\n", Status::TooFewNumbers, {}, kTooFew},
        {"hexadecimal float is not a number", "1 2\n0x1p3 1\n", Status::TooFewNumbers, {}, kTooFew},
        {"beyond the float range", "1 2\n3 1e39\n", Status::TooFewNumbers, {}, kTooFew},
        {"decimal comma", "1,5 2,5\n3\n", Status::TooFewNumbers, {}, kTooFew},

        {"later line with one value too many",
         "1 2 3\n4 5 6 7\n",
         Status::Surplus,
         {},
         "Error: expected to read 3 * 2 = 6 numbers, read 7 instead"},
        {"numbers touching in one token",
         "1-2\n",
         Status::Surplus,
         {},
         "Error: expected to read 1 * 1 = 1 numbers, read 2 instead"},
        {"vertical tab and form feed separate numbers but not tokens",
         "1\v2\f3\n",
         Status::Surplus,
         {},
         "Error: expected to read 1 * 1 = 1 numbers, read 3 instead"},
        {"one value too many on the first line",
         "1 2\n3 4 5",
         Status::Surplus,
         {},
         "Error: expected to read 2 * 2 = 4 numbers, read 5 instead"},
    };
    return rows;
}

} // namespace

TEST_F(FeatureFileReaderTest, Cases)
{
    for (const Row& row : Cases()) {
        SCOPED_TRACE(row.name);
        const std::string path = m_dir.Write("case.txt", row.bytes);
        FeatureTable table;
        const FeatureFileReader::Result result = FeatureFileReader::ReadFile(path, table);
        EXPECT_EQ(result.status, row.status);
        if (row.status == Status::Ok) {
            EXPECT_TRUE(result.message.empty());
            ASSERT_EQ(table.dimCount, int(row.points.front().size()));
            ASSERT_EQ(table.pointCount, int(row.points.size()));
            EXPECT_EQ(Points(table), row.points);
        } else {
            EXPECT_EQ(result.message, row.message);
            EXPECT_EQ(result.icon, MessageIcon::Error);
            EXPECT_FALSE(table.HasData()) << "never a half-built table";
        }
    }
}

TEST_F(FeatureFileReaderTest, WhatCannotBeOpenedLeavesTheTableAlone)
{
    const std::string fifo = (m_dir.Path() / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string rows[] = {
        (m_dir.Path() / "missing.txt").string(),
        m_dir.Path().string(), // a directory
        fifo,                  // would block forever waiting for a writer
        "/dev/zero",           // an endless stream
        "",
    };
    for (const std::string& path : rows) {
        SCOPED_TRACE(path);
        FeatureTable table;
        table.Allocate(2, 1);
        table.MutableColumn(0)[0] = 7.0f;
        const FeatureFileReader::Result result = FeatureFileReader::ReadFile(path, table);
        EXPECT_EQ(result.status, Status::CannotOpen);
        EXPECT_EQ(result.message, "Couldn't open file");
        EXPECT_EQ(result.icon, MessageIcon::Warning);
        ASSERT_TRUE(table.HasData());
        EXPECT_EQ(table.dimCount, 2);
        EXPECT_EQ(table.pointCount, 1);
        EXPECT_EQ(table.columns[0][0], 7.0f);
    }
}

TEST_F(FeatureFileReaderTest, PathWithNonAsciiCharacters)
{
    const std::string path = m_dir.Write("donn\xC3\xA9"
                                         "es \xE2\x82\xAC.txt",
                                         "1 2\n3 4\n");
    FeatureTable table;
    EXPECT_TRUE(FeatureFileReader::ReadFile(path, table).Ok());
    EXPECT_EQ(table.pointCount, 2);
}

TEST_F(FeatureFileReaderTest, WideFirstLineAndManyEmptyLinesFailBeforeAllocating)
{
    // 8 dimensions by a million points cannot be held by a file of about a
    // million bytes; the read must fail at once instead of allocating 32 MB
    // (or hundreds of GB for a wider line).
    std::string bytes(100000, '1');
    for (std::size_t i = 1; i < bytes.size(); i += 2)
        bytes[i] = ' ';
    bytes += '\n';
    bytes += std::string(1000000, '\n');
    const std::string path = m_dir.Write("wide.txt", bytes);
    FeatureTable table;
    const FeatureFileReader::Result result = FeatureFileReader::ReadFile(path, table);
    EXPECT_EQ(result.status, Status::TooFewNumbers);
    EXPECT_EQ(result.message, kTooFew);
    EXPECT_FALSE(table.HasData());
}

TEST_F(FeatureFileReaderTest, NumbersAcrossBlockBoundaries)
{
    // More than two blocks of text with numbers of every length, so that
    // numbers, exponents and CR LF pairs fall on the block edges.
    std::string bytes = "a, b, c\r\n";
    std::vector<std::vector<float>> expected;
    char line[128];
    for (int i = 0; bytes.size() < 2 * FeatureFileReader::kBlockSize + 1000; ++i) {
        const float a = float(i) * 0.5f - 1000.0f;
        const float b = float(i % 977) * 1e-3f;
        const float c = float(i) * 1e5f;
        std::snprintf(line, sizeof line, "%.9g,%.9g  %.9e\r\n", double(a), double(b), double(c));
        bytes += line;
        expected.push_back({a, b, c});
    }
    const std::string path = m_dir.Write("blocks.txt", bytes);
    FeatureTable table;
    const FeatureFileReader::Result result = FeatureFileReader::ReadFile(path, table);
    ASSERT_TRUE(result.Ok()) << result.message;
    EXPECT_EQ(table.dimCount, 3);
    ASSERT_EQ(table.pointCount, int(expected.size()));
    EXPECT_EQ(Points(table), expected);
}

TEST_F(FeatureFileReaderTest, SmallBlocksReadTheSameTable)
{
    // Some twenty blocks of a kilobyte, read in blocks of several sizes.
    std::string bytes = "x y\r\n";
    char line[64];
    for (int i = 0; bytes.size() < 20 * 1024; ++i) {
        std::snprintf(line, sizeof line, "%.7g, %.7e\r\n", double(i) * 0.37, double(i) * -1.5e-3);
        bytes += line;
    }
    const std::string path = m_dir.Write("small-blocks.txt", bytes);
    FeatureTable whole;
    ASSERT_TRUE(FeatureFileReader::ReadFile(path, whole).Ok());
    for (const std::size_t blockSize : {std::size_t(64), std::size_t(1024), std::size_t(1500)}) {
        SCOPED_TRACE(blockSize);
        FeatureFileReader::Options options;
        options.blockSize = blockSize;
        FeatureFileReader reader;
        ASSERT_TRUE(reader.Open(path).Ok());
        FeatureTable table;
        const FeatureFileReader::Result result = reader.Read(table, options);
        ASSERT_TRUE(result.Ok()) << result.message;
        EXPECT_EQ(table.pointCount, whole.pointCount);
        EXPECT_EQ(Points(table), Points(whole));
    }
}

TEST_F(FeatureFileReaderTest, NumberLongerThanTheBufferIsNotANumber)
{
    std::string bytes = "1 ";
    bytes += std::string(FeatureFileReader::kBlockSize + 10, '0');
    bytes += "\n";
    const std::string path = m_dir.Write("long.txt", bytes);
    FeatureTable table;
    EXPECT_EQ(FeatureFileReader::ReadFile(path, table).status, Status::TooFewNumbers);
}

TEST_F(FeatureFileReaderTest, NumbersIgnoreTheUserLocale)
{
    // Build a German locale (decimal comma) if the system can; under it the C
    // library's own conversion would read "2,5" as 2.5.
    const std::filesystem::path locales = m_dir.Path() / "locales";
    std::filesystem::create_directory(locales);
    const std::string build =
        "localedef -i de_DE -f UTF-8 '" + (locales / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(build.c_str()) != 0)
        GTEST_SKIP() << "no localedef or de_DE source on this system";
    ::setenv("LOCPATH", locales.c_str(), 1);
    const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(std::strtod("2,5", nullptr), 2.5) << "the locale does take the decimal comma";

    const std::string path = m_dir.Write("de.txt", "1.5 2,5\n");
    FeatureTable table;
    const FeatureFileReader::Result result = FeatureFileReader::ReadFile(path, table);
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
    ASSERT_TRUE(result.Ok()) << result.message;
    EXPECT_EQ(Points(table), (std::vector<std::vector<float>>{{1.5f, 2.0f, 5.0f}}));
}

TEST_F(FeatureFileReaderTest, HeaderLine)
{
    const std::size_t block = FeatureFileReader::kBlockSize;
    const std::size_t longest = FeatureFileReader::kMaxHeaderLine;
    struct Row {
        const char* name;
        std::string bytes;
        bool ok;
        std::string headerLine; // handed over only with the table
    };
    const Row rows[] = {
        {"no header", "1 2\n3 4\n", true, ""},
        {"one header line", "x y\n1 2\n", true, "x y"},
        {"after a byte-order mark", "\xEF\xBB\xBFx y\n1 2\n", true, "x y"},
        {"the last of several", "# made by hand\nx,y\n1 2\n", true, "x,y"},
        {"CR LF line end dropped", "x y\r\n1 2\r\n", true, "x y"},
        {"a blank first data line is no header", "x y\n\n", false, ""},
        {"across a block boundary", std::string(block - 3, '#') + "\n\"a\" b\n1 2\n", true, "\"a\" b"},
        {"as long as allowed", std::string(longest, 'n') + "\n1\n", true, std::string(longest, 'n')},
        {"longer: its names alone", std::string(longest + 1, 'n') + "\n1\n", true,
         std::string(64, 'n').insert(0, 1, '"') + '"'},
        {"longer, with a CR LF", "a," + std::string(longest, 'n') + "\r\n1,2\r\n", true,
         std::string(64, 'n').insert(0, "\"a\",\"") + '"'},
        {"longer, not one name per dimension", std::string(longest + 1, 'n') + "\n1 2\n", true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FeatureTable table;
        const FeatureFileReader::Result result =
            FeatureFileReader::ReadFile(m_dir.Write("header.txt", row.bytes), table);
        ASSERT_EQ(result.Ok(), row.ok) << result.message;
        EXPECT_EQ(result.headerLine, row.headerLine);
    }
}

TEST_F(FeatureFileReaderTest, NamesOfAWideSavedTableAreKept)
{
    // A table of 120,000 dimensions as Save table writes it: its header of
    // the column names and a last name "colour" is far longer than 1 MiB.
    constexpr int kDims = 120000;
    std::string header;
    std::string rows[2];
    for (int d = 1; d <= kDims; ++d) {
        const bool last = d == kDims;
        header += last ? "colour" : "dimension_" + std::to_string(d) + ",";
        rows[0] += last ? "255" : std::to_string(d) + ",";
        rows[1] += last ? "65280" : std::to_string(-d) + ".5,";
    }
    ASSERT_GT(header.size(), FeatureFileReader::kMaxHeaderLine);
    const std::string path = m_dir.Write("wide.csv", header + "\n" + rows[0] + "\n" + rows[1] + "\n");
    FeatureTable table;
    const FeatureFileReader::Result result = FeatureFileReader::ReadFile(path, table);
    ASSERT_TRUE(result.Ok()) << result.message;
    ASSERT_EQ(table.dimCount, kDims);
    const std::vector<std::string> names = ColumnNames::FromHeader(result.headerLine, table.dimCount);
    ASSERT_EQ(names.size(), std::size_t(kDims));
    EXPECT_EQ(names.front(), "dimension_1");
    EXPECT_EQ(names[kDims - 2], "dimension_119999");
    EXPECT_EQ(names.back(), "colour");
    std::vector<COLORREF> colours;
    ASSERT_TRUE(ColumnNames::StartColours(names, table, colours));
    EXPECT_EQ(colours, (std::vector<COLORREF>{0x0000FF, 0x00FF00}));
    EXPECT_LT(result.headerLine.size(), header.size() + 2 * std::size_t(kDims) + 1);

    // The names count against the memory a read may take, beside the table.
    FeatureFileReader::Options options;
    options.memoryLimit = 4 * kDims * 2;
    EXPECT_EQ(FeatureFileReader::ReadFile(path, table, options).status, Status::OutOfMemory);
    options.memoryLimit += std::int64_t(header.size());
    EXPECT_TRUE(FeatureFileReader::ReadFile(path, table, options).Ok());
}

namespace {

// What a read gives: the result and, on success, the table's bytes.
struct Outcome {
    FeatureFileReader::Result result;
    std::int32_t dims = 0;
    std::int32_t points = 0;
    std::vector<unsigned char> bytes;
    bool held = false;
};

Outcome ReadWith(const std::string& path, const FeatureFileReader::Options& options)
{
    FeatureTable table;
    Outcome outcome;
    outcome.result = FeatureFileReader::ReadFile(path, table, options);
    outcome.held = table.HasData();
    if (outcome.result.Ok()) {
        outcome.dims = table.dimCount;
        outcome.points = table.pointCount;
        const auto* first = reinterpret_cast<const unsigned char*>(table.columns.data());
        outcome.bytes.assign(first,
                             first + table.columns.size() * table.columns.PointCount() * sizeof(float));
    }
    return outcome;
}

// The same table to the byte, or the same failure with the same message.
void ExpectSame(const Outcome& got, const Outcome& want)
{
    EXPECT_EQ(got.result.status, want.result.status);
    EXPECT_EQ(got.result.message, want.result.message);
    EXPECT_EQ(got.result.icon, want.result.icon);
    EXPECT_EQ(got.held, want.held);
    EXPECT_EQ(got.dims, want.dims);
    EXPECT_EQ(got.points, want.points);
    EXPECT_TRUE(got.bytes == want.bytes) << "tables differ";
}

FeatureFileReader::Options OneThread()
{
    FeatureFileReader::Options options;
    options.threads = 1;
    return options;
}

} // namespace

TEST_F(FeatureFileReaderTest, SharesReadExactlyAsOneSequence)
{
    // Every case of the reader, cut at every byte (in a header, inside a
    // number, between CR and LF, in the last line, past the end) and at every
    // pair of bytes, read on two and three threads through blocks from 14
    // bytes (the longest number and the byte that ends it) up: the same table
    // to the byte and the same
    // message as the plain read from the start. Blocks that end exactly where
    // a number or the file ends let a sanitizer build catch any read past them.
    for (const Row& row : Cases()) {
        SCOPED_TRACE(row.name);
        const std::string path = m_dir.Write("case.txt", row.bytes);
        const Outcome want = ReadWith(path, OneThread());
        const std::int64_t size = std::int64_t(row.bytes.size());
        for (const std::size_t block : {std::size_t(14), std::size_t(15), std::size_t(64)}) {
            for (std::int64_t a = -1; a <= size + 1; ++a) {
                SCOPED_TRACE(testing::Message() << "block " << block << ", cut at " << a);
                FeatureFileReader::Options options;
                options.blockSize = block;
                options.threads = 2;
                options.splits = {a};
                ExpectSame(ReadWith(path, options), want);
                for (std::int64_t b = a + 1; b <= size && block == 14; ++b) {
                    SCOPED_TRACE(testing::Message() << "and at " << b);
                    options.threads = 3;
                    options.splits = {b, a, b}; // in any order, repeats cut once
                    ExpectSame(ReadWith(path, options), want);
                }
            }
        }
    }
}

TEST_F(FeatureFileReaderTest, SharesAtTheEdgesThatMatter)
{
    struct Cut {
        const char* name;
        std::string bytes;
        std::vector<std::int64_t> splits;
    };
    const Cut rows[] = {
        {"in a header line", "title, with words\n1 2\n3 4\n", {5}},
        {"inside a number", "1.25 2\n3.5 4e1\n5 6\n", {9}},
        {"between CR and LF", "1 2\r\n3 4\r\n5 6\r\n", {4}},
        {"right after a CR LF", "1 2\r\n3 4\r\n5 6\r\n", {5}},
        {"in the last line, which has no line end", "1 2\n3 4\n5 6", {9}},
        {"at the start of the last line", "1 2\n3 4\n5 6\n", {8}},
        {"the file ends inside a number", "1 2\n3 4\n5 6.7", {10, 11}},
        {"a point continues on the next line", "1 2\n3\n4 5\n6\n", {4, 6, 10}},
        {"a line with a surplus value", "1 2\n3 4 5\n6 7\n", {4, 10}},
        {"a non-number in a later share", "1 2\n3 4\nx 6\n7 8\n", {4, 8, 12}},
        {"a share runs past the next one, which is a blank line", "1 2\n3 4 5 6\n\n", {12}},
    };
    for (const Cut& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = m_dir.Write("cut.txt", row.bytes);
        FeatureFileReader::Options options;
        options.threads = 2;
        options.splits = row.splits;
        options.blockSize = 16;
        ExpectSame(ReadWith(path, options), ReadWith(path, OneThread()));
    }
}

TEST_F(FeatureFileReaderTest, SharesWhoseThreadCannotBeHadAreReadByTheOthers)
{
    // Starts that fail as the system (no thread) or the memory (no room for
    // one) makes them fail, from the given start on (counted over the whole
    // read); those before it start. The table and the message stay those of
    // a read on one thread.
    std::string bytes = "x y\n";
    for (int i = 0; i < 400; ++i)
        bytes += std::to_string(i) + " " + std::to_string(i * 3) + "\n";
    const std::string path = m_dir.Write("shares.txt", bytes);
    const Outcome want = ReadWith(path, OneThread());
    ASSERT_TRUE(want.result.Ok()) << want.result.message;

    enum class Failure { System, Memory };
    struct Row {
        const char* name;
        Failure failure;
        int firstFailing;
    };
    const Row rows[] = {
        {"no thread at all", Failure::System, 0},
        {"no memory at all", Failure::Memory, 0},
        {"threads until the system says no", Failure::System, 2},
        {"threads until the memory runs out", Failure::Memory, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::atomic<int> starts{0}, started{0};
        FeatureFileReader::Options options;
        options.threads = 4;
        options.blockSize = 64;
        for (int k = 1; k < 4; ++k)
            options.splits.push_back(std::int64_t(bytes.size()) * k / 4);
        options.startThread = [&](std::function<void()> work) {
            if (starts++ >= row.firstFailing) {
                if (row.failure == Failure::Memory)
                    throw std::bad_alloc();
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            }
            ++started;
            return std::jthread(std::move(work));
        };
        ExpectSame(ReadWith(path, options), want);
        EXPECT_GT(starts.load(), row.firstFailing) << "the read asked for threads";
        EXPECT_EQ(started.load(), row.firstFailing);
    }
}

TEST_F(FeatureFileReaderTest, LargeFileReadsTheSameOnAllCores)
{
    // A table of 3 dimensions written 3 values a line, and the same numbers
    // in lines of 1, 5, 2, 4 and 3 values after a first line of 3 (still 3
    // a line on average, so the read succeeds): there points continue on
    // later lines across the shares, which must find their true places.
    std::string even = "a b c\n";
    std::string ragged = "a b c\n";
    const int kLengths[] = {1, 5, 2, 4, 3};
    char number[32];
    int inLine = 0;
    int line = 0;
    for (int i = 0; i < 3 + 15 * 20000; ++i) {
        std::snprintf(number, sizeof number, "%.7g", double(i) * 0.37 - 999.0);
        even += number;
        even += (i % 3 == 2) ? "\n" : " ";
        ragged += number;
        const int length = line == 0 ? 3 : kLengths[(line - 1) % 5];
        if (++inLine == length) {
            ragged += line % 2 ? "\r\n" : "\n";
            inLine = 0;
            ++line;
        } else {
            ragged += ",";
        }
    }
    for (const std::string* bytes : {&even, &ragged}) {
        const std::string path = m_dir.Write("large.txt", *bytes);
        const Outcome want = ReadWith(path, OneThread());
        ASSERT_TRUE(want.result.Ok()) << want.result.message;
        ASSERT_EQ(want.points, 100001);
        for (const unsigned threads : {2u, 4u, 7u}) {
            SCOPED_TRACE(testing::Message()
                         << (bytes == &even ? "even, " : "ragged, ") << threads << " threads");
            FeatureFileReader::Options options;
            options.threads = threads;
            options.blockSize = 4096;
            for (unsigned k = 1; k < threads; ++k)
                options.splits.push_back(std::int64_t(bytes->size() * k / threads));
            ExpectSame(ReadWith(path, options), want);
        }
    }
}

TEST_F(FeatureFileReaderTest, MemoryLimitCountsFourBytesANumber)
{
    // One line of 250,000 numbers: 1,000,000 bytes of table, however many
    // dimensions it has. A limit one byte short refuses it before allocating.
    std::string bytes;
    for (int i = 0; i < 250000; ++i)
        bytes += "7 ";
    bytes += "\n";
    const std::string path = m_dir.Write("wide.txt", bytes);
    struct Limit {
        std::int64_t bytes;
        Status status;
        std::string message;
    };
    const Limit rows[] = {
        {1000000, Status::Ok, ""},
        {999999, Status::OutOfMemory, "Not enough memory for 250000 * 1 numbers. Abandoning file."},
    };
    for (const Limit& row : rows) {
        SCOPED_TRACE(row.bytes);
        FeatureFileReader::Options options;
        options.memoryLimit = row.bytes;
        FeatureTable table;
        const FeatureFileReader::Result result = FeatureFileReader::ReadFile(path, table, options);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.message, row.message);
        EXPECT_EQ(table.HasData(), row.status == Status::Ok);
        if (table.HasData()) {
            EXPECT_EQ(table.dimCount, 250000);
            EXPECT_EQ(table.columns[249999][0], 7.0f);
        }
    }
}

TEST(FeatureFileReaderMemory, LimitIsHalfTheLeastRoom)
{
    constexpr std::int64_t kNone = -1;
    constexpr std::int64_t kGiB = std::int64_t(1) << 30;
    constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();
    struct Row {
        const char* name;
        FeatureFileReader::MemoryFigures figures; // available, address limit, mapped, group max, used
        std::int64_t limit;
    };
    const Row rows[] = {
        {"nothing known", {kNone, kNone, 0, kNone, 0}, kAll},
        {"memory available only", {8 * kGiB, kNone, 0, kNone, 0}, 4 * kGiB},
        {"address space left is less", {8 * kGiB, 3 * kGiB, kGiB, kNone, 0}, kGiB},
        {"address space without memory figures", {kNone, 3 * kGiB, kGiB, kNone, 0}, kGiB},
        {"address space used up", {8 * kGiB, kGiB, 2 * kGiB, kNone, 0}, 0},
        {"control group room is less", {8 * kGiB, kNone, 0, 2 * kGiB, kGiB / 2}, 3 * kGiB / 4},
        {"control group over its limit", {8 * kGiB, kNone, 0, kGiB, 2 * kGiB}, 0},
        {"the least of all three", {9 * kGiB, 8 * kGiB, 2 * kGiB, 8 * kGiB, kGiB}, 3 * kGiB},
        {"no memory available", {0, kNone, 0, kNone, 0}, 0},
        {"odd bytes round down", {7, kNone, 0, kNone, 0}, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FeatureFileReader::MemoryLimit(row.figures), row.limit);
    }
}

TEST(FeatureFileReaderMemory, CurrentFiguresAreReadFromThisProcess)
{
    const FeatureFileReader::MemoryFigures figures = FeatureFileReader::CurrentMemory();
    EXPECT_GT(figures.available, 0);
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &limit), 0);
    if (limit.rlim_cur == RLIM_INFINITY)
        EXPECT_EQ(figures.addressLimit, -1);
    else
        EXPECT_EQ(figures.addressLimit, std::int64_t(limit.rlim_cur));
}

TEST_F(FeatureFileReaderTest, AddressSpaceLimitRefusesATableThatWouldFillIt)
{
    // A table of 20,000,000 bytes (5,000,000 numbers) in a child process
    // whose address space is limited to what it maps plus 32 MiB: the table
    // alone fits (read on one thread, beside one block), but would leave
    // little for what is built from it, however much memory the machine has.
    // The read must say so, not take it.
    std::string line;
    for (int d = 0; d < 100; ++d)
        line += d ? ",1" : "1";
    line += "\n";
    std::string bytes;
    bytes.reserve(line.size() * 50000);
    for (int i = 0; i < 50000; ++i)
        bytes += line;
    const std::string path = m_dir.Write("address.txt", bytes);
    const std::string want = "Not enough memory for 100 * 50000 numbers. Abandoning file.";

    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The test process runs no other thread here, so the child may
        // allocate and read as usual.
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max =
            rlim_t(pages) * rlim_t(::sysconf(_SC_PAGE_SIZE)) + (rlim_t(32) << 20);
        if (pages <= 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(3);
        FeatureTable table;
        FeatureFileReader::Options options;
        options.threads = 1;
        const FeatureFileReader::Result result = FeatureFileReader::ReadFile(path, table, options);
        if (result.Ok())
            ::_exit(1);
        ::_exit(result.status == Status::OutOfMemory && result.message == want && !table.HasData() ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended with signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the table was taken; 2: another failure; 3: no limit set";
}

TEST_F(FeatureFileReaderTest, ProgressIsToldOnTheCallingThreadAndCanStopTheRead)
{
    // A header line and 2,000 points of 3 numbers, read through 256-byte
    // blocks on two and three threads: many calls in every pass.
    std::string bytes = "x y z\n";
    for (int i = 0; i < 2000; ++i)
        bytes += std::to_string(i) + " " + std::to_string(i * 0.5) + "," + std::to_string(-i) + "\n";
    const std::string path = m_dir.Write("progress.txt", bytes);
    const std::int64_t total = 2 * std::int64_t(bytes.size());
    const Outcome want = ReadWith(path, OneThread());
    ASSERT_TRUE(want.result.Ok());

    for (const unsigned threads : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        FeatureFileReader::Options options;
        options.threads = threads;
        options.blockSize = 256;
        for (unsigned k = 1; k < threads; ++k)
            options.splits.push_back(std::int64_t(bytes.size() * k / threads));

        // Told from 0 to the total on the caller's thread, never backwards; the
        // table read is the same as without the hook.
        std::vector<std::int64_t> told;
        bool otherThread = false;
        const std::thread::id caller = std::this_thread::get_id();
        options.progress = [&](std::int64_t done, std::int64_t all) {
            EXPECT_EQ(all, total);
            otherThread = otherThread || std::this_thread::get_id() != caller;
            told.push_back(done);
            return true;
        };
        ExpectSame(ReadWith(path, options), want);
        EXPECT_FALSE(otherThread);
        ASSERT_GE(told.size(), 2u);
        EXPECT_EQ(told.front(), 0);
        EXPECT_EQ(told.back(), total);
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
        // With more threads the others may take every share while the caller
        // tells progress only every few milliseconds.
        if (threads == 1) {
            EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&](std::int64_t d) {
                return d > 0 && d < total / 2;
            })) << "no call while the lines were counted";
            EXPECT_TRUE(std::any_of(told.begin(), told.end(), [&](std::int64_t d) {
                return d > total / 2 && d < total;
            })) << "no call while the numbers were read";
        }

        // Stopped before the first byte, in either pass and at the very end
        // (the first call told at least so much): Cancelled, no message,
        // nothing held, and no call after the stop.
        for (const std::int64_t stopAt : {std::int64_t(0), total / 4, total * 3 / 4, total}) {
            SCOPED_TRACE(testing::Message() << "stopped at " << stopAt << " of " << total);
            bool stopped = false;
            int callsAfter = 0;
            options.progress = [&](std::int64_t done, std::int64_t) {
                callsAfter += stopped ? 1 : 0;
                stopped = stopped || done >= stopAt;
                return !stopped;
            };
            const Outcome got = ReadWith(path, options);
            EXPECT_TRUE(stopped);
            EXPECT_EQ(got.result.status, Status::Cancelled);
            EXPECT_EQ(got.result.message, "");
            EXPECT_FALSE(got.held);
            EXPECT_EQ(callsAfter, 0);
        }
    }
}

TEST_F(FeatureFileReaderTest, ProgressOfAFailingReadEndsInItsOwnMessage)
{
    // A hook that always goes on changes no failure.
    const std::string path = m_dir.Write("bad.txt", "1 2\n3 x\n");
    FeatureFileReader::Options options = OneThread();
    int calls = 0;
    options.progress = [&calls](std::int64_t, std::int64_t) {
        ++calls;
        return true;
    };
    ExpectSame(ReadWith(path, options), ReadWith(path, OneThread()));
    EXPECT_GT(calls, 0);
    EXPECT_EQ(ReadWith(path, options).result.message, kTooFew);
}

namespace {

// Whether the process maps the file at path now (a line of /proc/self/maps names it).
bool Maps(const std::string& path)
{
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (maps == nullptr)
        return false;
    char line[4096];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps) != nullptr)
        found = std::strstr(line, path.c_str()) != nullptr;
    std::fclose(maps);
    return found;
}

} // namespace

TEST_F(FeatureFileReaderTest, MappedAndReadFilesReadAlike)
{
    // Every case, a file of several blocks and a number longer than the
    // blocks, read through a mapping of the file and into block buffers, in
    // one share and cut into several: the same table to the byte, the same
    // header line and message. The hook sees that the mapped read maps the
    // file and the other does not.
    std::string blocks = "a, b, c\r\n";
    char line[128];
    for (int i = 0; blocks.size() < 3 * 4096 + 100; ++i) {
        std::snprintf(line, sizeof line, "%.9g,%.9g  %.9e\r\n", double(i) * 0.5 - 1000.0,
                      double(i % 977) * 1e-3, double(i) * 1e5);
        blocks += line;
    }
    struct File {
        std::string name;
        std::string bytes;
    };
    std::vector<File> files;
    for (const Row& row : Cases())
        files.push_back({row.name, row.bytes});
    files.push_back({"blocks of text", blocks});
    files.push_back({"a number longer than a block", "1 " + std::string(5000, '0') + "\n"});
    files.push_back({"a number as long as a block at the end", "1 " + std::string(4094, '2')});

    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        const std::string path = m_dir.Write("both.txt", file.bytes);
        const std::int64_t size = std::int64_t(file.bytes.size());
        for (const unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            FeatureFileReader::Options options;
            options.threads = threads;
            options.blockSize = 4096;
            for (unsigned k = 1; k < threads; ++k)
                options.splits.push_back(size * k / threads);
            bool mapped = false;
            options.progress = [&](std::int64_t, std::int64_t) {
                mapped = mapped || Maps(path);
                return true;
            };
            options.mapFile = false;
            const Outcome read = ReadWith(path, options);
            EXPECT_FALSE(mapped);
            options.mapFile = true;
            const Outcome map = ReadWith(path, options);
            EXPECT_EQ(mapped, size > 0) << "an empty file has nothing to map";
            ExpectSame(map, read);
            EXPECT_EQ(map.result.headerLine, read.result.headerLine);
            EXPECT_FALSE(Maps(path)) << "unmapped after the read";
        }
    }
}

TEST_F(FeatureFileReaderTest, FileChangedWhileReadEndsInItsMessage)
{
    // The file is changed by the progress hook once the read has gone over
    // a share of its bytes (which count twice: lines, then numbers): cut short
    // or emptied (a mapped read then meets pages the file no longer has,
    // which read as zeros), or written over in place with the same size.
    // Mapped or read, the read ends in the message, never in a table of
    // other numbers, and the program goes on.
    std::string bytes = "x y z\n";
    for (int i = 0; bytes.size() < 64 * 1024; ++i)
        bytes += std::to_string(i) + ".5, " + std::to_string(i * 7) + ", -" + std::to_string(i % 13) + "\n";
    const std::int64_t size = std::int64_t(bytes.size());
    enum class Change { Cut, Empty, Rewrite };
    struct Row {
        const char* name;
        Change change;
        std::int64_t at; // of 2 * size bytes gone over
    };
    const Row rows[] = {
        {"cut to half while the lines are counted", Change::Cut, size / 4},
        {"emptied while the lines are counted", Change::Empty, size / 4},
        {"cut to half while the numbers are read", Change::Cut, size + size * 3 / 4},
        {"written over while the numbers are read", Change::Rewrite, size + size / 4},
    };
    for (const bool map : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.name << (map ? ", mapped" : ", read"));
            const std::string path = m_dir.Write("changing.txt", bytes);
            // An old time of change, so that a write now moves it whatever the clock's grain.
            const timespec old[2] = {{1000000, 0}, {1000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
            FeatureFileReader::Options options = OneThread();
            options.blockSize = 4096;
            options.mapFile = map;
            bool changed = false;
            options.progress = [&](std::int64_t done, std::int64_t) {
                if (!changed && done >= row.at) {
                    changed = true;
                    if (row.change == Change::Rewrite) {
                        std::string other = bytes;
                        std::replace(other.begin(), other.end(), '5', '6');
                        m_dir.Write("changing.txt", other); // truncates, then writes the same size
                    } else {
                        EXPECT_EQ(::truncate(path.c_str(), row.change == Change::Cut ? off_t(size / 2) : 0),
                                  0);
                    }
                }
                return true;
            };
            const Outcome got = ReadWith(path, options);
            EXPECT_TRUE(changed);
            EXPECT_EQ(got.result.status, Status::Changed);
            EXPECT_EQ(got.result.message, "The file changed while it was read. Abandoning file.");
            EXPECT_EQ(got.result.icon, MessageIcon::Error);
            EXPECT_FALSE(got.held);
        }
    }
}

TEST_F(FeatureFileReaderTest, KernelFilesAreReadNotMapped)
{
    // Files whose size says nothing of their bytes (0 for the process file
    // system, a page for sysfs): read, never mapped, to the number they hold.
    const char* const rows[] = {"/proc/sys/vm/overcommit_ratio",
                                "/sys/kernel/mm/transparent_hugepage/khugepaged/pages_to_scan"};
    for (const char* path : rows) {
        SCOPED_TRACE(path);
        if (::access(path, R_OK) != 0)
            continue; // not on every system
        FeatureFileReader::Options options;
        bool mapped = false;
        options.progress = [&](std::int64_t, std::int64_t) {
            mapped = mapped || Maps(path);
            return true;
        };
        const Outcome got = ReadWith(path, options);
        EXPECT_FALSE(mapped);
        ASSERT_TRUE(got.result.Ok()) << got.result.message;
        EXPECT_EQ(got.dims, 1);
        EXPECT_EQ(got.points, 1);
        options.mapFile = false;
        ExpectSame(got, ReadWith(path, options));
    }
}
