#include "batch/OffscreenGL.h"

#include "view/FramebufferRead.h"

#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace {

bool HasWord(const char* list, const char* word)
{
    if (list == nullptr)
        return false;
    const std::size_t n = std::strlen(word);
    for (const char* p = std::strstr(list, word); p != nullptr; p = std::strstr(p + 1, word))
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0'))
            return true;
    return false;
}

std::string NoMemoryFor(int width, int height)
{
    return "not enough memory for a " + std::to_string(width) + "x" + std::to_string(height) + " picture";
}

// What loading and starting a software OpenGL driver may take beyond what the
// process holds (its code, its compiler's, its threads' stacks).
constexpr std::size_t kDriverReach = std::size_t(512) << 20;
// What a picture takes a pixel: the framebuffer's colour and depth (8), the
// read-back image (3), the PNG's buffers (about 4), with room to spare.
constexpr std::size_t kPictureBytesPerPixel = 18;

// True when a reservation of bytes of address space is refused. Nothing is
// committed: the reservation is given back at once.
bool AddressSpaceShort(std::size_t bytes)
{
    void* p = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return true;
    ::munmap(p, bytes);
    return false;
}

} // namespace

struct OffscreenGL::Impl {
    // Qt's side, under a window system.
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    // EGL's side, without one.
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext eglContext = EGL_NO_CONTEXT;

    int width = 0;
    int height = 0;
    Failure failure = Failure::None;
    GLuint framebuffer = 0;
    GLuint renderbuffers[2] = {0, 0};
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;

    // False after a failure to make the context: its reason is memory when
    // the address space is nearly used up.
    bool NoContext(std::string& error);
    bool CreateQtContext(std::string& error);
    bool CreateEglContext(std::string& error);
    bool CreateFramebuffer(void (*(*resolve)(const char*))(), std::string& error);
    void Destroy();
};

bool OffscreenGL::Impl::CreateQtContext(std::string& error)
{
    surface = std::make_unique<QOffscreenSurface>();
    surface->setFormat(QSurfaceFormat::defaultFormat());
    surface->create();
    context = std::make_unique<QOpenGLContext>();
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!surface->isValid() || !context->create() || !context->makeCurrent(surface.get())) {
        error = "no OpenGL context for the picture";
        return NoContext(error);
    }
    return true;
}

bool OffscreenGL::Impl::CreateEglContext(std::string& error)
{
    // Mesa's loader would print its own warnings beside the one line that
    // says what failed; a level asked for by the user is kept.
    if (!qEnvironmentVariableIsSet("EGL_LOG_LEVEL"))
        qputenv("EGL_LOG_LEVEL", "fatal");
    // The surfaceless platform is a client extension: asked of no display.
    if (!HasWord(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless")) {
        error = "no headless OpenGL (EGL without the surfaceless platform)";
        return NoContext(error);
    }
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr)
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        display = EGL_NO_DISPLAY;
        error = "no headless OpenGL (EGL surfaceless display failed)";
        return NoContext(error);
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "no headless OpenGL (EGL offers no desktop OpenGL)";
        return NoContext(error);
    }
    // No surface is ever made: any configuration that renders desktop OpenGL.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &found) || found < 1) {
        error = "no headless OpenGL (no EGL configuration for desktop OpenGL)";
        return NoContext(error);
    }
    // The fixed-function pipeline, display lists and line stipple need the
    // compatibility profile.
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                        EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    eglContext = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (eglContext == EGL_NO_CONTEXT ||
        !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext)) {
        error = "no headless OpenGL (no EGL compatibility-profile context)";
        return NoContext(error);
    }
    return true;
}

bool OffscreenGL::Impl::NoContext(std::string& error)
{
    if (eglGetError() == EGL_BAD_ALLOC || AddressSpaceShort(kDriverReach)) {
        failure = Failure::NoMemoryForOpenGL;
        error = "not enough memory to start OpenGL";
    }
    return false;
}

