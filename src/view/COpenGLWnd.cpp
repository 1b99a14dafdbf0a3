#include "view/COpenGLWnd.h"

#include "data/DibBlock.h"
#include "platform/CPlatform.h"
#include "view/FramebufferRead.h"
#include "view/GlyphBitmaps.h"

#include <QMetaObject>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QSurfaceFormat>

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstring>
#include <new>

bool COpenGLWnd::s_bPainting = false;

namespace {

// The set-up messages of the window (no icon, OK only); the window then lives
// on without a picture.
constexpr const char* kNoFormatMessage = "ChoosePixelFormat failed";
constexpr const char* kNoContextMessage = "SetPixelFormat failed (no OpenGL compatible video mode)";
constexpr const char* kNoMemoryMessage = "Not enough memory to draw every point of the picture.";

} // namespace

COpenGLWnd::COpenGLWnd(QWidget* parent) : QOpenGLWidget(parent)
{
    // The GL clear is the only background: nothing is painted behind the picture.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

COpenGLWnd::~COpenGLWnd()
{
    // The context and the lists in it go with the QOpenGLWidget, which ends it
    // after this destructor: its end must no longer call back into us.
    if (QOpenGLContext* ctx = context())
        disconnect(ctx, &QOpenGLContext::aboutToBeDestroyed, this, nullptr);
}

// ---------------------------------------------------------------------------
// Drawing hooks

void COpenGLWnd::SetProjection(int perspective)
{
    m_scene.m_bPerspective = perspective != 0;
    if (!HasContext())
        return;
    const bool made = BeginGL();
    LoadProjection(m_scene.m_bPerspective, m_dAspect);
    EndGL(made);
}

void COpenGLWnd::LoadProjection(bool perspective, double aspect)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (perspective)
        gluPerspective(25.0, aspect, 1.0, 15.0);
    else
        // Fixed box: the picture stretches with the window's aspect ratio.
        glOrtho(-1.0, 1.0, -1.0, 1.0, 2.0, 10.0);
    glTranslatef(0.0f, 0.0f, -4.0f);
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void COpenGLWnd::InitGL()
{
    glEnable(GL_DEPTH_TEST);
    SetBackColour(m_scene.m_crBackground);
    glClearDepth(1.0);
}

void COpenGLWnd::ResizeGL(int cx, int cy)
{
    glViewport(0, 0, cx, cy);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40.0, m_dAspect, 0.1, 10.0);
    glTranslatef(0.0f, 0.0f, -4.0f);
    glMatrixMode(GL_MODELVIEW);
}

void COpenGLWnd::DrawScene()
{
    // A coordinate tripod: one arrow per axis in red, green and blue.
    glBegin(GL_LINES);
    glColor3f(1.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f), glVertex3f(1.0f, 0.0f, 0.0f);
    glVertex3f(1.0f, 0.0f, 0.0f), glVertex3f(0.9f, 0.1f, 0.0f);
    glVertex3f(1.0f, 0.0f, 0.0f), glVertex3f(0.9f, -0.1f, 0.0f);
    glColor3f(0.0f, 1.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 0.0f), glVertex3f(0.0f, 1.0f, 0.0f);
    glVertex3f(0.0f, 1.0f, 0.0f), glVertex3f(0.1f, 0.9f, 0.0f);
    glVertex3f(0.0f, 1.0f, 0.0f), glVertex3f(-0.1f, 0.9f, 0.0f);
    glColor3f(0.0f, 0.0f, 1.0f);
    glVertex3f(0.0f, 0.0f, 0.0f), glVertex3f(0.0f, 0.0f, 1.0f);
    glVertex3f(0.0f, 0.0f, 1.0f), glVertex3f(0.0f, 0.1f, 0.9f);
    glVertex3f(0.0f, 0.0f, 1.0f), glVertex3f(0.0f, -0.1f, 0.9f);
    glEnd();
}

void COpenGLWnd::GetPixelFormatOptions(int* colour, int* depth, int* doubleBuffer)
{
    *colour = 2;
    *depth = 0;
    *doubleBuffer = 1;
}

