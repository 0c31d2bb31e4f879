#pragma once

#include <EGL/egl.h>

#include <atomic>
#include <mutex>
#include <thread>

//==============================================================================
/**
    The process-wide off-screen OpenGL ES 2.0 context: a 1 x 1 pbuffer through EGL, tied
    to no window. The context comes from Mesa's surfaceless platform where EGL offers it
    (no window system needed), else from EGL's default display.

    An EGL context is current on one thread at a time, so every use of it is bracketed by
    acquire and release under one process-wide recursive lock: the outermost acquire of a
    thread waits for the lock and makes the context current, nested acquires only count,
    and the outermost release detaches the context and gives the lock up. Pair them with
    a GPUContextScope rather than by hand.

    Every GL object of the program (programs, textures, framebuffers, the program cache)
    is touched only by the thread holding the context. GPU work blocks for as long as
    another thread's GPU work runs, so it never runs on the message thread (asserted).

    The desktop-GL (WGL) path of the original platform is not built here: EGL serves, and
    useDesktopGl only makes GLProgram strip precision qualifiers from shader texts.
*/
class GPUImageOpenGLESContext
{
public:
    /** The one instance, created on first use and never deleted (the EGL objects go with
        the process, so no GL call runs during static destruction). */
    static GPUImageOpenGLESContext& getInstance();

    ~GPUImageOpenGLESContext() = default;

    /** Set before any GL use to select the desktop-GL path; false on this platform (EGL).
        GLProgram strips precision qualifiers from its shader texts while it is set.
    */
    static inline std::atomic<bool> useDesktopGl { false };

    /** Takes the GL lock (waiting while another thread holds it) and adds one nesting
        level. The outermost level creates the context on first use and makes it current
        on the calling thread. Returns whether the context is current; a false answer is
        also reported to the thread's GLFailureScope. Each call needs one release on the
        same thread. Not on the message thread.
    */
    bool acquire();

    /** Ends one nesting level of the calling thread; the outermost one reports any GL
        error left pending (GLFailureScope), detaches the context and gives the lock up.
        A release without an acquire of this thread asserts and is ignored.
    */
    void release();

    /** True when the calling thread holds the GL lock (inside an acquire). */
    bool isHeldByCurrentThread() const noexcept;

    /** Creates the EGL display, pbuffer and context on first use and makes them current.
        Returns the context, or EGL_NO_CONTEXT when making it current failed on creation
        (the handles stay, so a later call returns them without retrying) or no context
        could be created (a later call tries again). Call it between acquire and release.
    */
    EGLContext getEglContext();

    /** The GL maximum texture size, read with the context acquired, or -1 when no context
        could be made current. Prefer gpuMaxTextureSize(), which reads it once. Not on the
        message thread.
    */
    int readMaxTextureSize();

    /** The nesting depth of the thread holding the lock (0 when no thread holds it). */
    int getNestingCount() const noexcept { return nestingCount.load(); }

    EGLDisplay getDisplay() const noexcept { return eglDisplay; }
    EGLSurface getSurface() const noexcept { return eglSurface; }

private:
    friend void setGpuContextUnavailableForTesting (bool) noexcept;

    GPUImageOpenGLESContext() = default;
    EGLDisplay openDisplay();
    bool makeCurrentForOutermostLevel();

    std::recursive_mutex lock;
    std::atomic<std::thread::id> owner {};
    std::atomic<int> nestingCount { 0 };
    bool currentForOwner = false; // written by the lock's holder only
    std::atomic<bool> unavailableForTesting { false };

    EGLContext eglContext = EGL_NO_CONTEXT;
    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    EGLSurface eglSurface = EGL_NO_SURFACE;
};

//==============================================================================
/**
    Holds the shared GL context for the life of the object: an acquire on construction
    and the matching release on destruction, on the same thread.

        GPUContextScope context;
        if (! context.isCurrent())
            return false; // already reported to the thread's GLFailureScope

    Not on the message thread.
*/
class GPUContextScope
{
public:
    GPUContextScope()
        : current (GPUImageOpenGLESContext::getInstance().acquire()) {}
    ~GPUContextScope() { GPUImageOpenGLESContext::getInstance().release(); }

    GPUContextScope (const GPUContextScope&) = delete;
    GPUContextScope& operator= (const GPUContextScope&) = delete;

    /** Whether GL calls can run: the context is current on this thread. */
    bool isCurrent() const noexcept { return current; }

private:
    const bool current;
};

//==============================================================================
/** GL_MAX_TEXTURE_SIZE of the shared context, read once (under the GL lock) and kept for
    the life of the process; -1 while no context can be made current (a later call reads
    again). Tiles, sprite canvases and uploads are sized against it. Any thread but the
    message thread before the first successful read; afterwards any thread.
*/
int gpuMaxTextureSize();
