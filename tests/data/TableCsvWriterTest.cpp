/*
 * Checks that a table saved as CSV text loads back unchanged, and that a save which fails changes
 * nothing on disk. MakeTable fills a FeatureTable from plain vectors, TableCsvWriter::Save writes
 * it with a last column of colours, and Load takes the file back through FeatureFileReader and
 * ColumnNames, so that floats, names and colours can be compared. ReadAll and FilesIn look at the
 * raw bytes and at the folder, which is how a damaged target or a leftover file is noticed. Tests
 * on the fixture get a temporary folder each, so none relies on the files of another.
 */
#include "data/TableCsvWriter.h"

#include "TempDir.h"
#include "data/ColumnNames.h"
#include "data/FeatureFileReader.h"
#include "data/NumberForm.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Names = std::vector<std::string>;
using Lim = std::numeric_limits<float>;

// The first column sets the number of points, so the others must have the same length: a longer
// one would be copied past the end of its column. No columns at all gives a request for 0 by 0.
FeatureTable MakeTable(const std::vector<std::vector<float>>& columns)
{
    FeatureTable table;
    const std::int32_t points = columns.empty() ? 0 : std::int32_t(columns[0].size());
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not compile in
    // a function that returns a table.
    EXPECT_TRUE(table.Allocate(std::int32_t(columns.size()), points));
    for (std::size_t d = 0; d < columns.size(); ++d)
        std::copy(columns[d].begin(), columns[d].end(), table.MutableColumn(d).begin());
    return table;
}

// Returns the bytes of the file unchanged. A file that cannot be opened gives an empty string, so
// comparing with "old" also proves that the file still exists.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Names of the files in a folder.
std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    // A directory iterator promises no order; sorting lets the tests compare with a fixed list.
    std::sort(files.begin(), files.end());
    return files;
}

// What the viewer would have after loading path: the table, its names and its
// start colours.
struct Loaded {
    FeatureTable table;
    Names names;
    std::vector<COLORREF> colours;
    // Stays false when the read fails, so tests check it before they use the other fields.
    bool ok = false;
};

Loaded Load(const std::string& path)
{
    Loaded loaded;
    const FeatureFileReader::Result result = FeatureFileReader::ReadFile(path, loaded.table);
    EXPECT_TRUE(result.Ok()) << result.message;
    loaded.names = ColumnNames::FromHeader(result.headerLine, loaded.table.dimCount);
    // The order matters: the names come from the header and the loaded column count, and
    // StartColours needs both names and table. It is asked only after a successful read.
    loaded.ok = result.Ok() && ColumnNames::StartColours(loaded.names, loaded.table, loaded.colours);
    return loaded;
}

class TableCsvWriterTest : public testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (m_dir.Path() / name).string(); }
    TempDir m_dir;
};

} // namespace

