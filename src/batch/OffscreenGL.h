#pragma once

#include <memory>
#include <string>

class QImage;

// A compatibility-profile OpenGL context with a framebuffer object of a given
// size bound, for drawing a picture without any window. Under a window system
// Qt makes the context on an off-screen surface; with no display at all (Qt's
// offscreen platform) it comes from Mesa's EGL on the surfaceless platform,
// which needs neither a display server nor a GPU. Either way the drawing goes
// into the same kind of framebuffer (8-bit RGBA, 24-bit depth), so both give
// the same picture.
class OffscreenGL {
public:
    OffscreenGL();
    ~OffscreenGL();
    OffscreenGL(const OffscreenGL&) = delete;
    OffscreenGL& operator=(const OffscreenGL&) = delete;

    // Makes the context and the width x height framebuffer and leaves both
    // current. False with the reason in error when there is no usable context:
    // none at all, a core-profile one (no fixed-function pipeline), or no
    // framebuffer objects; or when memory ran out (OutOfMemory()).
    bool Create(int width, int height, std::string& error);
    // Why Create failed. Memory is told apart from a missing OpenGL: the
    // framebuffer's storage refused (GL_OUT_OF_MEMORY), or an OpenGL that
    // could not start while the process's address space has no room left to
    // map a driver.
    enum class Failure {
        None,
        NoOpenGL,
        NoMemoryForPicture, // "not enough memory for a WxH picture"
        NoMemoryForOpenGL,  // "not enough memory to start OpenGL"
    };
    Failure LastFailure() const;
    // True when Create failed for want of memory rather than of OpenGL.
    bool MemoryShort() const;
    // After a failure inside a GL call (memory running out in the driver):
    // nothing of the context is touched again, not even to end it.
    void Abandon();

    // The framebuffer's picture as a top-down RGB image (after glFinish); null
    // when its memory cannot be had.
    QImage Read() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};
