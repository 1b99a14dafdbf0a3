/*
 * Checks how pasted text becomes a table of floats, or is refused with a status and message. The
 * text goes through two stages: leading lines with letters are skipped, then the first data line
 * sets the number of dimensions and all later numbers are dealt out in that width, whatever their
 * line breaks. CountNumbers is tested by itself first, as its idea of a number decides these
 * totals. The remaining tests cover the title line handed back, a large table, and progress calls
 * that can cancel the import.
 */
#include "data/ClipboardImporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Status = ClipboardImporter::Status;
const char kTooFew[] = "ERROR: Less than 4 data items read from file.";

// The table keeps one column per dimension; this turns it round to one list per point, the shape
// the expected rows are written in. Each column must hold at least pointCount values.
std::vector<std::vector<float>> Points(const FeatureTable& table)
{
    std::vector<std::vector<float>> points(std::size_t(table.pointCount));
    for (std::size_t i = 0; i < points.size(); ++i)
        for (const auto& column : table.columns)
            points[i].push_back(column[i]);
    return points;
}

} // namespace

TEST(ClipboardImporter, CountNumbers)
{
    struct Row {
        std::string text;
        std::string separators;
        std::int64_t count;
    };
    // A token counts when it starts with a number, so "12abc" and "0x10" do, and "2,5" is one
    // number when only blanks separate. Names such as nan and inf don't count. Of the three
    // exponents only 1e-50 counts: 1e39 is beyond the float range of about 3.4e38, while a value
    // too small is accepted. A separator wins over its meaning in a number: "1e2e-3" split at "e"
    // is 1, 2 and -3.
    const Row rows[] = {
        {"", ", \t\n", 0},
        {"1 2 3", ", \t\n", 3},
        {"1,,2", ", \t\n", 2},
        {",1,\t2\n\n3, ", ", \t\n", 3},
        {"a b 1", ", \t\n", 1},
        {"12abc 3", ", \t\n", 2},
        {"\r5\r", ", \t\n", 1},
        {"\r \r", ", \t\n", 0},
        {"nan inf infinity information", ", \t\n", 0},
        {"0x10", ", \t\n", 1},
        {"1e39 -1e39 1e-50", ", \t\n", 1},
        {". + - e E .e", ", \t\n", 0},
        {"2,5", ", \t\n", 2},
        {"2,5", " ", 1},
        {"1;2;3", ";", 3},
        {"1.5.2", ".", 3},
        {"1e2e-3", "e", 3},
        {"-1-2", "-", 2},
        {"12abc,3x 4", ", ", 3},
        {"caf\xC3\xA9 \xC3\xA9"
         "5 5\xC3\xA9",
         ", \t\n", 1},
    };
    for (const Row& row : rows) {
        // Names the text and separators in a failure, since the rows have no names of their own.
        SCOPED_TRACE("\"" + row.text + "\" split at \"" + row.separators + "\"");
        EXPECT_EQ(ClipboardImporter::CountNumbers(row.text, row.separators), row.count);
    }
}