// Every finite float, written by the writer's form, reads back through the
// reader's number parser (both of its routes) as the same bits.
TEST(TableCsvWriterNumbers, EveryWrittenFormReadsBackBitForBit)
{
    // Signed zeros, limits, subnormals and values on both sides of the 24-bit limit for whole
    // numbers. 16777217.0f is already rounded to 16777216 when it is stored, so the comparison is
    // with the stored bits and not with the decimals written here.
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 0.1f,
                                 -0.3f,
                                 123456789.0f,
                                 1.23456789f,
                                 -9.87654321e-7f,
                                 16777215.0f,
                                 16777217.0f,
                                 Lim::max(),
                                 -Lim::max(),
                                 Lim::min(),
                                 -Lim::min(),
                                 Lim::denorm_min(),
                                 -Lim::denorm_min(),
                                 1e-40f,
                                 3e38f,
                                 1e10f,
                                 1e-10f,
                                 7e22f,
                                 1e23f};
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<std::uint32_t> bits;
    while (values.size() < 2'000'000) {
        const float v = std::bit_cast<float>(bits(random));
        // Patterns whose exponent bits are all ones are infinities or NaNs, about one in 256; they
        // are drawn again.
        if (std::isfinite(v))
            values.push_back(v);
    }
    // Subnormals and 9-digit numbers are rare among random bit patterns: add
    // some of each on purpose.
    for (std::uint32_t k = 1; k < 100000; ++k) {
        // The largest product, 99999 * 83 = 8299917, is below 2^23 = 8388608, so the exponent bits
        // stay zero and each of these is subnormal.
        values.push_back(std::bit_cast<float>(k * 83u));
        // The top bit makes these negative. They are subnormal up to k = 1000 (8387000 is below
        // 2^23) and small normal numbers after that.
        values.push_back(std::bit_cast<float>(0x80000000u | (k * 8387u)));
        // The whole number keeps nine digits, from 100007919 to 891892081, and so fits 32 bits.
        // After the division the values run from about 10000.8 to 89189.2.
        values.push_back(float(100000000 + std::int32_t(k) * 7919) / 1e4f);
    }
    int failures = 0;
    char text[32];
    for (const float v : values) {
        // Without a precision, to_chars writes the shortest text that gives the same float back,
        // at most 15 characters such as -1.2345678e-38 with one more digit, so 32 are enough. It
        // adds no terminating zero, hence the end pointer passed on below.
        const char* end = std::to_chars(text, text + sizeof text, v).ptr;
        // A start value that shows up if a parser reports a length but stores nothing.
        float parsed = 12345.0f;
        float read = 12345.0f;
        const std::size_t parsedLength = NumberForm::Parse(text, end, parsed);
        const std::size_t readLength = NumberForm::Read(text, end, read);
        // Both routes must use up the whole text, not just a valid beginning of it. Bits are
        // compared because -0.0f == 0.0f would hide a lost sign.
        const bool same = parsedLength == std::size_t(end - text) && readLength == parsedLength &&
                          std::bit_cast<std::uint32_t>(parsed) == std::bit_cast<std::uint32_t>(v) &&
                          std::bit_cast<std::uint32_t>(read) == std::bit_cast<std::uint32_t>(v);
        // Counts each failure but prints only the first ten, so that a broken parser does not
        // flood the log with millions of lines.
        if (!same && ++failures <= 10)
            ADD_FAILURE() << std::string(text, std::size_t(end - text)) << " (bits " << std::hex
                          << std::bit_cast<std::uint32_t>(v) << ") reads back as " << parsed << " / " << read;
    }
    EXPECT_EQ(failures, 0);
}

TEST_F(TableCsvWriterTest, SaveAndReloadGiveTheSameFloatsAndColours)
{
    struct Row {
        const char* name;
        std::vector<std::vector<float>> columns;
        Names names;            // given to the writer
        std::string headerLine; // as written
        Names loadedNames;      // as read back, without "colour"
    };
    const std::vector<float> hard = {-1.5f, 1e-7f, -3.4028235e38f, 123456789.0f, 1.23456789f, -0.0f};
    const std::vector<float> tiny = {Lim::denorm_min(), -1e-40f, Lim::min(), 1e30f, -7.0f, 0.1f};
    // The expected headers show the quoting rule: a comma or a quote puts the name in quotes with
    // inner quotes doubled, and so do blanks at its ends, while the blank inside "first name" does
    // not. In the last row the invalid byte becomes the three-byte replacement character; with 63
    // of the 100 letters that makes 64 characters.
    const Row rows[] = {
        {"no names", {hard, tiny}, {}, "dim1,dim2,colour", {"dim1", "dim2"}},
        {"given names", {hard, tiny}, {"x", "y"}, "x,y,colour", {"x", "y"}},
        {"names with blanks, commas and quotes",
         {hard, tiny},
         {"first name", "a,\"b\""},
         "first name,\"a,\"\"b\"\"\",colour",
         {"first name", "a,\"b\""}},
        {"an empty name becomes dimK", {hard, tiny}, {"x", ""}, "x,dim2,colour", {"x", "dim2"}},
        {"names of the wrong count are not used", {hard, tiny}, {"x"}, "dim1,dim2,colour", {"dim1", "dim2"}},
        {"blanks around a name kept", {hard}, {" x "}, "\" x \",colour", {" x "}},
        {"a name that is not valid UTF-8 or too long",
         {hard},
         {"\xFF" + std::string(100, 'n')},
         "\xEF\xBF\xBD" + std::string(63, 'n') + ",colour",
         {"\xEF\xBF\xBD" + std::string(63, 'n')}},
    };
    // One colour for each of the six values in a column; a row with columns of another length
    // would not fit. The last one has bits above the 24 of a colour: 0xFF123456 must come back as
    // 0x123456.
    const std::vector<COLORREF> colours = {255, 65280, 16711680, 16777215, 0, 0xFF123456};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FeatureTable table = MakeTable(row.columns);
        // The same path for each row, so from the second row on the save replaces an existing
        // file.
        const std::string path = PathOf("saved.csv");
        const TableCsvWriter::Result result = TableCsvWriter::Save(path, table, row.names, colours);
        ASSERT_TRUE(result.ok) << result.message;
        const std::string text = ReadAll(path);
        EXPECT_EQ(text.substr(0, text.find('\n')), row.headerLine);

        const Loaded loaded = Load(path);
        ASSERT_TRUE(loaded.ok);
        // The reader treats the colours as one more dimension, the last. These checks stop the
        // test before the loops below could index past the loaded columns.
        ASSERT_EQ(loaded.table.dimCount, table.dimCount + 1);
        ASSERT_EQ(loaded.table.pointCount, table.pointCount);
        for (std::size_t d = 0; d < table.columns.size(); ++d)
            for (std::size_t i = 0; i < colours.size(); ++i)
                EXPECT_EQ(std::bit_cast<std::uint32_t>(loaded.table.columns[d][i]),
                          std::bit_cast<std::uint32_t>(table.columns[d][i]))
                    << "dimension " << d + 1 << ", point " << i + 1;
        Names expectedNames = row.loadedNames;
        expectedNames.push_back("colour");
        EXPECT_EQ(loaded.names, expectedNames);
        // Colours keep their 24 bits; nothing above them is a colour.
        for (std::size_t i = 0; i < colours.size(); ++i)
            EXPECT_EQ(loaded.colours[i], colours[i] & 0xFFFFFFu);
    }
}

