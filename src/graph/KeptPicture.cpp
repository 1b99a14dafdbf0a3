/*
 * Keeps one picture as two equally long vectors plus its size, which Restore checks through Holds
 * before it hands the pixels to FramebufferPixels.
 */
#include "graph/KeptPicture.h"

#include "graph/FramebufferPixels.h"

#include <new>

bool KeptPicture::Keep(int width, int height)
{
    if (width <= 0 || height <= 0) {
        Drop();
        return false;
    }
    // Widened before multiplying, so the product is not formed in int.
    const std::size_t size = std::size_t(width) * std::size_t(height);
    try {
        m_colour.resize(size);
        m_depth.resize(size);
    } catch (const std::bad_alloc&) {
        // No copy: the picture is drawn again where it would have been put back.
        Drop();
        return false;
    }
    m_nWidth = width;
    m_nHeight = height;
    FramebufferPixels::Read(0, 0, width, height, m_colour.data(), m_depth.data());
    return true;
}

bool KeptPicture::Restore(int width, int height) const
{
    if (!Holds(width, height))
        return false;
    FramebufferPixels::Write(m_colour.data(), m_depth.data(), width, 0, 0, width, height);
    return true;
}

void KeptPicture::Drop()
{
    // Swapping with an empty temporary hands the storage over to be freed; clear() would keep the
    // capacity.
    std::vector<std::uint32_t>().swap(m_colour);
    std::vector<std::uint32_t>().swap(m_depth);
    m_nWidth = m_nHeight = 0;
}
