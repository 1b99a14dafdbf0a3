#pragma once

#include <cstddef>
#include <cstdint>

class LittleEndianBytes;

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;

#pragma pack(push, 1)

// The header of a device-independent bitmap, as the clipboard's DIB block, a
// BMP file and a movie's format block carry it: 40 bytes, little-endian, no
// padding. In memory the struct has that layout on a little-endian host, so a
// format block can be handed on as it stands; Write and Read give the bytes on
// any host.
struct BITMAPINFOHEADER {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;

    static constexpr std::size_t kSize = 40;

    // An uncompressed picture, rows bottom-up
    // (biHeight 0 or more), each row filled to a multiple of 4 bytes; biSizeImage
    // is the rows' bytes (the caller makes sure they fit 32 bits). colours is the
    // colour table's length (biClrUsed), 0 for none; resolutions and
    // biClrImportant are 0.
    static BITMAPINFOHEADER BottomUp(std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                                     std::uint32_t colours);

    // Appends the 40 bytes.
    void Write(LittleEndianBytes& out) const;
    // The header whose 40 bytes start at p.
    static BITMAPINFOHEADER Read(const std::uint8_t* p);
};

#pragma pack(pop)

static_assert(sizeof(BITMAPINFOHEADER) == BITMAPINFOHEADER::kSize);
