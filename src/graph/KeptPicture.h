#pragma once

#include <cstdint>
#include <vector>

// A copy of the framebuffer's colour and depth, to put back later: a picture
// that took long to draw stays on the screen under a lasso drawn over it, and a
// picture completed in steps goes on from where it stood although a lasso was
// drawn over the last step.
//
// Every call needs the context current with the framebuffer bound that was
// kept; the viewport must cover the framebuffer.
class KeptPicture {
public:
    // Reads width x height pixels from the framebuffer's lower-left corner.
    // False, and nothing kept, for an empty size or when the copy cannot get
    // its memory.
    bool Keep(int width, int height);
    // Writes the kept pixels back (colour, and depth as it was); false, and
    // nothing written, when nothing of that size is kept.
    bool Restore(int width, int height) const;
    // Forgets the pixels and gives their memory back.
    void Drop();
    bool Holds(int width, int height) const
    {
        return !m_colour.empty() && width == m_nWidth && height == m_nHeight;
    }

private:
    std::vector<std::uint32_t> m_colour;
    std::vector<std::uint32_t> m_depth;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
