#pragma once

#include <QImage>

#include <cstdint>

// Reading the picture back from the framebuffer that is bound, with a context
// current: the one place that knows the pixel transfer settings, used by the
// GL window (copies, movie frames) and the batch view (snapshots, frames).
class FramebufferRead {
public:
    // A width x height picture from the framebuffer's lower-left corner as
    // bottom-up rows of exactly width * 3 bytes of blue, green, red. Parts of
    // the asked rectangle beyond the framebuffer's fbWidth x fbHeight are left
    // as they are.
    static void Bgr(std::uint8_t* pixels, int width, int height, int fbWidth, int fbHeight);
    // The whole width x height framebuffer as a top-down RGB image, read into
    // the image itself (no second copy); null when its memory cannot be had.
    static QImage Image(int width, int height);
};
