#include "data/FeatureFileReader.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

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

} // namespace

TEST_F(FeatureFileReaderTest, Cases)
{
    struct Row {
        const char* name;
        std::string bytes;
        Status status;
        std::vector<std::vector<float>> points; // on success
        std::string message;                    // on failure
    };
    const Row rows[] = {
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
        {"byte-order mark makes a header line",
         "\xEF\xBB\xBF"
         "1 2\n3 4\n",
         Status::Ok,
         {{3, 4}},
         ""},
        {"non-ASCII header line", "caf\xC3\xA9\n1\n", Status::Ok, {{1}}, ""},
        {"underflow reads as zero", "1e-50 -1e-60\n", Status::Ok, {{0.0f, -0.0f}}, ""},
        {"text after the last number is left unread",
         "1 2 3\n4 5 6 x\n",
         Status::Ok,
         {{1, 2, 3}, {4, 5, 6}},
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
    for (const Row& row : rows) {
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
        table.columns[0][0] = 7.0f;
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
    // Some twenty blocks of the smallest size; a block size below it is raised to it.
    std::string bytes = "x y\r\n";
    char line[64];
    for (int i = 0; bytes.size() < 20 * FeatureFileReader::kMinBlockSize; ++i) {
        std::snprintf(line, sizeof line, "%.7g, %.7e\r\n", double(i) * 0.37, double(i) * -1.5e-3);
        bytes += line;
    }
    const std::string path = m_dir.Write("small-blocks.txt", bytes);
    FeatureTable whole;
    ASSERT_TRUE(FeatureFileReader::ReadFile(path, whole).Ok());
    for (const std::size_t blockSize :
         {std::size_t(1), FeatureFileReader::kMinBlockSize, std::size_t(1500)}) {
        SCOPED_TRACE(blockSize);
        FeatureFileReader reader(blockSize);
        ASSERT_TRUE(reader.Open(path).Ok());
        FeatureTable table;
        const FeatureFileReader::Result result = reader.Read(table);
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
        {"the last of several", "# made by hand\nx,y\n1 2\n", true, "x,y"},
        {"CR LF line end dropped", "x y\r\n1 2\r\n", true, "x y"},
        {"a blank first data line is no header", "x y\n\n", false, ""},
        {"across a block boundary", std::string(block - 3, '#') + "\n\"a\" b\n1 2\n", true, "\"a\" b"},
        {"as long as allowed", std::string(longest, 'n') + "\n1\n", true, std::string(longest, 'n')},
        {"too long to hand over", std::string(longest + 1, 'n') + "\n1\n", true, ""},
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
