#pragma once

#include "data/Colour.h"

#include <string>

// The text of the colour list: one line "%d\t%u\r\n" per point, the point's
// number counted from 1, a tab, its COLORREF as one unsigned decimal number
// (red 255, green 65280, blue 16711680), then CR LF, the last line too.
// Empty for no points (or a null array).
class ColourList {
public:
    static std::string Text(int pointCount, const COLORREF* colours);
};
