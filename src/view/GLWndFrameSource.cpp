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
    return axis == MovieAxis::AngleY ? m_wnd.m_fAngleY : m_wnd.m_fAngleX;
}

void GLWndFrameSource::SetAngle(MovieAxis axis, float degrees)
{
    (axis == MovieAxis::AngleY ? m_wnd.m_fAngleY : m_wnd.m_fAngleX) = degrees;
}

void GLWndFrameSource::PaintNow()
{
    m_wnd.PaintNow();
}

void GLWndFrameSource::CaptureFrame(std::uint8_t* pixels, int width, int height)
{
    m_wnd.CaptureFrame(pixels, width, height);
}
