/*
 * Pins down how NumberForm turns text into floats. Read and Parse take the number at the start of
 * a range and return its length, 0 meaning there is none; Measure finds the length alone and Value
 * converts a measured piece. The first test fixes the accepted forms by examples, the second holds
 * Parse against Measure followed by Value on many generated texts, and the third covers the flag
 * that Measure sets at the end of the text.
 */
#include "data/NumberForm.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// An exponent without digits is left out, so "1e+x" has length 1. A number too large for a float
// is refused whole, not shortened: "1e39" gives 0, not the 3 of "1e3". One too small becomes a
// zero that keeps its sign.
TEST(NumberForm, ReadsTheLongestNumberAtTheStart)
{
    struct Row {
        std::string text;
        std::size_t length; // 0: no number
        float value;
    };
    const Row rows[] = {
        {"1.5", 3, 1.5f},
        {"-3e-1", 5, -0.3f},
        {"+.5", 3, 0.5f},
        {"5.", 2, 5.0f},
        {"5.e2", 4, 500.0f},
        {"1E3", 3, 1000.0f},
        {"-0", 2, -0.0f},
        {"12abc", 2, 12.0f},
        {"1e", 1, 1.0f},
        {"1e+", 1, 1.0f},
        {"1e+x", 1, 1.0f},
        {"1ex", 1, 1.0f},
        {"1-2", 1, 1.0f},
        {"1.5.5", 3, 1.5f},
        {"2,5", 1, 2.0f},
        {"0x1p3", 1, 0.0f},
        {"3.4028235e38", 12, 3.4028235e38f},
        {"-3.4028235e38", 13, -3.4028235e38f},
        {"1e-50", 5, 0.0f},
        {"-1e-50", 6, -0.0f},
        {"0e99999", 7, 0.0f},
        {"0.000001e-40", 12, 0.0f},
        {"0.1", 3, 0.1f},
        {"16777217", 8, 16777216.0f},
        // Not numbers.
        {"", 0, 0},
        {".", 0, 0},
        {"+", 0, 0},
        {"-.", 0, 0},
        {"e5", 0, 0},
        {"inf", 0, 0},
        {"-inf", 0, 0},
        {"nan", 0, 0},
        {"infinity", 0, 0},
        {" 1", 0, 0},
        {"1e39", 0, 0},
        {"-1e39", 0, 0},
        {"3.5e38", 0, 0},
        {"1000000000000000000000000000000000000000", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("\"" + row.text + "\"");
        // A start value that no row expects, so an untouched value can be told from a written one.
        float value = 12345.0f;
        const std::size_t length =
            NumberForm::Read(row.text.data(), row.text.data() + row.text.size(), value);
        EXPECT_EQ(length, row.length);
        if (row.length != 0) {
            EXPECT_EQ(value, row.value);
            EXPECT_EQ(std::signbit(value), std::signbit(row.value));
        } else {
            EXPECT_EQ(value, 12345.0f) << "the value is left alone when there is no number";
        }
        float parsed = 12345.0f;
        EXPECT_EQ(NumberForm::Parse(row.text.data(), row.text.data() + row.text.size(), parsed), row.length);
        if (row.length != 0) {
            EXPECT_EQ(parsed, row.value);
            EXPECT_EQ(std::signbit(parsed), std::signbit(row.value));
        }
    }
}

TEST(NumberForm, ParseAgreesWithTheCorrectlyRoundedConversion)
{
    // The one-pass parser takes a fast way for short mantissas; whatever way it
    // takes, the float must be the one from_chars gives (nearest, ties to even),
    // float midpoints and many-digit mantissas included.
    std::mt19937_64 random(7);
    // Up to 24 digits gives mantissas that fit a double exactly and ones that do not.
    std::uniform_int_distribution<int> digitCount(1, 24);
    std::uniform_int_distribution<int> digit(0, 9);
    // Reaches past both ends of the float range, so some texts have no valid value and Parse must
    // return 0 for them.
    std::uniform_int_distribution<int> exponent(-45, 40);
    // Used as a die with six sides: a minus sign in one case of six, a point asked for in half, an
    // exponent in a third.
    std::uniform_int_distribution<int> shape(0, 5);
    std::vector<std::string> texts = {"16777217", "16777219", "33554433", "0.500000029802322387695312",
                                      "1.00000005960464477539062", "8388608.5", "4294967296.5e-3",
                                      // The edges of the one-division way: mantissas up to 2^24, powers of
                                      // ten up to 10^10 either way.
                                      "16777216e-10", "16777217e-10", "16777215e10", "16777216e10",
                                      "16777217e10", "9999999e-10", "9999999e10", "1e10", "1e11", "1e-10",
                                      "1e-11", "0.0000000001", "1677721.6", "1677721.7", "-16777216",
                                      "-0.0000000", "3.4028235e38", "1.17549435e-38"};
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        if (shape(random) == 0)
            text += '-';
        const int n = digitCount(random);
        // point runs from 0 to n. 0 gives a text such as ".123"; n is never met in the loop below,
        // so it leaves the point out just as -1 does.
        const int point = shape(random) < 3 ? int(random() % std::uint64_t(n + 1)) : -1;
        for (int k = 0; k < n; ++k) {
            if (k == point)
                text += '.';
            text += char('0' + digit(random));
        }
        if (shape(random) < 2) {
            text += 'e';
            text += std::to_string(exponent(random));
        }
        texts.push_back(text);
    }
    // Float midpoints written out exactly: (2k+1) * 2^(e-1) for a 24-bit k.
    for (int i = 0; i < 2000; ++i) {
        // Setting bit 23 makes k a full 24-bit mantissa, and 2k + 1 then lies halfway between two
        // floats: k = 8388608 gives 16777217, between 16777216 and 16777218. It needs 25 bits, so
        // the double holds it exactly.
        const double mid = (double(random() % (1u << 24) | (1u << 23)) * 2.0 + 1.0) *
                           std::ldexp(1.0, int(random() % 40) - 20);
        char text[80];
        std::snprintf(text, sizeof text, "%.40g", mid);
        texts.push_back(text);
    }
    // Short decimals a hair from a float midpoint, above and below, with the
    // point anywhere: the fast way multiplies in double and must still round
    // them to the right side.
    for (int i = 0; i < 20000; ++i) {
        const double mid = (double(random() % (1u << 24) | (1u << 23)) * 2.0 + 1.0) *
                           std::ldexp(1.0, int(random() % 80) - 60);
        char text[80];
        // 15 or 16 digits cut a longer midpoint slightly to one side, while a short one such as
        // 16777217 stays exact. "%.14e" also has 15 digits but always writes an exponent.
        for (const char* format : {"%.15g", "%.16g", "%.14e"}) {
            std::snprintf(text, sizeof text, format, mid);
            texts.push_back(text);
        }
    }
    int mismatches = 0;
    for (const std::string& text : texts) {
        float expected = 0.0f, parsed = 0.0f;
        const char* first = text.data();
        const char* last = first + text.size();
        const std::size_t length = NumberForm::Measure(first, last);
        // Value can still refuse what Measure accepted, as with a number out of range.
        const bool valid = length != 0 && NumberForm::Value(first, first + length, expected);
        const std::size_t parsedLength = NumberForm::Parse(first, last, parsed);
        EXPECT_EQ(parsedLength, valid ? length : 0) << text;
        // Comparing bits also tells -0 from 0, which == would not.
        if (valid && std::bit_cast<std::uint32_t>(parsed) != std::bit_cast<std::uint32_t>(expected)) {
            ADD_FAILURE() << text << ": " << parsed << " instead of " << expected;
            if (++mismatches > 10)
                break;
        }
    }
}

// atEnd is true when the text ran out while more characters could still change the result: "1e"
// has length 1, but a digit after it would make it longer. In "1ex" the x has settled it.
TEST(NumberForm, MeasureTellsWhenTheNumberMayGoOn)
{
    struct Row {
        std::string text;
        std::size_t length;
        bool atEnd;
    };
    const Row rows[] = {
        {"12", 2, true},  {"12 ", 2, false}, {"1.", 2, true},     {"1e", 1, true},
        {"1e-", 1, true}, {"1e-5", 4, true}, {"1e-5,", 4, false}, {"-", 0, true},
        {"", 0, true},    {"x", 0, false},   {"1ex", 1, false},   {".x", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("\"" + row.text + "\"");
        // Starts as the opposite of the expected answer, so a flag that Measure never sets fails
        // the check.
        bool atEnd = !row.atEnd;
        EXPECT_EQ(NumberForm::Measure(row.text.data(), row.text.data() + row.text.size(), &atEnd),
                  row.length);
        EXPECT_EQ(atEnd, row.atEnd);
    }
}
