#pragma once

#include "movie/MovieAxis.h"

#include <QSize>

#include <cstdint>

// What CMovieRecorder needs of a view: its picture size, a way to stop it
// turning by itself, the angle the recording turns, a fresh picture and that
// picture read back. The viewer's GL window is one (view/GLWndFrameSource);
// the batch form's off-screen view is the other, so that a movie needs no window.
class MovieFrameSource {
public:
    virtual ~MovieFrameSource() = default;

    // The picture size in device pixels; a side of 0 leaves nothing to record.
    virtual QSize PictureSize() const = 0;
    // Stops any spin, so that only the recording turns the view.
    virtual void StopSpin() = 0;
    // The view angle in degrees that axis turns, and setting it for the next picture.
    virtual float Angle(MovieAxis axis) const = 0;
    virtual void SetAngle(MovieAxis axis, float degrees) = 0;
    // Draws the whole picture of the current view at once.
    virtual void PaintNow() = 0;
    // While held, every picture keeps the brightness scale of the first one
    // drawn since (the density view), so a movie does not flicker as its
    // frames' largest counts change.
    virtual void HoldPictureScale(bool hold) = 0;
    // Reads a width x height picture from the last one drawn, from its
    // lower-left corner, as bottom-up rows of blue, green, red bytes (pixels
    // holds width*height*3 bytes). Without a picture the bytes are left as
    // they are.
    virtual void CaptureFrame(std::uint8_t* pixels, int width, int height) = 0;
};
