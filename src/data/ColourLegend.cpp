/*
 * Turns a table column's ends into legend texts and bar pixels into scale colours. Of gives both
 * ends one shared precision, which DigitsFor finds by comparing their Label texts; BarColour needs
 * only a pixel and a length.
 */
#include "data/ColourLegend.h"

#include "data/ColourScale.h"
#include "data/ColumnRange.h"

#include <algorithm>
#include <cstdio>

ColourLegend ColourLegend::Of(const FeatureTable& table, int c, const std::vector<std::string>& names)
{
    ColourLegend legend;
    legend.requested = true;
    if (c < 1 || std::size_t(c) > table.columns.size())
        return legend;
    // The same ends as the colouring finds; NaN never an end.
    const ColumnRange range = ColumnRange::Of(table.Column(std::size_t(c - 1)));
    if (!range.found)
        return legend;
    const float lo = range.min;
    const float hi = range.max;
    legend.shown = true;
    legend.min = lo;
    legend.max = hi;
    const int digits = DigitsFor(lo, hi);
    legend.minText = Label(lo, digits);
    legend.maxText = Label(hi, digits);
    if (std::size_t(c) <= names.size())
        legend.title = names[std::size_t(c - 1)];
    return legend;
}

COLORREF ColourLegend::BarColour(int p, int length)
{
    if (length <= 1)
        return ColourScale::Entry(0);
    p = std::clamp(p, 0, length - 1);
    const long long last = length - 1;
    // Adding last / 2 rounds to the nearest entry: for length 101, p = 50 gives (12750 + 50) / 100
    // = 128.
    const int k = int((p * 255LL + last / 2) / last);
    return ColourScale::Entry(k);
}

std::string ColourLegend::Label(float value, int digits)
{
    if (value == 0.0f)
        value = 0.0f; // no "-0"
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", std::clamp(digits, 1, 9), double(value));
    return text;
}

int ColourLegend::DigitsFor(float min, float max)
{
    int digits = 4;
    // Ends 1.00001 and 1.00002 both read "1" up to five digits, so 6 is returned. Nine digits tell
    // unequal finite floats apart.
    while (digits < 9 && min != max && Label(min, digits) == Label(max, digits))
        ++digits;
    return digits;
}
