#pragma once

#include "movie/MovieAxis.h"
#include "view/COpenGLWnd.h"

#include <QPoint>

#include <string>

// How the view turns: not at all, by dragging with the left button, or by a
// timer that steps the angle about the Y axis or the X angle. The values are
// the positions of the dialog's rotation radios.
enum class RotationMode { None = 0, Mouse = 1, AutoY = 2, AutoX = 3 };

// Adds the view orientation (the scene's two angles, in degrees) and the ways
// of turning it: dragging with the left button, or a 20 ms timer that steps
// one of the angles. Mouse positions handed to the hooks are in framebuffer
// (device) pixels.
class CRotatableGLWnd : public COpenGLWnd {
    Q_OBJECT

public:
    explicit CRotatableGLWnd(QWidget* parent = nullptr);
    ~CRotatableGLWnd() override;

    // Stores the mode; the two automatic modes (re)start the spin timer, every
    // other mode stops it (and repaints, when it was running).
    void SetRotationMode(RotationMode mode);
    RotationMode GetRotationMode() const { return m_nRotationMode; }
    // Turns the view to these angles and redraws.
    void SetAngles(float angleX, float angleY);
    // The spin's step in degrees a tick (negative turns the other way).
    void SetAutoStep(float degrees) { m_fAutoStep = degrees; }
    float AutoStep() const { return m_fAutoStep; }
    // The id of the spin timer; 0 while it does not run.
    int SpinTimer() const { return m_nTimerID; }
    // Stops the spin timer and leaves the mode as it is.
    void KillTimer();

    virtual void OnLButtonDown(QPoint point);
    virtual void OnMouseMove(QPoint point);
    virtual void OnLButtonUp(QPoint point);
    // A timer tick; only the spin timer's id turns the plot.
    virtual void OnTimer(int id);
    // Keeps the picture's brightness scale from the next picture on while
    // hold is true (a movie); windows whose pictures have none ignore it.
    virtual void HoldPictureScale(bool /*hold*/) {}

    // Records one full turn of the axis' angle as an AVI movie; asks for the
    // file (the dialog starting in startFolder, empty: the platform's choice)
    // and the compressor and shows every outcome itself.
    // Returns the file chosen, empty when the dialog was not answered with one.
    std::string MakeMovie(int framesPerSecond, int framesPer360, MovieAxis axis,
                          const std::string& startFolder = {});

    int m_nTimerInterval = 20;
    bool m_bDragging = false;
    QPoint m_ptLast;

protected:
    float m_fAutoStep = -3.0f;
    int m_nTimerID = 0;
    RotationMode m_nRotationMode = RotationMode::None;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
};