TEST_F(TableCsvWriterTest, TheColourColumnIsReplacedNotAdded)
{
    const std::string path = PathOf("coloured.csv");
    const std::vector<COLORREF> first = {255, 65535, 16776960};
    ASSERT_TRUE(TableCsvWriter::Save(path, MakeTable({{1, 2, 3}, {4, 5, 6}}), {"a", "b"}, first).ok);
    Loaded loaded = Load(path);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.colours, first);

    const std::vector<COLORREF> second = {0, 16777215, 65280};
    // The loaded table has three columns, the last being the colours of the first save. That
    // column must give way to the new colours, or the header would end in "colour,colour".
    ASSERT_TRUE(TableCsvWriter::Save(path, loaded.table, loaded.names, second).ok);
    EXPECT_EQ(ReadAll(path), "a,b,colour\n1,4,0\n2,5,16777215\n3,6,65280\n");
    loaded = Load(path);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.table.dimCount, 3);
    EXPECT_EQ(loaded.colours, second);

    // A last column named "colour" whose values are no colours is data: kept.
    const FeatureTable notColours = MakeTable({{1, 2, 3}, {0.5f, 1, 2}});
    // 0.5 cannot be a colour, so the name alone does not make the column one: both columns count
    // as data, and the saved file has two columns named "colour".
    EXPECT_EQ(TableCsvWriter::SavedColumns(notColours, {"a", "colour"}), 2u);
    ASSERT_TRUE(TableCsvWriter::Save(path, notColours, {"a", "colour"}, first).ok);
    EXPECT_EQ(ReadAll(path), "a,colour,colour\n1,0.5,255\n2,1,65535\n3,2,16776960\n");
}

