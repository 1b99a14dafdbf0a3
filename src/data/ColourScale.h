#pragma once

#include "data/Colour.h"

#include <array>

// The 256 colours of the colour index: blue, cyan, green, yellow, red, white.
class ColourScale {
public:
    static constexpr int kEntries = 256;

    static const std::array<COLORREF, kEntries>& Table();
    static COLORREF Entry(int k) { return Table()[std::size_t(k)]; }

    // The entry for value v of a dimension running from min to max: the integer
    // part of 255 * (v - min) / (max - min), clamped to 0..255. Equal ends, a NaN
    // anywhere or an infinite span give entry 0.
    static int IndexOf(float v, float min, float max);
};
