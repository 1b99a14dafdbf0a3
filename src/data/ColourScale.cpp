/*
 * Builds the colour table at compile time and maps values to its entries. IndexOf computes a
 * position in float, repeats it in double if the result is not finite, and clamps before
 * converting to int.
 */
#include "data/ColourScale.h"

#include <cmath>

namespace {

constexpr unsigned char kOrangeGreens[96] = {
    253, 250, 247, 245, 242, 239, 237, 234, 231, 229, 226, 223, 221, 218, 215, 213, 210, 208, 205, 202,
    200, 197, 194, 192, 189, 186, 184, 181, 178, 176, 173, 170, 168, 165, 163, 160, 157, 155, 152, 149,
    147, 144, 141, 139, 136, 133, 131, 128, 126, 123, 120, 118, 115, 112, 110, 107, 104, 102, 99,  96,
    94,  91,  88,  86,  83,  81,  78,  75,  73,  70,  67,  65,  62,  59,  57,  54,  51,  49,  46,  43,
    41,  38,  36,  33,  30,  28,  25,  22,  20,  17,  14,  12,  9,   6,   4,   1};

constexpr std::array<COLORREF, ColourScale::kEntries> BuildTable()
{
    std::array<COLORREF, ColourScale::kEntries> t{};
    for (int k = 0; k < ColourScale::kEntries; ++k) {
        int r = 0, g = 0, b = 0;
        // Neighbouring ramps nearly meet: entry 47 has green 249 and blue 255, entry 48 has green
        // 254 and blue 255.
        if (k < 48) {
            g = 255 * k / 48;
            b = 255;
        } else if (k < 97) {
            g = 254;
            b = 255 * (96 - k) / 48;
        } else if (k < 144) {
            r = 255 * (k - 96) / 48;
            g = 254;
        } else if (k < 240) {
            r = 255;
            g = kOrangeGreens[k - 144];
        } else {
            r = 255;
            // The last sixteen entries go from pure red at 240 to white at 255, since 17 * 15 =
            // 255.
            g = b = 17 * (k - 240);
        }
        t[std::size_t(k)] = RGB(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
    }
    return t;
}

constexpr std::array<COLORREF, ColourScale::kEntries> kTable = BuildTable();

} // namespace

const std::array<COLORREF, ColourScale::kEntries>& ColourScale::Table()
{
    return kTable;
}

int ColourScale::IndexOf(float v, float min, float max)
{
    // Single precision keeps ordinary data on exactly the entries they always had;
    // double is the fall-back only where the float arithmetic overflows (values
    // near +-3e38), so that k still lands inside the table.
    if (max == min)
        return 0;
    double k = double(255.0f * (v - min) / (max - min));
    if (!std::isfinite(k)) {
        const double span = double(max) - double(min);
        if (!std::isfinite(span) || span == 0.0)
            return 0;
        // An infinite v between finite ends stays infinite here and is clamped to entry 0 or 255
        // by its sign.
        k = 255.0 * (double(v) - double(min)) / span;
    }
    // NaN must be caught before the conversion to int, which is undefined for it. In range the
    // fraction is cut: 127.5 gives 127.
    if (std::isnan(k) || k <= 0.0)
        return 0;
    if (k >= 255.0)
        return 255;
    return int(k);
}
