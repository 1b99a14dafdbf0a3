/*
 * Copies pixel rectangles between framebuffer and memory with glReadPixels and glDrawPixels,
 * changing pixel storage and drawing state only between matching pushes and pops.
 */
#include "graph/FramebufferPixels.h"

#include <GL/gl.h>

void FramebufferPixels::Read(int x, int y, int width, int height, std::uint32_t* colour, std::uint32_t* depth)
{
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, colour);
    if (depth != nullptr)
        glReadPixels(x, y, width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depth);
    glPopClientAttrib();
}

void FramebufferPixels::Write(const std::uint32_t* colour, const std::uint32_t* depth, int rowLength,
                              int left, int bottom, int width, int height)
{
    // GL_CURRENT_BIT covers the raster position, GL_COLOR_BUFFER_BIT the colour mask and
    // GL_DEPTH_BUFFER_BIT the depth function; the matrices need their own pushes.
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    // The raster position is transformed like a vertex, so both matrices must be identity for (-1,
    // -1) to be the viewport's corner.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The viewport's lower-left corner, moved to the rectangle's (a bitmap of
    // no pixels moves the raster position by whole window pixels).
    glRasterPos2f(-1.0f, -1.0f);
    if (left != 0 || bottom != 0)
        glBitmap(0, 0, 0.0f, 0.0f, float(left), float(bottom), nullptr);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    // The skips pick the rectangle out of the whole copy: with rowLength 100, left 10 and bottom
    // 2, reading starts at pixel 2 * 100 + 10 = 210.
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, left);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, bottom);
    glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, colour);
    // Depth is written only through the depth test: let every pixel pass.
    if (depth != nullptr) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_ALWAYS);
        // Drawing depth also makes fragments in the current raster colour; the mask keeps them off
        // the colours just written.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDrawPixels(width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depth);
    }
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopClientAttrib();
    glPopAttrib();
}
