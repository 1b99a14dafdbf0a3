#include "data/DibBlock.h"

#include "data/BitmapInfoHeader.h"
#include "data/LittleEndianBytes.h"

#include <limits>
#include <new>

static_assert(DibBlock::kHeaderSize == BITMAPINFOHEADER::kSize);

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
        LittleEndianBytes bytes;
        bytes.Reserve(kHeaderSize + std::size_t(pixelBytes));
        BITMAPINFOHEADER::BottomUp(std::int32_t(w), std::int32_t(h), 24, 0).Write(bytes);
        bytes.Zeros(std::size_t(pixelBytes)); // zero-filled: never hand out stale memory
        block = bytes.Take();
    } catch (const std::bad_alloc&) {
        return {};
    }
    return block;
}
