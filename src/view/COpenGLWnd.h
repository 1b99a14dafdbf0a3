#pragma once

#include "data/Colour.h"
#include "view/ScatterScene.h"

#include <QOpenGLWidget>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <vector>

class QOpenGLContext;

// A child window that owns one OpenGL rendering context (a compatibility-profile
// context, so that the fixed-function pipeline, display lists, line stipple and
// feedback mode are available) and turns Qt's widget events into a few drawing
// hooks. Qt renders the widget into a framebuffer object and composes it into the
// window; "the framebuffer" below is that object, sized in device pixels.
//
// A context is current only inside the hooks called by Qt (initialise, resize,
// paint) and inside the guard BeginGL/EndGL. Every GL path first checks that a
// valid context exists; without one it has no effect.
class COpenGLWnd : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit COpenGLWnd(QWidget* parent = nullptr);
    ~COpenGLWnd() override;

    // Drawing hooks, in this order.
    // Stores the flag and rebuilds the projection matrix (orthographic or perspective).
    virtual void SetProjection(int perspective);
    // Called once per context, with the new context current.
    virtual void InitGL();
    // Called with the context current whenever the framebuffer size changes (device pixels).
    virtual void ResizeGL(int cx, int cy);
    // Called by the paint cycle between the clear and the finish.
    virtual void DrawScene();
    // Asked once before the context is created; mapped onto the surface format.
    virtual void GetPixelFormatOptions(int* colour, int* depth, int* doubleBuffer);
    // Asked by the paint cycle before the clear: true skips the clear, so that
    // DrawScene adds to the picture the framebuffer holds (a picture completed
    // in steps). Never asked inside PaintNow, which always draws afresh.
    virtual bool KeepsPicture();

    // Stores the colour, sets the GL clear colour and asks for a repaint.
    void SetBackColour(COLORREF colour);
    // Builds the glyph display lists of character codes 0 to 254 from m_nFontBase on.
    void BuildFontLists();

    // The context guard: true if it made the context current (hand that to EndGL).
    // False when the context was already current or when there is no context;
    // callers test HasContext() before issuing GL calls.
    bool BeginGL();
    void EndGL(bool made);
    // True when the widget holds a valid rendering context.
    bool HasContext() const;

    // Reads a width x height picture from the framebuffer's lower-left corner as
    // bottom-up rows of blue, green, red bytes; pixels holds width*height*3 bytes.
    // Without a context the bytes are left as they are.
    void CaptureFrame(std::uint8_t* pixels, int width, int height);
    // Renders the picture afresh and reads it (width rounded down to a multiple
    // of 4) as a 24-bit DIB block (DibBlock); empty when the block would be too
    // large. Without a context the pixels are black.
    std::vector<std::uint8_t> CaptureDib();
    // Puts CaptureDib's picture on the clipboard.
    void CopyToClipboard();

    // The framebuffer size in device pixels.
    QSize ClientSize() const;
    // Paints into the framebuffer at once (and schedules the on-screen update).
    void PaintNow();
    // True while PaintNow runs: the picture must be complete (a copy, a movie
    // frame, a batch picture, a projection pass).
    bool IsPaintingNow() const { return m_bPaintingNow; }
    // Asks for a repaint later.
    void Invalidate();

    // With a context current: the projection matrix that SetProjection builds,
    // for a framebuffer of the given width / height (the eye 4 in front).
    static void LoadProjection(bool perspective, double aspect);

    // The process-wide default surface format: compatibility profile, double
    // buffer, RGBA, depth buffer. Call before the QApplication is made.
    static void SetDefaultSurfaceFormat();

    // The picture this window shows; changed only through the operations of
    // the window classes, which redraw when it changes.
    const ScatterScene& Scene() const { return m_scene; }

    double m_dAspect = 1.0;
    int m_nFontBase = 1000;
    bool m_bFontsReady = false;

    // Set while any window of the class runs its paint cycle.
    static bool s_bPainting;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // A widget position (logical pixels) in framebuffer pixels.
    QPoint ToDevicePixels(const QPointF& position) const;
    // Called by a paint that had to leave part of the picture out for want
    // of memory: the user is told once, until a paint has all it needs again.
    void ReportMemoryShort();

    // The one description of the picture: background and projection here,
    // the angles in the rotation, the rest in the scatter graph.
    ScatterScene m_scene;

private:
    void ApplyPixelFormatOptions();
    void CheckContextCreated();
    void ReportSetupFailure(const char* message);
    void OnContextDestroyed();

    bool m_bPaintingNow = false;
    bool m_bFormatApplied = false;
    bool m_bContextUsable = false;
    bool m_bFailureReported = false;
    // The paint under way lacked memory; the user was told of the shortage.
    bool m_bPaintShort = false;
    bool m_bMemoryReported = false;
};
