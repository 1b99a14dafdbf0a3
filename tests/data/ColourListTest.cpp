/*
 * Checks the text form of a colour array: a point number from 1, a tab, the colour as a decimal
 * number and CR LF. Expected strings are spelled out whole, and a long array checks the numbering
 * at both ends.
 */
#include "data/ColourList.h"
#include "data/PlotArrays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(ColourList, Text)
{
    struct Row {
        const char* name;
        std::vector<COLORREF> colours;
        std::string text;
    };
    // COLORREF keeps red in the low byte, so full green is 255 * 256 = 65280 and full blue 255 *
    // 65536 = 16711680.
    const Row rows[] = {
        {"no points", {}, ""},
        {"red, green, blue",
         {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
         "1\t255\r\n2\t65280\r\n3\t16711680\r\n"},
        {"the default colours",
         {std::begin(PlotArrays::kDefaultColours), std::end(PlotArrays::kDefaultColours)},
         "1\t255\r\n2\t65535\r\n3\t16776960\r\n4\t16711935\r\n"},
        {"white and black", {RGB(255, 255, 255), RGB(0, 0, 0)}, "1\t16777215\r\n2\t0\r\n"},
        {"a full 32-bit value is written unsigned", {0xFFFFFFFFu}, "1\t4294967295\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ColourList::Text(int(row.colours.size()), row.colours.data()), row.text);
    }
}

TEST(ColourList, NumbersCountFromOneInIndexOrder)
{
    std::vector<COLORREF> colours(12345, 7);
    const std::string text = ColourList::Text(int(colours.size()), colours.data());
    EXPECT_EQ(text.substr(0, 5), "1\t7\r\n");
    EXPECT_EQ(text.substr(text.size() - 9), "12345\t7\r\n");
    EXPECT_EQ(ColourList::Text(0, colours.data()), "");
    // A null array gives empty text even with a count of 3.
    EXPECT_EQ(ColourList::Text(3, nullptr), "");
}