bool OffscreenGL::Impl::CreateFramebuffer(void (*(*resolve)(const char*))(), std::string& error)
{
    // A core profile has no fixed-function pipeline to draw the plot with.
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    while (glGetError() != GL_NO_ERROR) {
    } // older contexts do not know the query
    if ((profile & GL_CONTEXT_CORE_PROFILE_BIT) != 0) {
        error = "no OpenGL compatibility profile for the picture";
        return false;
    }
    const auto genFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(resolve("glGenFramebuffers"));
    const auto bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(resolve("glBindFramebuffer"));
    const auto genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(resolve("glGenRenderbuffers"));
    const auto bindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(resolve("glBindRenderbuffer"));
    const auto storage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(resolve("glRenderbufferStorage"));
    const auto attach =
        reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(resolve("glFramebufferRenderbuffer"));
    const auto status =
        reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(resolve("glCheckFramebufferStatus"));
    deleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(resolve("glDeleteFramebuffers"));
    deleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(resolve("glDeleteRenderbuffers"));
    if (!genFramebuffers || !bindFramebuffer || !genRenderbuffers || !bindRenderbuffer || !storage ||
        !attach || !status || !deleteFramebuffers || !deleteRenderbuffers) {
        error = "no OpenGL framebuffer objects for the picture";
        return false;
    }
    while (glGetError() != GL_NO_ERROR) {
    } // only the framebuffer's own errors are looked at below
    genFramebuffers(1, &framebuffer);
    bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    genRenderbuffers(2, renderbuffers);
    bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    storage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    bindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    attach(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    attach(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    // Storage the driver could not allocate leaves an incomplete framebuffer:
    // that is memory, not a missing OpenGL feature.
    bool outOfMemory = false;
    for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
        outOfMemory = outOfMemory || e == GL_OUT_OF_MEMORY;
    // The driver keeps the framebuffer in the process's memory: a refusal
    // with that much address space not to be had is the memory's too.
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 8;
    if (outOfMemory || (status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE &&
                        AddressSpaceShort(bytes + (std::size_t(64) << 20)))) {
        failure = Failure::NoMemoryForPicture;
        error = NoMemoryFor(width, height);
        return false;
    }
    if (status(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "no OpenGL framebuffer of " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels for the picture";
        return false;
    }
    glViewport(0, 0, width, height);
    return true;
}

void OffscreenGL::Impl::Destroy()
{
    if (framebuffer != 0 && deleteFramebuffers != nullptr) {
        deleteFramebuffers(1, &framebuffer);
        deleteRenderbuffers(2, renderbuffers);
    }
    framebuffer = 0;
    if (context) {
        context->doneCurrent();
        context.reset();
        surface.reset();
    }
    if (display != EGL_NO_DISPLAY) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (eglContext != EGL_NO_CONTEXT)
            eglDestroyContext(display, eglContext);
        eglTerminate(display);
        display = EGL_NO_DISPLAY;
        eglContext = EGL_NO_CONTEXT;
    }
}

OffscreenGL::OffscreenGL() : m(std::make_unique<Impl>())
{
}

OffscreenGL::~OffscreenGL()
{
    m->Destroy();
}

namespace {

QOpenGLContext* g_resolvingContext = nullptr;

void (*ResolveQt(const char* name))()
{
    return g_resolvingContext->getProcAddress(name);
}

void (*ResolveEgl(const char* name))()
{
    return eglGetProcAddress(name);
}

} // namespace

void OffscreenGL::Abandon()
{
    // Left to the end of the process: the driver may hold its own locks.
    (void)m->context.release();
    (void)m->surface.release();
    m->display = EGL_NO_DISPLAY;
    m->eglContext = EGL_NO_CONTEXT;
    m->framebuffer = 0;
}

bool OffscreenGL::MemoryShort() const
{
    return m->failure == Failure::NoMemoryForPicture || m->failure == Failure::NoMemoryForOpenGL;
}

bool OffscreenGL::Create(int width, int height, std::string& error)
{
    m->width = width;
    m->height = height;
    m->failure = Failure::None;
    // The driver is not started without room to work in: short of memory, a
    // software driver may crash or hang rather than fail.
    // Of the two, the larger share is named: a huge picture, or the driver.
    const std::size_t pictureBytes = std::size_t(width) * std::size_t(height) * kPictureBytesPerPixel;
    if (AddressSpaceShort(kDriverReach + pictureBytes)) {
        const bool picture = pictureBytes > kDriverReach;
        m->failure = picture ? Failure::NoMemoryForPicture : Failure::NoMemoryForOpenGL;
        error = picture ? NoMemoryFor(width, height) : "not enough memory to start OpenGL";
        return false;
    }
    // Qt's offscreen platform has no OpenGL of its own: EGL draws there.
    const bool headless = QGuiApplication::platformName() == QLatin1String("offscreen") ||
                          QGuiApplication::platformName() == QLatin1String("minimal");
    bool ok = false;
    bool started = false;
    if (headless) {
        started = m->CreateEglContext(error);
        ok = started && m->CreateFramebuffer(ResolveEgl, error);
    } else if (m->CreateQtContext(error)) {
        started = true;
        g_resolvingContext = m->context.get();
        ok = m->CreateFramebuffer(ResolveQt, error);
        g_resolvingContext = nullptr;
    }
    if (!ok) {
        m->Destroy();
        // A driver may refuse storage it cannot allocate without saying
        // GL_OUT_OF_MEMORY (the framebuffer is then just incomplete).
        if (m->failure == Failure::None && AddressSpaceShort(std::size_t(256) << 20)) {
            m->failure = started ? Failure::NoMemoryForPicture : Failure::NoMemoryForOpenGL;
            error = started ? NoMemoryFor(width, height) : "not enough memory to start OpenGL";
        } else if (m->failure == Failure::None) {
            m->failure = Failure::NoOpenGL;
        }
    }
    return ok;
}

OffscreenGL::Failure OffscreenGL::LastFailure() const
{
    return m->failure;
}

QImage OffscreenGL::Read() const
{
    return FramebufferRead::Image(m->width, m->height);
}
