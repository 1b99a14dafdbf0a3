/*
 * Table-driven tests of how a header line becomes column names and how names become a header line
 * again. Rows pair an input with its expected result, and SCOPED_TRACE names the row that fails.
 * FromHeader on a whole line is checked against values written by hand; its overload that fetches
 * the line in pieces is then checked against the whole-line result, and ToHeader by reading its
 * output back. The colour test also fills a FeatureTable, because there the values decide as well
 * as the names.
 */
#include "data/ColumnNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

using Names = std::vector<std::string>;

// The separator is chosen from the whole line, counting only what stands outside quotes: a comma
// makes commas and tabs separate, a tab without a comma makes only tabs separate, and otherwise
// runs of blanks do. So "a b\tc d" is two names, while "x y z" is three.
TEST(ColumnNames, FromHeader)
{
    struct Row {
        const char* name;
        std::string line;
        int dims;
        Names names;
    };
    // A name count other than dims gives an empty list, never a shortened or padded one: "x y" for
    // 3 and "x y z w" for 3 both give {}. Empty names count, so "a,b," fills three columns.
    const Row rows[] = {
        {"blanks", "x y z", 3, {"x", "y", "z"}},
        {"runs of blanks, leading and trailing ones", "  x   y  ", 2, {"x", "y"}},
        {"a tab, even the last character, splits at tabs", "x y\t", 2, {"x y", ""}},
        {"commas, blanks around names dropped", "x, y ,z", 3, {"x", "y", "z"}},
        {"commas keep blanks inside a name", "first name,last name", 2, {"first name", "last name"}},
        {"tabs", "a b\tc d", 2, {"a b", "c d"}},
        {"commas and tabs mixed", "a,b\tc", 3, {"a", "b", "c"}},
        {"every comma ends a name", "a,,b", 3, {"a", "", "b"}},
        {"a trailing comma gives an empty last name", "a,b,", 3, {"a", "b", ""}},
        {"an index column without a name", ",a,b", 3, {"", "a", "b"}},
        {"quotes stripped", "\"x\" \"y\"", 2, {"x", "y"}},
        {"a quoted name holds blanks", "\"long name\" z", 2, {"long name", "z"}},
        {"a quoted comma is no separator", "\"a,b\",c", 2, {"a,b", "c"}},
        {"a quoted comma does not switch to commas", "\"a,b\" c", 2, {"a,b", "c"}},
        {"a doubled quote inside quotes", "\"say \"\"hi\"\"\",x", 2, {"say \"hi\"", "x"}},
        {"quoted blanks kept, outer blanks dropped", "  \" a \"  ,b", 2, {" a ", "b"}},
        {"an empty quoted name counts in blank mode", "\"\" y", 2, {"", "y"}},
        {"an unterminated quote runs to the end", "x \"y z", 2, {"x", "y z"}},
        {"a carriage return at the end", "x y\r", 2, {"x", "y"}},
        {"a byte-order mark is ignored", "\xEF\xBB\xBFx,y", 2, {"x", "y"}},
        {"one name", "colour", 1, {"colour"}},
        {"too few names", "x y", 3, {}},
        {"too many names", "x y z w", 3, {}},
        {"no line", "", 1, {}},
        {"no dimensions", "x", 0, {}},
        {"a negative count", "x", -1, {}},
        {"a count beyond what the line can hold", "x,y", 1000000000, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ColumnNames::FromHeader(row.line, row.dims), row.names);
    }
}

