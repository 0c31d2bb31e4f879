#include "gpu/GPUImageOpenGLESContext.h"

#include "gpu/GLFailureScope.h"
#include "gpu/GPUTestHooks.h"

#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <juce_events/juce_events.h>

#include <cstring>

GPUImageOpenGLESContext& GPUImageOpenGLESContext::getInstance()
{
    // Never deleted: EGL objects outlive every user and go with the process.
    static auto* instance = new GPUImageOpenGLESContext();
    return *instance;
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

bool GPUImageOpenGLESContext::makeCurrentForOutermostLevel()
{
    if (unavailableForTesting.load() || getEglContext() == EGL_NO_CONTEXT)
        return false;

    return eglMakeCurrent (eglDisplay, eglSurface, eglSurface, eglContext) == EGL_TRUE;
}

bool GPUImageOpenGLESContext::acquire()
{
    // GPU work waits while another thread's GPU work runs: the message thread never may.
    jassert (! juce::MessageManager::existsAndIsCurrentThread());

    lock.lock();
    const int level = nestingCount.load() + 1;
    nestingCount.store (level);

    if (level == 1)
    {
        owner.store (std::this_thread::get_id());
        currentForOwner = makeCurrentForOutermostLevel();
    }

    // Reported at every level, so that a failure scope opened inside an outer acquire
    // learns of it too.
    if (! currentForOwner)
        GLFailureScope::report ("no GL context could be made current");

    return currentForOwner;
}

void GPUImageOpenGLESContext::release()
{
    if (! isHeldByCurrentThread())
    {
        // A release without an acquire on this thread: the caller's pairing is broken
        // (use GPUContextScope). Ignoring it keeps the holder's context and lock intact.
        jassertfalse;
        return;
    }

    const int level = nestingCount.load() - 1;

    if (level == 0)
    {
        if (currentForOwner)
        {
            // Errors nobody checked stay with the thread that made them.
            checkGLErrors ("GL work");
            eglMakeCurrent (eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }

        currentForOwner = false;
        owner.store (std::thread::id());
    }

    nestingCount.store (level);
    lock.unlock();
}

bool GPUImageOpenGLESContext::isHeldByCurrentThread() const noexcept
{
    return owner.load() == std::this_thread::get_id();
}

int GPUImageOpenGLESContext::readMaxTextureSize()
{
    const GPUContextScope context;
    GLint size = -1;

    if (context.isCurrent())
    {
        glGetIntegerv (GL_MAX_TEXTURE_SIZE, &size);

        if (glGetError() != GL_NO_ERROR || size <= 0)
            size = -1;
    }

    return (int) size;
}

//==============================================================================
namespace
{
std::atomic<int> readTextureLimit { -1 };
std::atomic<int> testTextureLimit { 0 };
} // namespace

int gpuMaxTextureSize()
{
    if (const int forced = testTextureLimit.load(); forced > 0)
        return forced;

    if (const int known = readTextureLimit.load(); known > 0)
        return known;

    // One reader at a time: the first one reads, any waiting behind it finds the value.
    const GPUContextScope context;

    if (const int known = readTextureLimit.load(); known > 0)
        return known;

    const int size = GPUImageOpenGLESContext::getInstance().readMaxTextureSize();

    if (size > 0)
        readTextureLimit.store (size);

    return size;
}

void setGpuContextUnavailableForTesting (bool unavailable) noexcept
{
    GPUImageOpenGLESContext::getInstance().unavailableForTesting.store (unavailable);
}

void setGpuMaxTextureSizeForTesting (int limit) noexcept
{
    testTextureLimit.store (limit > 0 ? limit : 0);
}
