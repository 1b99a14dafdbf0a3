// RLE8: any picture encodes within MaxEncodedSize and decodes back to itself;
// decoding arbitrary bytes never reads or writes out of bounds and, when it
// succeeds, gives exactly width x height indices.
#include "movie/Rle8Codec.h"

#include "FuzzInput.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    const int width = int(in.Range(0, 300));
    const int height = int(in.Range(0, 40));
    const bool decodeRaw = in.Take<std::uint8_t>() & 1;
    const std::string_view rest = in.Rest();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(rest.data());

    if (decodeRaw) {
        std::vector<std::uint8_t> pixels;
        if (Rle8Codec::Decode(bytes, rest.size(), width, height, pixels))
            FUZZ_CHECK(pixels.size() == std::size_t(width) * std::size_t(height));
        return 0;
    }

    // A picture from the input, its bytes repeated to fill it (long runs and
    // literal stretches both occur).
    std::vector<std::uint8_t> picture(std::size_t(width) * std::size_t(height));
    for (std::size_t i = 0; i < picture.size() && !rest.empty(); ++i)
        picture[i] = bytes[(i / 3) % rest.size()];
    std::vector<std::uint8_t> encoded = {0xAB}; // Encode appends
    Rle8Codec::Encode(picture.data(), width, height, encoded);
    FUZZ_CHECK(encoded.size() - 1 <= Rle8Codec::MaxEncodedSize(width, height));
    std::vector<std::uint8_t> decoded;
    FUZZ_CHECK(Rle8Codec::Decode(encoded.data() + 1, encoded.size() - 1, width, height, decoded));
    FUZZ_CHECK(decoded == picture);
    return 0;
}