TEST_F(TableCsvWriterTest, ALargeTableRoundTrips)
{
    const std::size_t points = 300000; // several flushes of the write buffer
    std::vector<std::vector<float>> columns(3, std::vector<float>(points));
    std::vector<COLORREF> colours(points);
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (std::size_t i = 0; i < points; ++i) {
        for (auto& column : columns) {
            float v;
            // Draws again until the value is finite, since the writer refuses a table with
            // infinities or NaNs.
            do
                v = std::bit_cast<float>(bits(random));
            while (!std::isfinite(v));
            column[i] = v;
        }
        // Cut to 24 bits here, because only those survive a save and the loaded colours are
        // compared without a mask.
        colours[i] = bits(random) & 0xFFFFFFu;
    }
    const FeatureTable table = MakeTable(columns);
    const std::string path = PathOf("large.csv");
    ASSERT_TRUE(TableCsvWriter::Save(path, table, {}, colours).ok);
    const Loaded loaded = Load(path);
    ASSERT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.colours, colours);
    for (std::size_t d = 0; d < 3; ++d)
        EXPECT_TRUE(std::equal(table.columns[d].begin(), table.columns[d].end(),
                               loaded.table.columns[d].begin(),
                               [](float a, float b) {
                                   // Compares bits, so that a zero that lost its sign counts as a
                                   // difference.
                                   return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
                               }))
            << "dimension " << d + 1;
}

// A failed save names the place and the reason, leaves no file behind and
// an existing target as it was.
TEST_F(TableCsvWriterTest, FailuresLeaveNoFileAndTheTargetIntact)
{
    const FeatureTable table = MakeTable({{1, 2}});
    const std::vector<COLORREF> colours = {255, 65280};
    std::filesystem::create_directory(m_dir.Path() / "folder");
    const std::string aFile = m_dir.Write("plain.txt", "old");
    struct Row {
        const char* name;
        std::string path;
        // The system's own text for the error; empty means that any message will do, as long as
        // there is one.
        std::string reason;
    };
    std::vector<Row> rows = {
        {"a folder that does not exist", PathOf("missing/t.csv"), "No such file or directory"},
        {"a file as folder", aFile + "/t.csv", "Not a directory"},
        {"a folder as target", PathOf("folder"), "Is a directory"},
        {"a full device as target, written in place", "/dev/full", "No space left on device"},
        {"a place nobody may write", "/sys/kordane-test.csv", ""}, // the reason varies by system
    };
    if (::geteuid() != 0) { // permissions do not hold back the superuser
        // The folder stays empty, so TempDir can still remove it: that takes write permission on
        // the parent, not on the folder itself.
        std::filesystem::create_directory(m_dir.Path() / "readonly");
        ::chmod((m_dir.Path() / "readonly").c_str(), 0555);
        rows.push_back({"a read-only folder", PathOf("readonly/t.csv"), "Permission denied"});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TableCsvWriter::Result result = TableCsvWriter::Save(row.path, table, {}, colours);
        EXPECT_FALSE(result.ok);
        if (row.reason.empty())
            EXPECT_FALSE(result.message.empty());
        else
            EXPECT_EQ(result.message, row.reason);
        // The folder and the device exist before and after the save, so only a regular file at the
        // path counts as something left behind.
        EXPECT_FALSE(std::filesystem::exists(row.path) && std::filesystem::is_regular_file(row.path));
    }
    // A save that renamed a finished file over its target would turn the device into a regular
    // file; the type shows that it was written in place.
    struct stat full {};
    ASSERT_EQ(::stat("/dev/full", &full), 0);
    EXPECT_TRUE(S_ISCHR(full.st_mode)) << "the device was replaced";
    EXPECT_EQ(ReadAll(aFile), "old");
    // In sorted order, as FilesIn returns them. An extra name here would be a leftover of one of
    // the failed saves.
    std::vector<std::string> expected = {"folder", "plain.txt"};
    if (::geteuid() != 0)
        expected.push_back("readonly");
    EXPECT_EQ(FilesIn(m_dir.Path()), expected);
    EXPECT_TRUE(FilesIn(m_dir.Path() / "folder").empty());
}

// Tests Write on its own, on an open descriptor: /dev/full accepts the open but fails each write,
// and the reason comes back as the returned string.
TEST_F(TableCsvWriterTest, AFullDeviceFailsTheWrite)
{
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(TableCsvWriter::Write(fd, MakeTable({{1, 2}}), {}, {255, 65280}), "No space left on device");
    ::close(fd);
}

