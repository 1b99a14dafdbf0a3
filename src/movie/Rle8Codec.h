#pragma once

#include <cstdint>
#include <vector>

// The run-length encoding of 8-bit bitmaps (BI_RLE8, compression 1): runs as
// (count, index) pairs, literal stretches as 00 n followed by n indices padded to
// an even length, each row closed by the end-of-line code 00 00 and the last row
// by the end-of-bitmap code 00 01. Rows are in the bitmap's own order (bottom-up
// for a DIB); each row is width bytes with no fill.
class Rle8Codec {
public:
    // Appends the encoding of width x height indices to out. An empty picture
    // (either side 0) gives just the end-of-bitmap code.
    static void Encode(const std::uint8_t* pixels, int width, int height, std::vector<std::uint8_t>& out);

    // The most bytes Encode can produce for a picture of that size.
    static std::size_t MaxEncodedSize(int width, int height);

    // Decodes into width x height indices (pixels not reached by the codes stay 0,
    // as a delta leaves them). False on malformed input: a code running past the
    // end of the data, a row overflowing the width, rows past the height, or no
    // end-of-bitmap code.
    static bool Decode(const std::uint8_t* data, std::size_t size, int width, int height,
                       std::vector<std::uint8_t>& pixels);
};
