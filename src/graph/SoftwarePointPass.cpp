#include "graph/SoftwarePointPass.h"

#include "graph/FramebufferPixels.h"
#include "graph/PointRasteriser.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

bool SoftwarePointPass::Applies()
{
    const char* force = std::getenv("KORDANE_GL_POINTS");
    if (force != nullptr && std::strcmp(force, "1") == 0)
        return false;
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (renderer == nullptr)
        return false;
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (std::strstr(renderer, name) != nullptr)
            return true;
    return false;
}

PointRasteriser SoftwarePointPass::CurrentRasteriser(const ScatterPointArrays::Slice& slice,
                                                     PointRasteriser::View& view)
{
    double projection[16], modelView[16], range[2];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetIntegerv(GL_VIEWPORT, view.viewport);
    glGetDoublev(GL_DEPTH_RANGE, range);
    view.depthNear = range[0], view.depthFar = range[1];
    double cubeToClip[16];
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += projection[k * 4 + row] * modelView[col * 4 + k];
            cubeToClip[col * 4 + row] = sum;
        }
    // The values go straight to clip space: the ranges' mapping is in the matrix.
    slice.mapping->Fold(cubeToClip, view.matrix);
    std::copy(std::begin(slice.mapping->low), std::end(slice.mapping->low), view.low);
    std::copy(std::begin(slice.mapping->high), std::end(slice.mapping->high), view.high);
    GLfloat size = 1.0f;
    glGetFloatv(GL_POINT_SIZE, &size);
    return PointRasteriser(view, size, glIsEnabled(GL_POINT_SMOOTH) == GL_TRUE);
}

std::size_t SoftwarePointPass::Draw(const ScatterPointArrays::Slice& slice, ScatterPointArrays& arrays)
{
    if (slice.Size() == 0 || slice.mapping == nullptr)
        return 0;
    // A feedback or selection pass records the points instead of drawing them.
    GLint mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &mode);
    if (mode != GL_RENDER)
        return arrays.Draw(slice);
    PointRasteriser::View view;
    const PointRasteriser rasteriser = CurrentRasteriser(slice, view);

    PointRasteriser::Picture picture;
    picture.left = view.viewport[0], picture.bottom = view.viewport[1];
    picture.width = view.viewport[2], picture.height = view.viewport[3];
    if (picture.width <= 0 || picture.height <= 0)
        return slice.Size();
    const std::size_t pixels = std::size_t(picture.width) * std::size_t(picture.height);
    PointRasteriser::Rect touched;
    try {
        m_colour.resize(pixels);
        m_depth.resize(pixels);
        picture.colour = m_colour.data();
        picture.depth = m_depth.data();
        FramebufferPixels::Read(picture.left, picture.bottom, picture.width, picture.height, m_colour.data(),
                                m_depth.data());
        touched = rasteriser.Draw(picture, slice.points, PointRasteriser::DefaultThreads());
    } catch (const std::bad_alloc&) {
        // No room for a copy of the framebuffer: OpenGL draws the points
        // itself, slower but the same picture, and needs no memory of ours.
        // Nothing was written back yet, so the framebuffer is as it was.
        Release();
        return arrays.Draw(slice);
    }
    if (touched.Empty())
        return slice.Size();

    // Written back only where points may have been drawn.
    FramebufferPixels::Write(m_colour.data(), m_depth.data(), picture.width, touched.left, touched.bottom,
                             touched.right - touched.left, touched.top - touched.bottom);
    return slice.Size();
}

void SoftwarePointPass::Release()
{
    std::vector<std::uint32_t>().swap(m_colour);
    std::vector<std::uint32_t>().swap(m_depth);
}