// A disk that fills up during the save, made real by a file size limit in a
// child process: the old target survives and no temporary file is left.
TEST_F(TableCsvWriterTest, AFullDiskLeavesTheOldTarget)
{
    const std::string path = m_dir.Write("t.csv", "x,colour\n1,255\n");
    // Each line "1.25,255" takes 9 bytes with its line end, so the file would need about 900000
    // bytes, far above the limit of 4096 set below.
    const std::vector<float> values(100000, 1.25f);
    const FeatureTable table = MakeTable({values});
    const std::vector<COLORREF> colours(values.size(), 255);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The limit holds for a whole process and, once the hard limit is lowered, an ordinary user
    // cannot raise it again. A child keeps it away from the other tests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN); // a write past the limit then fails with EFBIG
        const rlimit limit = {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const TableCsvWriter::Result result = TableCsvWriter::Save(path, table, {}, colours);
        // Checks made in the child would not reach the parent's test result, so the outcome
        // travels as text; the file size limit does not apply to a pipe. Leaving by _exit skips
        // destructors, so the child does not remove the temporary folder that the parent still
        // inspects.
        const std::string message = result.ok ? "saved" : result.message;
        (void)!::write(pipeFds[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string message;
    char chunk[256];
    // Reads until the end of the pipe, which comes only when no write end is open. That is why the
    // parent closes its own copy first: with it open, this loop would wait forever.
    for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        message.append(chunk, std::size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The system's text for EFBIG. "saved" would mean that the limit had no effect, and an empty
    // message that the child ended before it could report.
    EXPECT_EQ(message, "File too large");
    EXPECT_EQ(ReadAll(path), "x,colour\n1,255\n");
    EXPECT_EQ(FilesIn(m_dir.Path()), std::vector<std::string>{"t.csv"});
}

// Tables that the writer turns down for their content, with the reason in its own words rather
// than the system's. The target must keep its bytes, and no second file may appear beside it.
TEST_F(TableCsvWriterTest, WhatCannotBeSavedIsRefused)
{
    const std::string path = m_dir.Write("t.csv", "old");
    struct Row {
        const char* name;
        FeatureTable table;
        std::vector<COLORREF> colours;
        std::string reason;
    };
    Row rows[] = {
        {"an infinite value",
         MakeTable({{1, Lim::infinity()}}),
         {1, 2},
         "the table holds a value that is infinite or not a number"},
        {"not a number",
         MakeTable({{Lim::quiet_NaN(), 1}}),
         {1, 2},
         "the table holds a value that is infinite or not a number"},
        {"too few colours", MakeTable({{1, 2}}), {1}, "no table to save"},
        {"no table", FeatureTable{}, {}, "no table to save"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TableCsvWriter::Result result = TableCsvWriter::Save(path, row.table, {}, row.colours);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, row.reason);
        EXPECT_EQ(ReadAll(path), "old");
        EXPECT_EQ(FilesIn(m_dir.Path()), std::vector<std::string>{"t.csv"});
    }
}

// A new file gets the usual permissions (not the temporary file's 0600); a
// replaced file keeps its own.
TEST_F(TableCsvWriterTest, Permissions)
{
    // The mask is set so that the expected mode does not depend on who runs the test. It belongs
    // to the whole process, so the old one is put back after the saves.
    const mode_t old = ::umask(022);
    const std::string fresh = PathOf("fresh.csv");
    ASSERT_TRUE(TableCsvWriter::Save(fresh, MakeTable({{1}}), {}, {255}).ok);
    const std::string kept = m_dir.Write("kept.csv", "old");
    ::chmod(kept.c_str(), 0640);
    ASSERT_TRUE(TableCsvWriter::Save(kept, MakeTable({{1}}), {}, {255}).ok);
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    // The usual 0666 for a new file without the bits of the mask 022 gives 0644. The & 0777 drops
    // the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    // Differs from the 0644 of a new file, so it can only have come from the file that was
    // replaced.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// Saving through a symbolic link must change the file it points to. Replacing the link itself
// would leave the target with "old" and turn the link into a regular file, so both are checked.
TEST_F(TableCsvWriterTest, SavesOverALinksTarget)
{
    const std::string target = m_dir.Write("target.csv", "old");
    const std::string link = PathOf("link.csv");
    std::filesystem::create_symlink(target, link);
    ASSERT_TRUE(TableCsvWriter::Save(link, MakeTable({{1}}), {}, {255}).ok);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadAll(target), "dim1,colour\n1,255\n");
}
