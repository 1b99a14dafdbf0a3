#include "platform/DibImage.h"

#include <cstddef>
#include <cstring>

QImage DibImage::FromBottomUpBgr(const std::uint8_t* rows, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    // Qt's BGR888 lines hold the same bytes as the rows; only their order turns.
    QImage image(width, height, QImage::Format_BGR888);
    if (image.isNull())
        return {};
    const std::size_t rowBytes = std::size_t(width) * 3;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), rows + std::size_t(height - 1 - y) * rowBytes, rowBytes);
    return image;
}