bool COpenGLWnd::KeepsPicture()
{
    return false;
}

// ---------------------------------------------------------------------------
// Public operations

void COpenGLWnd::SetBackColour(COLORREF colour)
{
    m_scene.m_crBackground = colour;
    if (HasContext()) {
        const bool made = BeginGL();
        glClearColor(GetRValue(colour) / 255.0f, GetGValue(colour) / 255.0f, GetBValue(colour) / 255.0f,
                     1.0f);
        EndGL(made);
    }
    update();
}

void COpenGLWnd::BuildFontLists()
{
    if (!HasContext())
        return;
    const bool made = BeginGL();
    m_bFontsReady = false;
    m_bFontsReady = GlyphBitmaps::BuildLists(m_nFontBase);
    EndGL(made);
}

bool COpenGLWnd::BeginGL()
{
    if (!HasContext())
        return false;
    if (QOpenGLContext::currentContext() == context())
        return false;
    // Also binds the widget's framebuffer object, so reads see our picture.
    const_cast<COpenGLWnd*>(this)->makeCurrent();
    return true;
}

void COpenGLWnd::EndGL(bool made)
{
    if (made)
        doneCurrent();
}

bool COpenGLWnd::HasContext() const
{
    const QOpenGLContext* ctx = context();
    return m_bContextUsable && ctx != nullptr && ctx->isValid();
}

void COpenGLWnd::CaptureFrame(std::uint8_t* pixels, int width, int height)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || !HasContext())
        return;
    const bool made = BeginGL();
    const QSize size = ClientSize();
    FramebufferRead::Bgr(pixels, width, height, size.width(), size.height());
    EndGL(made);
}

std::vector<std::uint8_t> COpenGLWnd::CaptureDib()
{
    const QSize size = ClientSize();
    // Zero-filled: without a context the picture is black, never stale memory.
    std::vector<std::uint8_t> block = DibBlock::Build(size.width(), size.height());
    if (block.empty())
        return block;
    // Paint first, so that the copy shows the scene and never the result of a
    // feedback (projection) pass that rasterised nothing.
    PaintNow();
    CaptureFrame(DibBlock::Pixels(block), DibBlock::CaptureWidth(size.width()), std::max(0, size.height()));
    return block;
}

void COpenGLWnd::CopyToClipboard()
{
    std::vector<std::uint8_t> block = CaptureDib();
    if (!block.empty())
        CPlatform::Get().SetClipboardDib(block);
}

QSize COpenGLWnd::ClientSize() const
{
    // The same rounding Qt uses for the framebuffer object.
    return size() * devicePixelRatio();
}

void COpenGLWnd::PaintNow()
{
    // Inside another window's paint cycle: leave that window's context current
    // and come back later, as the paint cycle itself would.
    if (s_bPainting) {
        update();
        return;
    }
    if (HasContext()) {
        const bool made = BeginGL();
        m_bPaintingNow = true;
        paintGL();
        m_bPaintingNow = false;
        EndGL(made);
    }
    update();
}

void COpenGLWnd::Invalidate()
{
    update();
}

void COpenGLWnd::SetDefaultSurfaceFormat()
{
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setDepthBufferSize(24);
    QSurfaceFormat::setDefaultFormat(format);
}

// ---------------------------------------------------------------------------
// Qt side

void COpenGLWnd::initializeGL()
{
    QOpenGLContext* ctx = context();
    m_bContextUsable = false;
    if (ctx == nullptr || !ctx->isValid())
        return;
    // A core-profile context has no fixed-function pipeline, lists or feedback.
    const QSurfaceFormat format = ctx->format();
    if (format.profile() == QSurfaceFormat::CoreProfile && format.version() >= qMakePair(3, 2)) {
        ReportSetupFailure(kNoFormatMessage);
        return;
    }
    m_bContextUsable = true;
    m_bFontsReady = false;
    connect(ctx, &QOpenGLContext::aboutToBeDestroyed, this, &COpenGLWnd::OnContextDestroyed,
            Qt::DirectConnection);
    InitGL();
}

