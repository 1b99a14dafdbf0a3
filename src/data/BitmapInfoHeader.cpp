/*
 * Builds the header of an uncompressed picture and turns headers into their 40-byte form and back.
 * Write appends the fields in the order in which Read finds them at fixed offsets, so the two must
 * change together.
 */
#include "data/BitmapInfoHeader.h"

#include "data/LittleEndianBytes.h"

BITMAPINFOHEADER BITMAPINFOHEADER::BottomUp(std::int32_t width, std::int32_t height, std::uint16_t bitCount,
                                            std::uint32_t colours)
{
    // Rows are rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes.
    const std::uint64_t rowBytes = (std::uint64_t(width) * bitCount + 31) / 32 * 4;
    BITMAPINFOHEADER h{};
    h.biSize = kSize;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bitCount;
    h.biCompression = BI_RGB;
    h.biSizeImage = std::uint32_t(rowBytes * std::uint64_t(height));
    h.biClrUsed = colours;
    return h;
}

void BITMAPINFOHEADER::Write(LittleEndianBytes& out) const
{
    out.U32(biSize);
    // The cast keeps the bit pattern, so a negative size comes back unchanged from Read.
    out.U32(std::uint32_t(biWidth));
    out.U32(std::uint32_t(biHeight));
    out.U16(biPlanes);
    out.U16(biBitCount);
    out.U32(biCompression);
    out.U32(biSizeImage);
    out.U32(std::uint32_t(biXPelsPerMeter));
    out.U32(std::uint32_t(biYPelsPerMeter));
    out.U32(biClrUsed);
    out.U32(biClrImportant);
}

BITMAPINFOHEADER BITMAPINFOHEADER::Read(const std::uint8_t* p)
{
    using LE = LittleEndianBytes;
    BITMAPINFOHEADER h;
    h.biSize = LE::Get32(p);
    h.biWidth = std::int32_t(LE::Get32(p + 4));
    h.biHeight = std::int32_t(LE::Get32(p + 8));
    h.biPlanes = LE::Get16(p + 12);
    h.biBitCount = LE::Get16(p + 14);
    h.biCompression = LE::Get32(p + 16);
    h.biSizeImage = LE::Get32(p + 20);
    h.biXPelsPerMeter = std::int32_t(LE::Get32(p + 24));
    h.biYPelsPerMeter = std::int32_t(LE::Get32(p + 28));
    h.biClrUsed = LE::Get32(p + 32);
    h.biClrImportant = LE::Get32(p + 36);
    return h;
}
