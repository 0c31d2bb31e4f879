#pragma once

#include <EGL/egl.h>

//==============================================================================
/**
    The process-wide off-screen OpenGL ES 2.0 context: a 1 x 1 pbuffer through EGL, tied
    to no window. GL work is bracketed by acquire and release; the first acquire creates
    the context, and only the outermost release detaches it. The context comes from Mesa's
    surfaceless platform where EGL offers it (no window system needed), else from EGL's
    default display.

    Threads: one thread at a time (the nesting count is one plain integer for the whole
    process); the application uses it on the message thread during start-up only.
*/
class GPUImageOpenGLESContext
{
public:
    /** The one instance, created on first use and never deleted. */
    static GPUImageOpenGLESContext& getInstance();

    virtual ~GPUImageOpenGLESContext();

    /** Makes the context current on the calling thread (creating it first when needed)
        and adds one to the nesting count. A failure is not reported here: GL calls made
        afterwards fail in the GL library.
    */
    void acquire();

    /** Subtracts one from the nesting count; at 0 (or below, after an unmatched release)
        detaches the context from the calling thread.
    */
    void release();

    /** Creates the EGL display, pbuffer and context on first use and makes them current.
        Returns the context, or EGL_NO_CONTEXT when making it current failed on creation
        (the handles stay, so a later call returns them without retrying) or no context
        could be created (a later call tries again).
    */
    EGLContext getEglContext();

    /** The GL maximum texture size read with the context current, or -1 when no context
        could be made current.
    */
    int readMaxTextureSize();

    int getNestingCount() const noexcept { return nestingCount; }
    EGLDisplay getDisplay() const noexcept { return eglDisplay; }
    EGLSurface getSurface() const noexcept { return eglSurface; }

private:
    GPUImageOpenGLESContext() = default;
    EGLDisplay openDisplay();

    EGLContext eglContext = EGL_NO_CONTEXT;
    EGLDisplay eglDisplay = EGL_NO_DISPLAY;
    EGLSurface eglSurface = EGL_NO_SURFACE;
    int nestingCount = 0;
};