void COpenGLWnd::resizeGL(int, int)
{
    if (!HasContext())
        return;
    const QSize size = ClientSize();
    if (size.width() <= 0 || size.height() <= 0)
        return;
    m_dAspect = double(size.width()) / double(size.height());
    ResizeGL(size.width(), size.height());
}

void COpenGLWnd::paintGL()
{
    if (!HasContext())
        return;
    if (s_bPainting) {
        // Another paint cycle is under way; come back for this one later.
        update();
        return;
    }
    s_bPainting = true;
    m_bPaintShort = false;
    try {
        if (m_bPaintingNow || !KeepsPicture())
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DrawScene();
    } catch (const std::bad_alloc&) {
        // The drawing steps keep going without what they cannot get; this is
        // the last stop for what they did not foresee. The matrices may be
        // left pushed: the next paint sets every one it uses.
        ReportMemoryShort();
    }
    glFinish();
    if (!m_bPaintShort)
        m_bMemoryReported = false;
    s_bPainting = false;
}

void COpenGLWnd::ReportMemoryShort()
{
    m_bPaintShort = true;
    if (m_bMemoryReported)
        return;
    m_bMemoryReported = true;
    // Shown after the paint: a message box inside it would paint again.
    QMetaObject::invokeMethod(
        this, [] { CPlatform::Get().MessageBox(kNoMemoryMessage, MessageIcon::Error); },
        Qt::QueuedConnection);
}

void COpenGLWnd::resizeEvent(QResizeEvent* event)
{
    ApplyPixelFormatOptions();
    QOpenGLWidget::resizeEvent(event);
    CheckContextCreated();
}

void COpenGLWnd::paintEvent(QPaintEvent* event)
{
    ApplyPixelFormatOptions();
    QOpenGLWidget::paintEvent(event);
    CheckContextCreated();
}

QPoint COpenGLWnd::ToDevicePixels(const QPointF& position) const
{
    const qreal ratio = devicePixelRatioF();
    return QPoint(qRound(position.x() * ratio), qRound(position.y() * ratio));
}

void COpenGLWnd::ApplyPixelFormatOptions()
{
    if (m_bFormatApplied || context() != nullptr)
        return;
    m_bFormatApplied = true;
    int colour = 2, depth = 0, doubleBuffer = 1;
    GetPixelFormatOptions(&colour, &depth, &doubleBuffer);
    QSurfaceFormat surface = format();
    surface.setRenderableType(QSurfaceFormat::OpenGL);
    surface.setProfile(QSurfaceFormat::CompatibilityProfile);
    surface.setSwapBehavior(doubleBuffer ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
    // Colour 0 to 3 asks for 32 bits (8 per channel and alpha), anything else 24.
    const bool wide = colour >= 0 && colour <= 3;
    surface.setRedBufferSize(8);
    surface.setGreenBufferSize(8);
    surface.setBlueBufferSize(8);
    surface.setAlphaBufferSize(wide ? 8 : 0);
    // Depth 0 or 1 asks for the deepest buffer (24 bits is what GL drivers
    // offer), anything else 16.
    surface.setDepthBufferSize(depth == 0 || depth == 1 ? 24 : 16);
    setFormat(surface);
}

void COpenGLWnd::CheckContextCreated()
{
    // Qt creates the context on the first resize of a visible (or grabbed) widget.
    if (m_bFailureReported || width() <= 0 || height() <= 0 || !isVisible())
        return;
    const QOpenGLContext* ctx = context();
    if (ctx != nullptr && ctx->isValid())
        return;
    ReportSetupFailure(kNoContextMessage);
}

void COpenGLWnd::ReportSetupFailure(const char* message)
{
    if (m_bFailureReported)
        return;
    m_bFailureReported = true;
    // Shown once the event that found the failure has finished.
    const std::string text(message);
    QMetaObject::invokeMethod(
        this, [text] { CPlatform::Get().MessageBox(text); }, Qt::QueuedConnection);
}

void COpenGLWnd::OnContextDestroyed()
{
    // The lists die with the context; a new context builds them again.
    m_bFontsReady = false;
    m_bContextUsable = false;
}
