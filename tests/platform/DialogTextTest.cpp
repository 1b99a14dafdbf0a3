/*
 * Table-driven checks of the text conversions in DialogText, which read and write numbers the same
 * way in any locale. Each table pairs an input with its expected result, and a loop runs the rows
 * under a SCOPED_TRACE so that a failure names its row. The last test repeats a few conversions
 * with a decimal comma in force. It changes the locale of the whole process, so a LocaleRestorer
 * puts the C locale back for the tests that follow.
 */
#include "platform/DialogText.h"

#include "GermanLocale.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

struct IntRow {
    const char* text;
    std::optional<int> expected;
};

// An empty optional means the text must be refused as a whole; no prefix is taken, so "12abc" does
// not give 12. The smallest int is written -2147483647 - 1 because 2147483648 alone does not fit
// an int.
const IntRow kIntRows[] = {
    {"0", 0},
    {"5", 5},
    {"-17", -17},
    {"+9", 9},
    {"  42  ", 42},
    {"\t7\n", 7},
    {"2147483647", 2147483647},
    {"-2147483648", -2147483647 - 1},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"1.5", std::nullopt},
    {"1e3", std::nullopt},
    {"12abc", std::nullopt},
    {"abc", std::nullopt},
    {"0x10", std::nullopt},
    {"1 2", std::nullopt},
    {"--1", std::nullopt},
};

TEST(DialogTextTest, ParseIntTakesOnlyWholeDecimalIntegers)
{
    for (const IntRow& row : kIntRows) {
        SCOPED_TRACE(std::string("text \"") + row.text + "\"");
        EXPECT_EQ(DialogText::ParseInt(row.text), row.expected);
    }
}

struct NumberRow {
    const char* text;
    bool asFloat;
    std::optional<double> expected;
};

// asFloat narrows the accepted range but does not round the result: "1E-2" as float must equal the
// double 0.01, which 0.01f does not.
const NumberRow kNumberRows[] = {
    {"1", true, 1.0},
    {"-2.5", true, -2.5},
    {"+0.25", true, 0.25},
    {".5", true, 0.5},
    {"5.", true, 5.0},
    {"1e3", true, 1000.0},
    {"1E-2", true, 0.01},
    {"  3.75\t", true, 3.75},
    {"3.4e38", true, 3.4e38},
    {"1e-400", false, 0.0},         // too small reads as zero
    {"3.5e38", true, std::nullopt}, // beyond float
    {"3.5e38", false, 3.5e38},
    {"1e309", false, std::nullopt},
    {"1,5", true, std::nullopt}, // a comma is no decimal point, in any locale
    {"", true, std::nullopt},
    {" ", true, std::nullopt},
    {".", true, std::nullopt},
    {"-", true, std::nullopt},
    {"e5", true, std::nullopt},
    {"1e", true, std::nullopt},
    {"1e+", true, std::nullopt},
    {"nan", true, std::nullopt},
    {"NaN", true, std::nullopt},
    {"inf", true, std::nullopt},
    {"-infinity", true, std::nullopt},
    {"0x1p3", true, std::nullopt},
    {"1.2.3", true, std::nullopt},
    {"12abc", true, std::nullopt},
    {"1 2", true, std::nullopt},
};

TEST(DialogTextTest, ParseNumberTakesOnlyFiniteDecimalNumbers)
{
    for (const NumberRow& row : kNumberRows) {
        SCOPED_TRACE(std::string("text \"") + row.text + (row.asFloat ? "\" as float" : "\" as double"));
        EXPECT_EQ(DialogText::ParseNumber(row.text, row.asFloat), row.expected);
    }
}

struct FormatRow {
    double value;
    int digits;
    const char* expected;
};

// With 6 digits, %g turns to an exponent below 1e-4 or from 1e6 up, hence "0.0001" but "1e-05".
// The value 0.1f is slightly off 0.1 as a double, and rounding to 6 digits hides that.
const FormatRow kFormatRows[] = {
    {1.0, 6, "1"},
    {0.1f, 6, "0.1"},
    {30.0, 6, "30"},
    {-2.5, 6, "-2.5"},
    {1234567.0, 6, "1.23457e+06"},
    {0.0001, 6, "0.0001"},
    {0.00001, 6, "1e-05"},
    {3.14159265358979, 6, "3.14159"},
    {3.14159265358979, 15, "3.14159265358979"},
    {0.0, 6, "0"},
};

TEST(DialogTextTest, FormatNumberIsPercentGInTheCLocale)
{
    for (const FormatRow& row : kFormatRows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(DialogText::FormatNumber(row.value, row.digits), row.expected);
        // The same as the C library gives in the C locale.
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*g", row.digits, row.value);
        EXPECT_EQ(DialogText::FormatNumber(row.value, row.digits), buffer);
    }
    EXPECT_EQ(DialogText::FormatInt(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(DialogText::FormatInt(7), "7");
}

TEST(DialogTextTest, GermanLocaleChangesNothing)
{
    // Declared before the locale is changed, so its destructor also runs when the test leaves
    // early by a skip or a failed ASSERT.
    LocaleRestorer restore;
    if (!SetGermanLocale())
        GTEST_SKIP() << "no German locale can be made here";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    // Without this check the expectations below could pass merely because the C locale was still
    // active.
    ASSERT_STREQ(buffer, "1,5") << "the locale is not in effect";

    EXPECT_EQ(DialogText::FormatNumber(1.5, 6), "1.5");
    EXPECT_EQ(DialogText::FormatNumber(-0.25, 6), "-0.25");
    EXPECT_EQ(DialogText::ParseNumber("1.5", true), 1.5);
    EXPECT_EQ(DialogText::ParseNumber("1,5", true), std::nullopt);
    // In German the point groups thousands, yet "1.000" must not be read as 1000.
    EXPECT_EQ(DialogText::ParseInt("1.000"), std::nullopt);
}

} // namespace