TEST(ClipboardImporter, Import)
{
    struct Row {
        const char* name;
        std::string text;
        Status status;
        std::vector<std::vector<float>> points; // on success
        std::string message;                    // on failure
    };
    // The total must be a multiple of the first data line's count. "1 2", "3", "4 5 6" holds 6
    // numbers at 2 each, so 3 points; the ragged rows hold 10 at 3 each, which leaves 1 over.
    // Three numbers on one line would divide evenly but are refused as fewer than 4. A blank first
    // line, or one of bare signs, has no letter and so is the first data line, with 0 dimensions.
    // An empty cell isn't a place holder: "1, empty, 3" counts as 2 items.
    const Row rows[] = {
        {"spreadsheet cells with a title row",
         "A\tB\tC\r\n1\t2\t3\r\n4.5\t-5\t6e1\r\n",
         Status::Ok,
         {{1, 2, 3}, {4.5f, -5, 60}},
         ""},
        {"title row made of numbers is data",
         "1\t2\t3\n10\t20\t30\n",
         Status::Ok,
         {{1, 2, 3}, {10, 20, 30}},
         ""},
        {"commas, blanks and tabs in any mixture", "1,2 3\n4\t5,6", Status::Ok, {{1, 2, 3}, {4, 5, 6}}, ""},
        {"one line of four numbers", "1 2 3 4", Status::Ok, {{1, 2, 3, 4}}, ""},
        {"line breaks carry no meaning", "1 2\n3\n\n4 5 6\n", Status::Ok, {{1, 2}, {3, 4}, {5, 6}}, ""},
        {"text after the header is passed over",
         "1 2\ninformation 3 x 4\n",
         Status::Ok,
         {{1, 2}, {3, 4}},
         ""},
        {"a token starting with a number counts",
         "1 2\n12abc 3\n4 5kg",
         Status::Ok,
         {{1, 2}, {12, 3}, {4, 5}},
         ""},
        {"non-ASCII header line and token",
         "\xC3\xA9t\xC3\xA9\n1 2\n3 \xC3\xA9"
         "4 4\n",
         Status::Ok,
         {{1, 2}, {3, 4}},
         ""},
        {"byte-order mark at the start is not part of the first line",
         "\xEF\xBB\xBF"
         "1 2\n3 4 5 6\n",
         Status::Ok,
         {{1, 2}, {3, 4}, {5, 6}},
         ""},
        {"byte-order mark after the start is text",
         "1 2\n\xEF\xBB\xBF"
         "3 4 5 6\n",
         Status::MissingItems,
         {},
         "Missing items. There are 2 items in first data line, but 5 total items; abandoning"},
        {"header line without a line end then nothing", "abc", Status::TooFewItems, {}, kTooFew},

        {"empty clipboard", "", Status::TooFewItems, {}, kTooFew},
        {"header lines only", "a\nb\n", Status::TooFewItems, {}, kTooFew},
        {"one line of three numbers", "1 2 3", Status::TooFewItems, {}, kTooFew},
        {"blank first line", "\n1 2 3 4\n", Status::NoDimension, {}, "Dimension count = 0. Abandoning."},
        {"first line of blanks and a CR",
         "  \r\n1 2 3 4\n",
         Status::NoDimension,
         {},
         "Dimension count = 0. Abandoning."},
        {"a line with a letter is a header line", "1x\n", Status::TooFewItems, {}, kTooFew},
        {"a first data line of signs and points",
         "+ - .\n1 2 3 4\n",
         Status::NoDimension,
         {},
         "Dimension count = 0. Abandoning."},
        {"empty cell in the first row",
         "1\t\t3\n4\t5\t6\n",
         Status::MissingItems,
         {},
         "Missing items. There are 2 items in first data line, but 5 total items; abandoning"},
        {"a note line after the data",
         "1 2\n3 4\nTotal 10\n",
         Status::MissingItems,
         {},
         "Missing items. There are 2 items in first data line, but 5 total items; abandoning"},
        {"ragged rows",
         "1 2 3\n4 5\n6 7 8 9 10\n",
         Status::MissingItems,
         {},
         "Missing items. There are 3 items in first data line, but 10 total items; abandoning"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new table for each row, so a failed row cannot be judged by points left from the one
        // before.
        FeatureTable table;
        const ClipboardImporter::Result result = ClipboardImporter::Import(row.text, table);
        EXPECT_EQ(result.status, row.status);
        if (row.status == Status::Ok) {
            EXPECT_TRUE(result.message.empty());
            // Both sizes are asserted before Points walks the columns. A row marked Ok must list
            // at least one point, as front() on an empty list is undefined.
            ASSERT_EQ(table.dimCount, int(row.points.front().size()));
            ASSERT_EQ(table.pointCount, int(row.points.size()));
            EXPECT_EQ(Points(table), row.points);
        } else {
            EXPECT_EQ(result.message, row.message);
            // A refused import must leave no part of the data behind.
            EXPECT_FALSE(table.HasData());
        }
    }
}

TEST(ClipboardImporter, TitleRowIsHandedOverForTheNames)
{
    // The last line skipped before the first data line, as a file's last
    // header line is: without its line end, and only with the table.
    struct Row {
        const char* name;
        std::string text;
        bool ok;
        std::string headerLine;
    };
    // The carriage return goes with the line end: the title ending in "C\r\n" comes back ending in
    // "C". With several header lines only the one next to the data is handed over, so "# note" is
    // lost and "x,y" remains.
    const Row rows[] = {
        {"spreadsheet title row", "A\tB\tC\r\n1\t2\t3\r\n4\t5\t6\r\n", true, "A\tB\tC"},
        {"the last of several", "# note\nx,y\n1,2\n3,4\n", true, "x,y"},
        {"after a byte-order mark", "\xEF\xBB\xBFx y\n1 2\n3 4\n", true, "x y"},
        {"no title row", "1 2\n3 4\n", true, ""},
        {"a failed import hands over nothing", "x y\n1 2 3\n", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FeatureTable table;
        const ClipboardImporter::Result result = ClipboardImporter::Import(row.text, table);
        EXPECT_EQ(result.Ok(), row.ok) << result.message;
        EXPECT_EQ(result.headerLine, row.headerLine);
    }
}

TEST(ClipboardImporter, LargeTableLoadsWhole)
{
    // 100,000 x 10 numbers, as a spreadsheet would copy them.
    std::string text = "c1\tc2\tc3\tc4\tc5\tc6\tc7\tc8\tc9\tc10\r\n";
    // The number at point i, column d is i * 10 + d, so a misplaced value is easy to spot. The
    // largest, 999999, is below 2^24 = 16777216, up to which a float holds whole numbers exactly,
    // so the checks need no tolerance.
    for (int i = 0; i < 100000; ++i) {
        for (int d = 0; d < 10; ++d) {
            text += std::to_string(i * 10 + d);
            text += d == 9 ? "\r\n" : "\t";
        }
    }
    FeatureTable table;
    ASSERT_TRUE(ClipboardImporter::Import(text, table).Ok());
    ASSERT_EQ(table.dimCount, 10);
    ASSERT_EQ(table.pointCount, 100000);
    EXPECT_EQ(table.columns[0][0], 0.0f);
    EXPECT_EQ(table.columns[9][0], 9.0f);
    // Last point, fourth column: 99999 * 10 + 3 = 999993.
    EXPECT_EQ(table.columns[3][99999], 999993.0f);
}

TEST(ClipboardImporter, ProgressCanStopTheImportAtAnyPoint)
{
    // About 3.6 MB of text: several steps in each pass.
    std::string text = "a\tb\tc\r\n";
    for (int i = 0; i < 200000; ++i)
        text += std::to_string(i) + "\t" + std::to_string(-i) + "\t" + std::to_string(i * 7) + "\r\n";
    // Progress is counted in bytes over two passes, counting and then storing, so the whole is
    // twice the length of the text.
    const std::int64_t total = 2 * std::int64_t(text.size());

    std::vector<std::int64_t> told;
    FeatureTable table;
    // Returning true lets the import go on; the total has to be the same in every call.
    const auto tell = [&](std::int64_t done, std::int64_t all) {
        EXPECT_EQ(all, total);
        told.push_back(done);
        return true;
    };
    ASSERT_TRUE(ClipboardImporter::Import(text, table, tell).Ok());
    EXPECT_EQ(table.pointCount, 200000);
    // 199999 * 7 = 1399993 is also small enough for a float to hold exactly.
    EXPECT_EQ(table.columns[2][199999], 199999.0f * 7);
    ASSERT_GE(told.size(), 7u);
    EXPECT_EQ(told.front(), 0);
    EXPECT_EQ(told.back(), total);
    // Progress may repeat a value but must not go back, even where the second pass begins.
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));

    // Before the first number, while counting, while storing, at the end.
    for (const std::int64_t stopAt : {std::int64_t(0), total / 4, total * 3 / 4, total}) {
        SCOPED_TRACE(testing::Message() << "stopped at " << stopAt);
        bool stopped = false;
        int callsAfter = 0;
        // Refuses from the first call that reaches stopAt. callsAfter is updated before stopped,
        // so the refusing call itself isn't counted and any later one is.
        const auto stop = [&](std::int64_t done, std::int64_t) {
            callsAfter += stopped ? 1 : 0;
            stopped = stopped || done >= stopAt;
            return !stopped;
        };
        // On the first round the table still holds the 200000 points loaded above, so the check
        // for no data also shows that a cancelled import empties a filled table. Stopping at total
        // proves that even the last call can still cancel.
        const ClipboardImporter::Result result = ClipboardImporter::Import(text, table, stop);
        EXPECT_TRUE(stopped);
        EXPECT_EQ(result.status, ClipboardImporter::Status::Cancelled);
        // Cancelling is the user's choice and not an error, so there is no message to show.
        EXPECT_EQ(result.message, "");
        EXPECT_FALSE(table.HasData());
        EXPECT_EQ(callsAfter, 0);
    }
}
