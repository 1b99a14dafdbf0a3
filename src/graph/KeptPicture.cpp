#include "graph/KeptPicture.h"

#include <GL/gl.h>

void KeptPicture::Keep(int width, int height)
{
    if (width <= 0 || height <= 0) {
        Drop();
        return;
    }
    const std::size_t size = std::size_t(width) * std::size_t(height);
    m_colour.resize(size);
    m_depth.resize(size);
    m_nWidth = width;
    m_nHeight = height;
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_colour.data());
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, m_depth.data());
}

bool KeptPicture::Restore(int width, int height) const
{
    if (!Holds(width, height))
        return false;
    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_CURRENT_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // The lower-left corner of the viewport; the pixels go in unchanged.
    glRasterPos2f(-1.0f, -1.0f);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, m_colour.data());
    // Depth is written only through the depth test: let every pixel pass.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDrawPixels(width, height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, m_depth.data());
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    return true;
}

void KeptPicture::Drop()
{
    std::vector<std::uint32_t>().swap(m_colour);
    std::vector<std::uint32_t>().swap(m_depth);
    m_nWidth = m_nHeight = 0;
}
