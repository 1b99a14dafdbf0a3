#include "data/DibBlock.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

void Put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

} // namespace

int DibBlock::CaptureWidth(int clientWidth)
{
    return clientWidth < 4 ? 0 : clientWidth - clientWidth % 4;
}

std::vector<std::uint8_t> DibBlock::Build(int width, int height)
{
    const std::int64_t w = CaptureWidth(width);
    const std::int64_t h = height < 0 ? 0 : height;
    // biSizeImage is a 32-bit field; a larger picture cannot be described. The
    // bound is tested before multiplying: for sides near 2^31 even the 64-bit
    // product w * h * 3 would overflow.
    const std::int64_t maxPixelBytes =
        std::int64_t(std::numeric_limits<std::int32_t>::max()) - std::int64_t(kHeaderSize);
    if (h != 0 && w > maxPixelBytes / 3 / h)
        return {};
    const std::int64_t pixelBytes = w * h * 3;

    std::vector<std::uint8_t> block;
    try {
        block.assign(kHeaderSize + std::size_t(pixelBytes), 0); // zero-filled: never hand out stale memory
    } catch (const std::bad_alloc&) {
        return {};
    }
    std::uint8_t* p = block.data();
    Put32(p + 0, 40);                         // biSize
    Put32(p + 4, std::uint32_t(w));           // biWidth
    Put32(p + 8, std::uint32_t(h));           // biHeight, positive: bottom-up rows
    Put16(p + 12, 1);                         // biPlanes
    Put16(p + 14, 24);                        // biBitCount
    Put32(p + 16, 0);                         // biCompression = BI_RGB
    Put32(p + 20, std::uint32_t(pixelBytes)); // biSizeImage
    // biXPelsPerMeter, biYPelsPerMeter, biClrUsed, biClrImportant stay 0.
    return block;
}
