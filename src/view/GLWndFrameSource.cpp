/*
 * Forwards a movie recorder's requests to one window, held by reference, so the window must
 * outlive this object.
 */
#include "view/GLWndFrameSource.h"

#include "view/CRotatableGLWnd.h"

GLWndFrameSource::GLWndFrameSource(CRotatableGLWnd& wnd) : m_wnd(wnd)
{
}

QSize GLWndFrameSource::PictureSize() const
{
    return m_wnd.ClientSize();
}

void GLWndFrameSource::StopSpin()
{
    m_wnd.KillTimer();
}

float GLWndFrameSource::Angle(MovieAxis axis) const
{
    return axis == MovieAxis::AngleY ? m_wnd.Scene().m_fAngleY : m_wnd.Scene().m_fAngleX;
}

void GLWndFrameSource::SetAngle(MovieAxis axis, float degrees)
{
    // SetAngles takes both angles, so the one not being turned is passed back unchanged. It only
    // schedules a repaint; PaintNow is what draws the new angle into the framebuffer for
    // CaptureFrame.
    const ScatterScene& scene = m_wnd.Scene();
    if (axis == MovieAxis::AngleY)
        m_wnd.SetAngles(scene.m_fAngleX, degrees);
    else
        m_wnd.SetAngles(degrees, scene.m_fAngleY);
}

void GLWndFrameSource::PaintNow()
{
    m_wnd.PaintNow();
}

void GLWndFrameSource::HoldPictureScale(bool hold)
{
    m_wnd.HoldPictureScale(hold);
}

void GLWndFrameSource::CaptureFrame(std::uint8_t* pixels, int width, int height)
{
    m_wnd.CaptureFrame(pixels, width, height);
}
