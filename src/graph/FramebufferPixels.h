#pragma once

#include <cstdint>

// Colour (RGBA bytes) and depth (32-bit, GL_UNSIGNED_INT) of a rectangle of the
// bound framebuffer, read into memory and written back unchanged: the kept
// picture under a lasso, and the points drawn on the processor. Needs the
// context current; the rectangle lies within the viewport.
class FramebufferPixels {
public:
    // Reads width x height pixels from window position (x, y) into colour and
    // depth (width x height values each, rows bottom-up); a null depth reads
    // the colour alone.
    static void Read(int x, int y, int width, int height, std::uint32_t* colour, std::uint32_t* depth);

    // Writes the width x height pixels at (left, bottom) of a copy rowLength
    // pixels wide back to the same place relative to the viewport's lower-left
    // corner: the colour as it is (no blending, no depth test), then the depth
    // through a depth test that every pixel passes, with colour writes off (a
    // null depth leaves the depth as it is).
    // Every GL state it changes is given back.
    static void Write(const std::uint32_t* colour, const std::uint32_t* depth, int rowLength, int left,
                      int bottom, int width, int height);
};
