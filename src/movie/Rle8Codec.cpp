#include "movie/Rle8Codec.h"

#include <algorithm>

namespace {

// Literal stretches shorter than 3 cannot be written in absolute mode (00 01 and
// 00 02 are escape codes), and a run of 2 costs as much as 2 literal bytes, so a
// literal stretch is only broken by a run of 3 or more.
constexpr int kMinRunInLiteral = 3;
constexpr int kMaxCount = 255;

int RunLength(const std::uint8_t* row, int pos, int width)
{
    const int limit = std::min(width, pos + kMaxCount);
    int end = pos + 1;
    while (end < limit && row[end] == row[pos])
        ++end;
    return end - pos;
}

void EncodeRow(const std::uint8_t* row, int width, std::vector<std::uint8_t>& out)
{
    int pos = 0;
    while (pos < width) {
        const int run = RunLength(row, pos, width);
        if (run >= 2) {
            out.push_back(std::uint8_t(run));
            out.push_back(row[pos]);
            pos += run;
            continue;
        }
        // Gather literals until a worthwhile run starts or the count is full.
        int end = pos + 1;
        while (end < width && end - pos < kMaxCount && RunLength(row, end, width) < kMinRunInLiteral)
            ++end;
        const int count = end - pos;
        if (count < 3) {
            for (int i = pos; i < end; ++i) {
                out.push_back(1);
                out.push_back(row[i]);
            }
        } else {
            out.push_back(0);
            out.push_back(std::uint8_t(count));
            out.insert(out.end(), row + pos, row + end);
            if (count % 2 != 0)
                out.push_back(0); // absolute mode keeps the codes on 16-bit boundaries
        }
        pos = end;
    }
}

} // namespace

void Rle8Codec::Encode(const std::uint8_t* pixels, int width, int height, std::vector<std::uint8_t>& out)
{
    if (width <= 0 || height <= 0) {
        out.push_back(0);
        out.push_back(1);
        return;
    }
    for (int y = 0; y < height; ++y) {
        EncodeRow(pixels + std::size_t(y) * std::size_t(width), width, out);
        out.push_back(0);
        out.push_back(y + 1 < height ? 0 : 1);
    }
}

std::size_t Rle8Codec::MaxEncodedSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 2;
    // Worst case per row: every pixel as a (1, index) pair, plus the row's end code.
    return (std::size_t(width) * 2 + 2) * std::size_t(height);
}

bool Rle8Codec::Decode(const std::uint8_t* data, std::size_t size, int width, int height,
                       std::vector<std::uint8_t>& pixels)
{
    if (width < 0 || height < 0)
        return false;
    pixels.assign(std::size_t(width) * std::size_t(height), 0);
    int x = 0;
    int y = 0;
    std::size_t i = 0;
    while (i + 1 < size) {
        const std::uint8_t first = data[i++];
        const std::uint8_t second = data[i++];
        if (first != 0) {
            if (y >= height || x + first > width)
                return false;
            std::fill_n(pixels.begin() + std::ptrdiff_t(std::size_t(y) * width + x), first, second);
            x += first;
            continue;
        }
        switch (second) {
        case 0: // end of line
            x = 0;
            ++y;
            if (y > height)
                return false;
            break;
        case 1: // end of bitmap
            return true;
        case 2: { // delta: move right and up
            if (i + 2 > size)
                return false;
            x += data[i++];
            y += data[i++];
            if (x > width || y > height)
                return false;
            break;
        }
        default: { // absolute mode
            const std::size_t count = second;
            const std::size_t padded = count + (count % 2);
            if (i + padded > size || y >= height || x + int(count) > width)
                return false;
            std::copy_n(data + i, count, pixels.begin() + std::ptrdiff_t(std::size_t(y) * width + x));
            x += int(count);
            i += padded;
            break;
        }
        }
    }
    return false; // ran out of data before the end-of-bitmap code
}
