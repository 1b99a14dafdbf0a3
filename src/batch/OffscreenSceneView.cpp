/*
 * Draws a batch scene into an off-screen framebuffer and hands the pixels out, as one image or
 * frame by frame. The constructor only takes the scene and the size; until Create succeeds,
 * m_bCreated keeps PaintNow, CaptureFrame and Picture from doing anything. Angles are written
 * straight into the scene, so a SetAngle shows from the next PaintNow on, and both ways of reading
 * give what was painted last.
 */
#include "batch/OffscreenSceneView.h"

#include "batch/CBatchScene.h"
#include "batch/CRenderOptions.h"
#include "view/COpenGLWnd.h"
#include "view/FramebufferRead.h"
#include "view/GlyphBitmaps.h"

#include <QImage>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

OffscreenSceneView::OffscreenSceneView(const CBatchScene& batch, const CRenderOptions& options)
    : m_scene(batch.Scene(options)), m_nWidth(options.width), m_nHeight(options.height)
{
}

OffscreenSceneView::~OffscreenSceneView()
{
    // The context is still current: OffscreenGL ends it after this body.
    if (m_bCreated)
        m_renderer.Release();
}

bool OffscreenSceneView::Create(std::string& error)
{
    if (!m_gl.Create(m_nWidth, m_nHeight, error))
        return false;
    int fontBase = 1000;
    const bool fontsReady = GlyphBitmaps::BuildLists(fontBase);
    m_renderer.Init(fontBase, fontsReady);
    // Background and projection are set once, here. PaintNow itself sets neither, so code that
    // changes them in the scene later must also set them again.
    const COLORREF c = m_scene.m_crBackground;
    glClearColor(GetRValue(c) / 255.0f, GetGValue(c) / 255.0f, GetBValue(c) / 255.0f, 1.0f);
    COpenGLWnd::LoadProjection(m_scene.m_bPerspective, double(m_nWidth) / double(m_nHeight));
    m_bCreated = true;
    return true;
}

void OffscreenSceneView::Abandon()
{
    m_renderer.Forget();
    m_gl.Abandon();
    // With the flag cleared the destructor skips Release, which would otherwise run against the
    // abandoned context.
    m_bCreated = false;
}

QSize OffscreenSceneView::PictureSize() const
{
    return QSize(m_nWidth, m_nHeight);
}

float OffscreenSceneView::Angle(MovieAxis axis) const
{
    return axis == MovieAxis::AngleY ? m_scene.m_fAngleY : m_scene.m_fAngleX;
}

void OffscreenSceneView::SetAngle(MovieAxis axis, float degrees)
{
    (axis == MovieAxis::AngleY ? m_scene.m_fAngleY : m_scene.m_fAngleX) = degrees;
}

void OffscreenSceneView::PaintNow()
{
    if (!m_bCreated)
        return;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_renderer.DrawScene(m_scene);
}

void OffscreenSceneView::CaptureFrame(std::uint8_t* pixels, int width, int height)
{
    if (!m_bCreated || pixels == nullptr || width <= 0 || height <= 0)
        return;
    FramebufferRead::Bgr(pixels, width, height, m_nWidth, m_nHeight);
}

QImage OffscreenSceneView::Picture() const
{
    return m_bCreated ? m_gl.Read() : QImage();
}
