#pragma once

#include "data/BitmapInfoHeader.h"

#include <cstdint>

// The records of an 8-bit AVI movie as the published format lays them out
// (little-endian, no padding), so that byte counts such as the 1064-byte
// format block hold in memory too.

constexpr std::uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return std::uint32_t(std::uint8_t(a)) | (std::uint32_t(std::uint8_t(b)) << 8) |
           (std::uint32_t(std::uint8_t(c)) << 16) | (std::uint32_t(std::uint8_t(d)) << 24);
}

// The stream header's handler of run-length encoded frames; 0 for uncompressed ones.
constexpr std::uint32_t kHandlerRle8 = MakeFourCC('m', 'r', 'l', 'e');
// The chunk ids of a frame in the first stream: uncompressed or compressed.
constexpr std::uint32_t kChunkUncompressed = MakeFourCC('0', '0', 'd', 'b');
constexpr std::uint32_t kChunkCompressed = MakeFourCC('0', '0', 'd', 'c');
// The key-frame flag of an 'idx1' entry.
constexpr std::uint32_t AVIIF_KEYFRAME = 0x10;

#pragma pack(push, 1)

struct RGBQUAD {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};
static_assert(sizeof(RGBQUAD) == 4);

// A frame header with a full colour table: the format block of an 8-bit movie.
struct BitmapInfo256 {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};
static_assert(sizeof(BitmapInfo256) == 1064);

#pragma pack(pop)
