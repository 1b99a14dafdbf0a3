#pragma once

#include "movie/AviTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// Reduces 24-bit pictures to 8-bit indices into one 256-entry colour table,
// the same table for every frame of a movie. The table is built once from a
// picture of the scene (median cut with the split that loses least, over the
// picture's exact colours): a picture with 256 colours or fewer keeps every
// colour exactly; leftover entries are spread over the colour cube for colours
// that appear later. Mapping looks each pixel up among the table's exact colours
// first, then in a 6-bit-per-channel cache of nearest entries filled as needed.
class ColourReducer {
public:
    ColourReducer();

    // Builds the table from pixelCount pixels of blue, green, red bytes. An empty
    // picture gives a table of spread colours only. The work takes about 4
    // bytes a pixel plus 24 a distinct colour; false, with the table as it
    // was, when that memory cannot be had.
    bool Build(const std::uint8_t* bgr, std::size_t pixelCount);

    // Writes one index per pixel. Build first.
    void Map(const std::uint8_t* bgr, std::size_t pixelCount, std::uint8_t* indices);

    const std::array<RGBQUAD, 256>& Palette() const { return m_palette; }
    // How many entries came from the picture (the rest are spread colours).
    int PictureColours() const { return m_pictureColours; }

    // Peak signal-to-noise ratio in dB of indexed pixels against the 24-bit
    // original, over all three channels; 100 when they are equal.
    static double Psnr(const std::uint8_t* bgr, const std::uint8_t* indices, const RGBQUAD* palette,
                       std::size_t pixelCount);

private:
    void BuildTable(const std::uint8_t* bgr, std::size_t pixelCount);
    std::uint8_t Nearest(int r, int g, int b) const;
    int FindExact(std::uint32_t key) const;
    void IndexExactColours();

    std::array<RGBQUAD, 256> m_palette{};
    int m_pictureColours = 0;
    std::vector<std::uint16_t> m_cells;     // nearest entry per 6-bit cell, kUnknown if not yet found
    std::vector<std::uint32_t> m_exactKeys; // open addressing over the table's colours
    std::vector<std::uint8_t> m_exactIndices;
};
