#pragma once

#include <QImage>

#include <cstdint>

// Pictures as the program reads them back and copies them (bottom-up rows of
// blue, green, red bytes, width x 3 bytes a row, no fill: the pixel block of a
// 24-bit DIB) turned into images for Qt's clipboard and image files.
class DibImage {
public:
    // The top-down image of height rows of width pixels at rows; a null image
    // when a side is 0 or less or the image cannot be had.
    static QImage FromBottomUpBgr(const std::uint8_t* rows, int width, int height);
};
