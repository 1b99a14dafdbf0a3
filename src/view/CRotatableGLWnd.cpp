/*
 * Turns the scene by changing its two angles and then asking for a repaint, so nothing here draws
 * directly. The mouse overrides convert positions to framebuffer pixels, call the virtual hooks
 * and then hand the event to the base class. The mode gates the start of a drag, while the timer
 * id decides which ticks turn the view. Movie recording goes through a frame source wrapped around
 * this window.
 */
#include "view/CRotatableGLWnd.h"

#include "movie/CMovieRecorder.h"
#include "view/GLWndFrameSource.h"

#include <QMouseEvent>
#include <QTimerEvent>

#include <cmath>

CRotatableGLWnd::CRotatableGLWnd(QWidget* parent) : COpenGLWnd(parent)
{
}

CRotatableGLWnd::~CRotatableGLWnd()
{
    KillTimer();
}

void CRotatableGLWnd::SetRotationMode(RotationMode mode)
{
    m_nRotationMode = mode;
    if (mode == RotationMode::AutoY || mode == RotationMode::AutoX) {
        // Re-arm rather than add: switching between the two spins keeps one timer.
        KillTimer();
        // The interval is read only here, so a changed m_nTimerInterval takes effect at the next
        // start.
        m_nTimerID = startTimer(m_nTimerInterval, Qt::PreciseTimer);
    } else if (m_nTimerID != 0) {
        // The view has stopped: a window that draws less while it moves
        // shows its resting picture now.
        KillTimer();
        update();
    }
}

void CRotatableGLWnd::SetAngles(float angleX, float angleY)
{
    m_scene.m_fAngleX = angleX;
    m_scene.m_fAngleY = angleY;
    update();
}

void CRotatableGLWnd::KillTimer()
{
    if (m_nTimerID != 0)
        killTimer(m_nTimerID);
    // Zero marks the timer as stopped, which makes a second call harmless.
    m_nTimerID = 0;
}

void CRotatableGLWnd::OnLButtonDown(QPoint point)
{
    if (m_nRotationMode != RotationMode::Mouse)
        return;
    m_ptLast = point;
    if (isVisible())
        grabMouse();
    setCursor(Qt::SizeAllCursor);
    m_bDragging = true;
}

void CRotatableGLWnd::OnMouseMove(QPoint point)
{
    if (!m_bDragging)
        return;
    setCursor(Qt::SizeAllCursor);
    // The differences are old minus new and are subtracted below: a drag from x 100 to 130 gives
    // dx -30 and adds 10 degrees to the Y angle.
    const int dx = m_ptLast.x() - point.x();
    const int dy = m_ptLast.y() - point.y();
    m_ptLast = point;
    // Three pixels a degree; dragged angles are not wrapped.
    m_scene.m_fAngleY = float(m_scene.m_fAngleY - dx / 3.0);
    m_scene.m_fAngleX = float(m_scene.m_fAngleX - dy / 3.0);
    update();
}

void CRotatableGLWnd::OnLButtonUp(QPoint)
{
    m_ptLast = QPoint(0, 0);
    setCursor(Qt::ArrowCursor);
    if (mouseGrabber() == this)
        releaseMouse();
    m_bDragging = false;
}

// With a step of -3, an angle of -358 becomes -361 and wraps to -1.
void CRotatableGLWnd::OnTimer(int id)
{
    if (id == 0 || id != m_nTimerID)
        return;
    // The sum is rounded to single precision first; the remainder keeps its
    // sign, so a negative step runs from 0 towards -360 and wraps to near 0.
    if (m_nRotationMode == RotationMode::AutoY)
        m_scene.m_fAngleY = std::fmod(float(m_scene.m_fAngleY + m_fAutoStep), 360.0f);
    else
        m_scene.m_fAngleX = std::fmod(float(m_scene.m_fAngleX + m_fAutoStep), 360.0f);
    update();
}

void CRotatableGLWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(ToDevicePixels(event->position()));
    COpenGLWnd::mousePressEvent(event);
}

void CRotatableGLWnd::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(ToDevicePixels(event->position()));
    COpenGLWnd::mouseMoveEvent(event);
}

void CRotatableGLWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(ToDevicePixels(event->position()));
    COpenGLWnd::mouseReleaseEvent(event);
}

void CRotatableGLWnd::timerEvent(QTimerEvent* event)
{
    const int id = event->timerId();
    // Compared before the hook runs, because an override of OnTimer may stop or restart the timer
    // and change the id.
    const bool spin = id == m_nTimerID;
    OnTimer(id);
    if (!spin)
        COpenGLWnd::timerEvent(event);
}

std::string CRotatableGLWnd::MakeMovie(int framesPerSecond, int framesPer360, MovieAxis axis,
                                       const std::string& startFolder)
{
    GLWndFrameSource source(*this);
    CMovieRecorder recorder(source);
    recorder.m_strStartFolder = startFolder;
    recorder.Record(framesPerSecond, framesPer360, axis);
    return recorder.m_strFile;
}
