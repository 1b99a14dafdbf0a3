#include "graph/DensityPass.h"

#include "graph/FramebufferPixels.h"
#include "graph/PointRasteriser.h"
#include "graph/SoftwarePointPass.h"

#include <GL/gl.h>

#include <new>

bool DensityPass::Begin()
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return m_counts.Reset(viewport[2], viewport[3]);
}

bool DensityPass::Fits() const
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return !m_counts.Empty() && m_counts.Width() == viewport[2] && m_counts.Height() == viewport[3];
}

std::size_t DensityPass::Add(const ScatterPointArrays::Slice& slice)
{
    if (slice.count == 0 || m_counts.Empty())
        return slice.count;
    PointRasteriser::View view;
    const PointRasteriser rasteriser = SoftwarePointPass::CurrentRasteriser(view);
    rasteriser.Count(m_counts, view.viewport[0], view.viewport[1], slice.positions, slice.colours,
                     slice.count, PointRasteriser::DefaultThreads());
    return slice.count;
}

void DensityPass::Show(COLORREF background, double top, double scale)
{
    if (m_counts.Empty())
        return;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = m_counts.Width(), height = m_counts.Height();
    try {
        m_colour.resize(std::size_t(width) * std::size_t(height));
    } catch (const std::bad_alloc&) {
        Release();
        return;
    }
    FramebufferPixels::Read(viewport[0], viewport[1], width, height, m_colour.data(), nullptr);
    if (m_counts.Map(m_colour.data(), background, top, scale) != 0)
        FramebufferPixels::Write(m_colour.data(), nullptr, width, 0, 0, width, height);
}

void DensityPass::Release()
{
    m_counts.Release();
    std::vector<std::uint32_t>().swap(m_colour);
}