TEST(ColumnNames, Clean)
{
    // U+FFFD in UTF-8, the mark that Clean puts in place of what it can't keep.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Row {
        const char* name;
        std::string in;
        std::string out;
    };
    // Literals are split before "e" and "b" because these are hex digits and would be taken into
    // the preceding \x escape. The number of marks matters: E2 82 is the valid start of a
    // character and gives one, but A0 can't follow ED, so the surrogate ED A0 80 gives one mark
    // for each of its three bytes. The control row passes its length, 9, since the string would
    // otherwise end at the NUL.
    const Row rows[] = {
        {"ASCII", "speed", "speed"},
        {"two-byte UTF-8",
         "Gr\xC3\xB6\xC3\x9F"
         "e",
         "Gr\xC3\xB6\xC3\x9F"
         "e"},
        {"three- and four-byte UTF-8", "\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a Latin-1 byte",
         "Gr\xF6\xDF"
         "e",
         "Gr" + fffd + fffd + "e"},
        {"a lone continuation byte",
         "a\x80"
         "b",
         "a" + fffd + "b"},
        {"a cut sequence is one replacement", "a\xE2\x82", "a" + fffd},
        {"a cut sequence before ASCII", "\xE2\x82z", fffd + "z"},
        {"an overlong form", "\xC0\xAF", fffd + fffd},
        {"an overlong three-byte form", "\xE0\x80\xAF", fffd + fffd + fffd},
        {"a surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        {"control characters", std::string("a\0b\x1B[31m\x7F", 9), "a" + fffd + "b" + fffd + "[31m" + fffd},
        {"a C1 control",
         "a\xC2\x85"
         "b",
         "a" + fffd + "b"},
        {"a bidirectional override",
         "a\xE2\x80\xAE"
         "b",
         "a" + fffd + "b"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ColumnNames::Clean(row.in), row.out);
    }
}

// Characters treats malformed bytes as Clean does, but gives code points and neither replaces
// controls nor shortens: 100 letters stay 100, where Clean keeps 64.
TEST(ColumnNames, Characters)
{
    struct Row {
        const char* name;
        std::string in;
        // One element is one code point, so U+1F600, four bytes in UTF-8, counts once.
        std::u32string out;
    };
    const Row rows[] = {
        {"ASCII", "speed", U"speed"},
        {"Latin-1 letters in UTF-8",
         "L\xC3\xA4nge \xC2\xB0"
         "C",
         U"L\u00E4nge \u00B0C"},
        {"Greek, Cyrillic and CJK", "\xCF\x83\xD0\x94\xE6\xB8\xA9", U"\u03C3\u0414\u6E29"},
        {"beyond the BMP", "\xF0\x9F\x98\x80!", U"\U0001F600!"},
        {"a Latin-1 byte",
         "Gr\xF6"
         "e",
         U"Gr\uFFFDe"},
        {"a cut sequence is one replacement", "a\xE2\x82", U"a\uFFFD"},
        {"an overlong form", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"a surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"controls are kept", std::string("a\0\x7F", 3), std::u32string(U"a\0\x7F", 3)},
        {"not cut", std::string(100, 'n'), std::u32string(100, U'n')},
        {"empty", "", U""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ColumnNames::Characters(row.in), row.out);
    }
}

// The limit counts characters, not bytes. A 64-byte limit would keep 21 euro signs (63 bytes) and
// the first byte of another, which is no longer valid UTF-8.
TEST(ColumnNames, LongNamesAreCutOnACharacterBoundary)
{
    const std::string euro = "\xE2\x82\xAC";
    std::string longName;
    for (int i = 0; i < 100; ++i)
        longName += euro;
    std::string expected;
    for (std::size_t i = 0; i < ColumnNames::kMaxChars; ++i)
        expected += euro;
    EXPECT_EQ(ColumnNames::Clean(longName), expected);
    EXPECT_EQ(ColumnNames::Clean(std::string(64, 'a')), std::string(64, 'a'));
    // One letter past the limit; the row above it, with exactly 64, shows that the limit itself is
    // still allowed.
    EXPECT_EQ(ColumnNames::Clean(std::string(65, 'a')), std::string(64, 'a'));
    // The header's names are cleaned too.
    EXPECT_EQ(ColumnNames::FromHeader(std::string(200, 'n') + " \xFF", 2),
              (Names{std::string(64, 'n'), "\xEF\xBF\xBD"}));
}

TEST(ColumnNames, FromHeaderInPiecesReadsAsTheWholeLine)
{
    // Lines longer than a piece, with what carries state from byte to byte
    // (a doubled quote, a CR LF, a run of blanks, a long name) right at a
    // piece's edge: the names read in pieces are those of the whole line, and
    // a long name keeps what Clean keeps of it.
    const std::size_t piece = ColumnNames::kPieceBytes;
    const std::string euro = "\xE2\x82\xAC";
    // The views may point into temporary strings, which live until the call is over; the text is
    // copied out before that.
    auto cat = [](std::initializer_list<std::string_view> parts) {
        std::string text;
        for (const std::string_view part : parts)
            text.append(part);
        return text;
    };
    // Fills with 'p' up to length at, which must not be less than the text's own length, or the
    // unsigned subtraction wraps. With at = piece - 1, the next byte appended is the last of the
    // first piece, so a doubled quote put there has its halves in two pieces.
    auto padTo = [](std::string text, std::size_t at) { return text.append(at - text.size(), 'p'); };
    std::string euros;
    for (int i = 0; i < 30000; ++i)
        euros += euro;
    struct Row {
        const char* name;
        std::string line;
        int dims;
        Names names; // empty: only compared with the whole line
    };
    // Blanks between two letters belong to the name once a tab separates, so "a", a long run of
    // blanks and "b" is cut to "a" and 63 blanks, 64 characters. If the blanks were dropped as
    // trailing ones, the name would be "a" alone.
    const Row rows[] = {
        {"a doubled quote across the edge", cat({padTo("\"", piece - 1), "\"\"x\",y"}), 2, {}},
        {"a comma only in the second piece", cat({padTo("a b", piece + 10), ",z"}), 2, {}},
        {"a quoted comma across the edge", cat({padTo("\"a", piece), ",b\" c"}), 2, {}},
        {"blanks run over the edge", cat({"a", std::string(piece * 2, ' '), "b c"}), 3, {"a", "b", "c"}},
        {"a name longer than a piece, then blanks and a letter",
         cat({std::string(piece + 5, 'a'), std::string(300, ' '), "b,c"}),
         2,
         {std::string(64, 'a'), "c"}},
        {"a name of blanks inside it cut to 64 characters",
         cat({"a", std::string(piece * 3, ' '), "b\tc"}),
         2,
         {cat({"a", std::string(63, ' ')}), "c"}},
        {"a byte-order mark before a long line", cat({"\xEF\xBB\xBF", std::string(piece, 'x'), " y"}), 2, {}},
        {"multi-byte names across the edge", cat({euros, ",x"}), 2, {}},
        {"too many names", padTo("a b c", piece * 2), 2, {}},
        {"a trailing CR", cat({padTo("a,b", piece + 3), "\r"}), 2, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Names whole = ColumnNames::FromHeader(row.line, row.dims);
        if (!row.names.empty()) {
            EXPECT_EQ(whole, row.names);
        }
        int reads = 0;
        // Stands in for a file: it copies the bytes at offset and returns how many there were. The
        // offset must not pass the end of the line, where substr throws.
        const ColumnNames::ReadPiece read = [&](std::int64_t offset, char* to, std::size_t length) {
            ++reads;
            EXPECT_LE(length, piece);
            // substr shortens the last piece to what is left of the line.
            const std::string_view part = std::string_view(row.line).substr(std::size_t(offset), length);
            std::copy(part.begin(), part.end(), to);
            return std::int64_t(part.size());
        };
        // Starts as true so that the check below shows that a successful read clears it.
        bool failed = true;
        EXPECT_EQ(ColumnNames::FromHeader(read, std::int64_t(row.line.size()), row.dims, failed), whole);
        EXPECT_FALSE(failed);
        // Without a second read the line was never split, and the comparison would say nothing
        // about the edges.
        EXPECT_GT(reads, 1);
        // What the reader hands over for such a line reads back alike.
        EXPECT_EQ(ColumnNames::FromHeader(ColumnNames::ToHeader(whole), row.dims), whole);
    }

    // A line that cannot be read to its end gives no names, and says so.
    const ColumnNames::ReadPiece broken = [](std::int64_t offset, char* to, std::size_t length) {
        // The first piece succeeds and the next one fails. The line is one long name and one is
        // asked for, so ignoring the failure would give a name instead of an empty list.
        if (offset > 0)
            return std::int64_t(-1);
        std::fill_n(to, length, 'x');
        return std::int64_t(length);
    };
    bool failed = false;
    EXPECT_EQ(ColumnNames::FromHeader(broken, std::int64_t(piece * 2), 1, failed), Names{});
    // A wrong name count also gives an empty list; only this flag tells a failed read from it.
    EXPECT_TRUE(failed);
}

TEST(ColumnNames, ToHeader)
{
    // These names need quoting to survive: a bare "," would separate, " a " would lose its outer
    // blanks, and empty names would vanish between blanks. They are short and free of controls,
    // because FromHeader cleans what it reads and a changed name wouldn't compare equal.
    const std::vector<Names> rows = {
        {"x"}, {"x", "y"}, {"", "a b", ""}, {"say \"hi\"", ",", " a "}, {"\xE2\x82\xAC"},
    };
    for (const Names& names : rows) {
        SCOPED_TRACE(ColumnNames::ToHeader(names));
        EXPECT_EQ(ColumnNames::FromHeader(ColumnNames::ToHeader(names), std::int64_t(names.size())), names);
    }
}

// The index counts from 0, but the substitute name counts from 1: index 11 without names gives
// "dim12". An empty name is replaced just like a missing one.
TEST(ColumnNames, NameOf)
{
    const Names names = {"x", "", "z"};
    EXPECT_EQ(ColumnNames::NameOf(names, 0), "x");
    EXPECT_EQ(ColumnNames::NameOf(names, 1), "dim2");
    EXPECT_EQ(ColumnNames::NameOf(names, 2), "z");
    EXPECT_EQ(ColumnNames::NameOf({}, 0), "dim1");
    EXPECT_EQ(ColumnNames::NameOf({}, 11), "dim12");
}

TEST(ColumnNames, StartColours)
{
    struct Row {
        const char* name;
        Names names;
        std::vector<float> last; // values of the last of two columns
        bool taken;
    };
    // The last name must be exactly "colour", and every value of the last column a whole number
    // from 0 to 0xFFFFFF. A float holds each whole number up to 16777216 exactly, so the first
    // value beyond white is told apart without rounding. One bad value refuses the column, as in
    // {255, 0.5}.
    const Row rows[] = {
        {"whole numbers 0 to 16777215", {"x", "colour"}, {0.0f, 255.0f, 65280.0f, 16777215.0f}, true},
        {"minus zero is zero", {"x", "colour"}, {-0.0f}, true},
        {"another name", {"x", "color"}, {255.0f}, false},
        {"no names", {}, {255.0f}, false},
        {"colour not last", {"colour", "x"}, {255.0f}, false},
        {"a fraction", {"x", "colour"}, {255.0f, 0.5f}, false},
        {"a negative number", {"x", "colour"}, {-1.0f}, false},
        {"beyond white", {"x", "colour"}, {16777216.0f}, false},
        {"NaN", {"x", "colour"}, {std::numeric_limits<float>::quiet_NaN()}, false},
        {"infinity", {"x", "colour"}, {std::numeric_limits<float>::infinity()}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FeatureTable table;
        ASSERT_TRUE(table.Allocate(2, std::int32_t(row.last.size())));
        std::copy(row.last.begin(), row.last.end(), table.MutableColumn(1).begin());
        // A value set beforehand, to show that a refusal leaves the caller's list alone and that
        // success replaces it rather than appending.
        std::vector<COLORREF> colours = {42};
        EXPECT_EQ(ColumnNames::StartColours(row.names, table, colours), row.taken);
        if (row.taken) {
            ASSERT_EQ(colours.size(), row.last.size());
            for (std::size_t i = 0; i < colours.size(); ++i)
                EXPECT_EQ(colours[i], COLORREF(row.last[i]));
        } else {
            EXPECT_EQ(colours, std::vector<COLORREF>{42}); // untouched
        }
    }
    // The names end in "colour", so here only the table, which has no columns, can be the reason
    // for the refusal.
    FeatureTable released;
    std::vector<COLORREF> colours;
    EXPECT_FALSE(ColumnNames::StartColours({"x", "y", "colour"}, released, colours));
}
