#include "view/FramebufferRead.h"

#include <GL/gl.h>

#include <algorithm>

#ifndef GL_BGR
#define GL_BGR 0x80E0
#endif

void FramebufferRead::Bgr(std::uint8_t* pixels, int width, int height, int fbWidth, int fbHeight)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    const int readWidth = std::min(width, fbWidth);
    const int readHeight = std::min(height, fbHeight);
    if (readWidth <= 0 || readHeight <= 0)
        return;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, width);
    glReadPixels(0, 0, readWidth, readHeight, GL_BGR, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
}

QImage FramebufferRead::Image(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    if (image.isNull())
        return image;
    glFinish();
    // An RGB888 image's lines are padded to 4 bytes, as GL packs rows with an
    // alignment of 4: the rows land in the lines as they are, bottom-up.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, image.bits());
    image.mirror(false, true);
    return image;
}
