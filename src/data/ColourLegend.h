#pragma once

#include "data/Colour.h"
#include "data/FeatureTable.h"

#include <string>
#include <vector>

// What the colour legend shows for the colour-index dimension: a bar of the
// colour scale from the dimension's smallest value (entry 0) to its largest
// (entry 255), the two values as short texts, and the dimension's name when
// the file named its columns. The scene renderer draws it.
class ColourLegend {
public:
    bool shown = false; // a colour dimension is chosen and holds values
    float min = 0.0f;
    float max = 0.0f;
    std::string minText;
    std::string maxText;
    std::string title; // the dimension's name; empty when not known
    // The legend was asked for, whether or not there is a colour dimension to
    // show: the density view's count bar needs no colour dimension.
    bool requested = false;

    bool operator==(const ColourLegend&) const = default;

    // The legend for colour dimension c (1..D) of table, with the ends found as
    // the colouring finds them; not shown for c = 0, c out of range or an
    // empty table; requested either way.
    static ColourLegend Of(const FeatureTable& table, int c, const std::vector<std::string>& names);

    // Colour of pixel p (0 at the minimum end) of a bar length pixels long: the
    // scale spread evenly, both ends exact (entry 0 and 255). Entry 0 for
    // length 1 or less.
    static COLORREF BarColour(int p, int length);

    // value with digits significant digits ("%g" style, minus zero as "0").
    static std::string Label(float value, int digits);
    // The fewest significant digits, from 4 to 9, whose labels of min and max
    // differ (4 when they are equal).
    static int DigitsFor(float min, float max);
};
