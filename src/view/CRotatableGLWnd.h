#pragma once

#include "movie/MovieAxis.h"
#include "view/COpenGLWnd.h"

#include <QPoint>

#include <string>

// Adds the view orientation (two angles in degrees) and the ways of turning it:
// dragging with the left button, or a 20 ms timer that steps one of the angles.
// Mouse positions handed to the hooks are in framebuffer (device) pixels.
class CRotatableGLWnd : public COpenGLWnd {
    Q_OBJECT

public:
    static constexpr int ROT_NONE = 0;
    static constexpr int ROT_MOUSE = 1;
    static constexpr int ROT_AUTO_Y = 2;
    static constexpr int ROT_AUTO_X = 3;

    explicit CRotatableGLWnd(QWidget* parent = nullptr);
    ~CRotatableGLWnd() override;

    // Stores the mode; modes ROT_AUTO_Y and ROT_AUTO_X (re)start the spin timer,
    // every other mode stops it.
    void SetRotationMode(int mode);
    // Stops the spin timer and leaves the mode as it is.
    void KillTimer();

    virtual void OnLButtonDown(QPoint point);
    virtual void OnMouseMove(QPoint point);
    virtual void OnLButtonUp(QPoint point);
    // A timer tick; only the spin timer's id turns the plot.
    virtual void OnTimer(int id);

    // Records one full turn of the axis' angle as an AVI movie; asks for the
    // file (the dialog starting in startFolder, empty: the platform's choice)
    // and the compressor and shows every outcome itself.
    // Returns the file chosen, empty when the dialog was not answered with one.
    std::string MakeMovie(int framesPerSecond, int framesPer360, MovieAxis axis,
                          const std::string& startFolder = {});

    float m_fAngleX = 10.0f;
    float m_fAngleY = -15.0f;
    int m_nTimerInterval = 20;
    float m_fAutoStep = -3.0f;
    int m_nTimerID = 0;
    int m_nRotationMode = ROT_NONE;
    bool m_bDragging = false;
    QPoint m_ptLast;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
};
