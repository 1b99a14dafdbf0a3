#include "data/NumberForm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
        float value = 12345.0f;
        const std::size_t length = NumberForm::Read(row.text.data(), row.text.data() + row.text.size(), value);
        EXPECT_EQ(length, row.length);
        if (row.length != 0) {
            EXPECT_EQ(value, row.value);
            EXPECT_EQ(std::signbit(value), std::signbit(row.value));
        } else {
            EXPECT_EQ(value, 12345.0f) << "the value is left alone when there is no number";
        }
    }
}

TEST(NumberForm, MeasureTellsWhenTheNumberMayGoOn)
{
    struct Row {
        std::string text;
        std::size_t length;
        bool atEnd;
    };
    const Row rows[] = {
        {"12", 2, true},   {"12 ", 2, false}, {"1.", 2, true},  {"1e", 1, true},   {"1e-", 1, true},
        {"1e-5", 4, true}, {"1e-5,", 4, false}, {"-", 0, true}, {"", 0, true},     {"x", 0, false},
        {"1ex", 1, false}, {".x", 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("\"" + row.text + "\"");
        bool atEnd = !row.atEnd;
        EXPECT_EQ(NumberForm::Measure(row.text.data(), row.text.data() + row.text.size(), &atEnd), row.length);
        EXPECT_EQ(atEnd, row.atEnd);
    }
}
