#pragma once

#include "movie/MovieFrameSource.h"

class CRotatableGLWnd;

// The viewer's movie frames: the GL window itself, its spin timer stopped,
// its own angles turned and its picture painted and read from its framebuffer.
class GLWndFrameSource : public MovieFrameSource {
public:
    explicit GLWndFrameSource(CRotatableGLWnd& wnd);

    QSize PictureSize() const override;
    void StopSpin() override;
    float Angle(MovieAxis axis) const override;
    void SetAngle(MovieAxis axis, float degrees) override;
    void PaintNow() override;
    void HoldPictureScale(bool hold) override;
    void CaptureFrame(std::uint8_t* pixels, int width, int height) override;

private:
    CRotatableGLWnd& m_wnd;
};
