// DibBlock::Build for any two sides: either a block whose header and size match
// the sides (width rounded down to a multiple of 4, negatives as 0), or, only
// when that block would not fit the 32-bit size field, nothing.
#include "data/DibBlock.h"

#include "FuzzInput.h"

#include <vector>

namespace {

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    // Small sides most of the time, any int now and then.
    const bool wide = in.Take<std::uint8_t>() & 1;
    const int width = wide ? in.Take<std::int32_t>() : int(in.Range(-8, 3000));
    const int height = wide ? in.Take<std::int32_t>() : int(in.Range(-8, 3000));

    const unsigned __int128 w = width < 4 ? 0 : unsigned(width) / 4 * 4;
    const unsigned __int128 h = height < 0 ? 0 : unsigned(height);
    const unsigned __int128 bytes = w * h * 3 + DibBlock::kHeaderSize;
    FUZZ_CHECK(DibBlock::CaptureWidth(width) == int(w));
    if (bytes > 0x7fffffff) {
        FUZZ_CHECK(DibBlock::Build(width, height).empty());
        return 0;
    }
    if (bytes > (std::size_t(1) << 20))
        return 0; // fits, but too large to fill quickly; the tests cover it
    const std::vector<std::uint8_t> block = DibBlock::Build(width, height);
    FUZZ_CHECK(block.size() == std::size_t(bytes));
    FUZZ_CHECK(Le32(block, 0) == 40);
    FUZZ_CHECK(Le32(block, 4) == std::uint32_t(w));
    FUZZ_CHECK(Le32(block, 8) == std::uint32_t(h));
    FUZZ_CHECK(Le32(block, 20) == std::uint32_t(w * h * 3));
    return 0;
}
