#include "gpu/GPUImageOpenGLESContext.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>

#include <cstring>

GPUImageOpenGLESContext& GPUImageOpenGLESContext::getInstance()
{
    // Never deleted: EGL objects outlive every user and go with the process.
    static auto* instance = new GPUImageOpenGLESContext();
    return *instance;
}

GPUImageOpenGLESContext::~GPUImageOpenGLESContext()
{
    release();
}

EGLDisplay GPUImageOpenGLESContext::openDisplay()
{
    // Mesa's surfaceless platform gives pbuffers without any window system: no X display
    // is needed (batch runs have none) and none is opened, which also keeps start-up short.
    const char* clientExtensions = eglQueryString (EGL_NO_DISPLAY, EGL_EXTENSIONS);
    const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC> (eglGetProcAddress ("eglGetPlatformDisplayEXT"));

    if (clientExtensions != nullptr && std::strstr (clientExtensions, "EGL_MESA_platform_surfaceless") != nullptr && getPlatformDisplay != nullptr)
        if (auto display = getPlatformDisplay (EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr); display != EGL_NO_DISPLAY)
            return display;

    return eglGetDisplay (EGL_DEFAULT_DISPLAY);
}

EGLContext GPUImageOpenGLESContext::getEglContext()
{
    if (eglContext != EGL_NO_CONTEXT)
        return eglContext;

    if (eglDisplay == EGL_NO_DISPLAY)
    {
        eglDisplay = openDisplay();

        if (eglDisplay == EGL_NO_DISPLAY || eglInitialize (eglDisplay, nullptr, nullptr) != EGL_TRUE)
        {
            eglDisplay = EGL_NO_DISPLAY;
            return EGL_NO_CONTEXT;
        }
    }

    eglBindAPI (EGL_OPENGL_ES_API);

    const EGLint configAttributes[] = { EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SAMPLE_BUFFERS, EGL_DONT_CARE, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE };
    EGLConfig config = nullptr;
    EGLint configCount = 0;

    if (eglChooseConfig (eglDisplay, configAttributes, &config, 1, &configCount) != EGL_TRUE || configCount < 1)
        return EGL_NO_CONTEXT;

    if (eglSurface == EGL_NO_SURFACE)
    {
        const EGLint surfaceAttributes[] = { EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE };
        eglSurface = eglCreatePbufferSurface (eglDisplay, config, surfaceAttributes);

        if (eglSurface == EGL_NO_SURFACE)
            return EGL_NO_CONTEXT;
    }

    const EGLint contextAttributes[] = { EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE };
    eglContext = eglCreateContext (eglDisplay, config, EGL_NO_CONTEXT, contextAttributes);

    if (eglContext == EGL_NO_CONTEXT)
        return EGL_NO_CONTEXT;

    if (eglMakeCurrent (eglDisplay, eglSurface, eglSurface, eglContext) != EGL_TRUE || eglGetError() != EGL_SUCCESS)
        return EGL_NO_CONTEXT;

    // Fails on a pbuffer with some drivers; vertical sync means nothing off-screen anyway.
    eglSwapInterval (eglDisplay, 0);
    return eglContext;
}

void GPUImageOpenGLESContext::acquire()
{
    ++nestingCount;
    getEglContext();

    if (eglContext != EGL_NO_CONTEXT)
        eglMakeCurrent (eglDisplay, eglSurface, eglSurface, eglContext);
}

void GPUImageOpenGLESContext::release()
{
    --nestingCount;

    if (nestingCount > 0)
        return;

    if (eglDisplay != EGL_NO_DISPLAY)
        eglMakeCurrent (eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

int GPUImageOpenGLESContext::readMaxTextureSize()
{
    acquire();
    GLint size = -1;

    if (eglContext != EGL_NO_CONTEXT && eglGetCurrentContext() == eglContext)
    {
        glGetIntegerv (GL_MAX_TEXTURE_SIZE, &size);

        if (glGetError() != GL_NO_ERROR || size <= 0)
            size = -1;
    }

    release();
    return (int) size;
}
