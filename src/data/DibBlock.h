#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The 24-bit device-independent bitmap block of a copied picture: a 40-byte
// BITMAPINFOHEADER (little-endian, no colour table) immediately followed by the
// pixel block, W x H x 3 bytes, rows bottom-up, each pixel blue, green, red.
// W is a multiple of 4, so rows need no fill bytes.
class DibBlock {
public:
    static constexpr std::size_t kHeaderSize = 40;

    // The capture width of a client area: width rounded down to a multiple of 4
    // (0 for anything narrower than 4 pixels or negative).
    static int CaptureWidth(int clientWidth);

    // Header and pixel block for a width x height picture, the pixels zero-filled
    // (black), ready for CaptureFrame to read into Pixels(). The width is rounded
    // down to a multiple of 4 first; a zero or negative side gives a header with
    // that side 0 and no pixel bytes. Sizes are computed in 64 bits: a picture
    // whose block would not fit in 32-bit header fields gives an empty vector.
    static std::vector<std::uint8_t> Build(int width, int height);

    // The first pixel byte of a block made by Build (its end when it has no pixels).
    static std::uint8_t* Pixels(std::vector<std::uint8_t>& block) { return block.data() + kHeaderSize; }
    static const std::uint8_t* Pixels(const std::vector<std::uint8_t>& block)
    {
        return block.data() + kHeaderSize;
    }
};
