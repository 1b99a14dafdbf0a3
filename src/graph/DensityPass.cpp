/*
 * Counts points per pixel on the processor and lays the result over what the viewport already
 * shows. Begin empties the front grid, Add counts slices into the grids, and Show maps the front
 * one to colours. Until Begin succeeds that grid is empty, and Add and Show do nothing.
 */
#include "graph/DensityPass.h"

#include "graph/FramebufferPixels.h"
#include "graph/PointCounter.h"
#include "graph/PointRasteriser.h"
#include "graph/SoftwarePointPass.h"

#include <GL/gl.h>

#include <algorithm>
#include <new>

bool DensityPass::Begin()
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The other threads' grids are kept between pictures: as many as there
    // are threads, but one beside the counts whatever the size (as ever) and
    // more only while they hold no more than kKeptGridBytes.
    constexpr std::size_t kKeptGridBytes = std::size_t(32) << 20;
    const std::size_t cells = std::size_t(std::max(viewport[2], 1)) * std::size_t(std::max(viewport[3], 1));
    // With 16 bytes a cell, 800 x 600 pixels take 7,680,000 bytes, so 4 grids fit and room is 5;
    // at 1920 x 1080 it is 2.
    const std::size_t room =
        std::max<std::size_t>(2, 1 + kKeptGridBytes / (sizeof(DensityCounts::Cell) * cells));
    try {
        m_grids.resize(std::min(std::size_t(PointRasteriser::DefaultThreads()), room));
    } catch (const std::bad_alloc&) {
        // One grid is always there: counted on one thread.
    }
    return m_grids.front().Reset(viewport[2], viewport[3]);
}

bool DensityPass::Fits() const
{
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    return !Counts().Empty() && Counts().Width() == viewport[2] && Counts().Height() == viewport[3];
}

std::size_t DensityPass::Add(const ScatterPointArrays::Slice& slice)
{
    // A slice that cannot be counted is still reported as handed over in full.
    if (slice.Size() == 0 || slice.mapping == nullptr || Counts().Empty())
        return slice.Size();
    PointRasteriser::View view;
    const PointCounter counter(SoftwarePointPass::CurrentRasteriser(slice, view));
    counter.Count(m_grids, view.viewport[0], view.viewport[1], slice.points,
                  PointRasteriser::DefaultThreads());
    return slice.Size();
}

void DensityPass::Show(COLORREF background, double top, double scale)
{
    const DensityCounts& counts = Counts();
    if (counts.Empty())
        return;
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = counts.Width(), height = counts.Height();
    try {
        m_colour.resize(std::size_t(width) * std::size_t(height));
    } catch (const std::bad_alloc&) {
        // Drops the counts as well, so Fits is false until the next Begin.
        Release();
        return;
    }
    // Map skips pixels without points, yet the whole rectangle is written back, so it must hold
    // the present picture first.
    FramebufferPixels::Read(viewport[0], viewport[1], width, height, m_colour.data(), nullptr);
    if (counts.Map(m_colour.data(), background, top, scale) != 0)
        FramebufferPixels::Write(m_colour.data(), nullptr, width, 0, 0, width, height);
}

void DensityPass::Release()
{
    // The emptied grids stay in the vector, because Counts() needs a front element.
    for (DensityCounts& grid : m_grids)
        grid.Release();
    std::vector<std::uint32_t>().swap(m_colour);
}
