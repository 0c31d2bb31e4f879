// The off-screen GL context: made on first use without any display; one process-wide
// recursive lock keeps it on one thread at a time; only the outermost release detaches it.

#include "gpu/GPUTestHooks.h"
#include "gpu/operations/GPUTiles.h"
#include "tests/gpu/GPUTestSupport.h"

#include <GLES2/gl2.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using WithoutDisplay = GpuTest;

TEST_F (WithoutDisplay, NestedAcquireKeepsTheContextCurrentUntilTheOutermostRelease)
{
    auto& gl = GPUImageOpenGLESContext::getInstance();
    EXPECT_EQ (&gl, &GPUImageOpenGLESContext::getInstance());
    EXPECT_EQ (eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_FALSE (gl.isHeldByCurrentThread());

    ASSERT_TRUE (gl.acquire());
    const auto context = gl.getEglContext();
    ASSERT_NE (context, EGL_NO_CONTEXT);
    EXPECT_EQ (eglGetCurrentContext(), context);
    EXPECT_TRUE (gl.isHeldByCurrentThread());
    const auto display = gl.getDisplay();

    EXPECT_TRUE (gl.acquire()); // only counted: nothing new is created
    EXPECT_EQ (gl.getEglContext(), context);
    EXPECT_EQ (gl.getDisplay(), display);
    EXPECT_EQ (gl.getNestingCount(), 2);

    gl.release();
    EXPECT_EQ (gl.getNestingCount(), 1);
    EXPECT_EQ (eglGetCurrentContext(), context);

    gl.release();
    EXPECT_EQ (gl.getNestingCount(), 0);
    EXPECT_EQ (eglGetCurrentContext(), EGL_NO_CONTEXT);
    EXPECT_FALSE (gl.isHeldByCurrentThread());

    // A release without an acquire is ignored: the count stays 0 and the next acquire
    // works as the outermost one.
    gl.release();
    EXPECT_EQ (gl.getNestingCount(), 0);
    {
        const GPUContextScope scope;
        EXPECT_TRUE (scope.isCurrent());
        EXPECT_EQ (gl.getNestingCount(), 1);
        EXPECT_EQ (eglGetCurrentContext(), context);
    }
    EXPECT_EQ (gl.getNestingCount(), 0);

    cycleGpuContext(); // takes and gives back
    EXPECT_EQ (gl.getNestingCount(), 0);
    EXPECT_EQ (eglGetCurrentContext(), EGL_NO_CONTEXT);
}

TEST_F (WithoutDisplay, MaximumTextureSizeIsLlvmpipesAndTheContextIsLeftDetached)
{
    auto& gl = GPUImageOpenGLESContext::getInstance();
    EXPECT_EQ (gl.readMaxTextureSize(), 16384);
    EXPECT_EQ (gpuMaxTextureSize(), 16384);
    EXPECT_EQ (gl.getNestingCount(), 0);
    EXPECT_EQ (eglGetCurrentContext(), EGL_NO_CONTEXT);

    // Tests lower the limit; 0 gives the read value back.
    setGpuMaxTextureSizeForTesting (16);
    EXPECT_EQ (gpuMaxTextureSize(), 16);
    setGpuMaxTextureSizeForTesting (0);
    EXPECT_EQ (gpuMaxTextureSize(), 16384);
}

TEST_F (WithoutDisplay, ASecondThreadWaitsForTheHolderAndThenGetsTheContext)
{
    auto& gl = GPUImageOpenGLESContext::getInstance();
    std::atomic<bool> secondHasIt { false };
    std::promise<EGLContext> secondsContext;

    ASSERT_TRUE (gl.acquire());
    const auto context = eglGetCurrentContext();

    std::thread second ([&]
                        {
                            const GPUContextScope scope;
                            secondHasIt = true;
                            secondsContext.set_value (eglGetCurrentContext()); });

    // While this thread holds it, the other one cannot have it.
    auto answer = secondsContext.get_future();
    EXPECT_EQ (answer.wait_for (std::chrono::milliseconds (100)), std::future_status::timeout);
    EXPECT_FALSE (secondHasIt.load());
    EXPECT_EQ (eglGetCurrentContext(), context);

    gl.release();
    ASSERT_EQ (answer.wait_for (std::chrono::seconds (60)), std::future_status::ready);
    EXPECT_EQ (answer.get(), context);
    second.join();
    EXPECT_EQ (gl.getNestingCount(), 0);
}

TEST_F (WithoutDisplay, AnUnavailableContextIsReportedAndAcquireAnswersFalse)
{
    setGpuContextUnavailableForTesting (true);
    {
        GLFailureScope failures;
        const GPUContextScope scope;
        EXPECT_FALSE (scope.isCurrent());
        EXPECT_EQ (eglGetCurrentContext(), EGL_NO_CONTEXT);
        EXPECT_TRUE (failures.hasFailed());
        EXPECT_TRUE (failures.getFailureText().contains ("no GL context"));
    }
    setGpuContextUnavailableForTesting (false);

    const GPUContextScope scope;
    EXPECT_TRUE (scope.isCurrent());
}

TEST_F (WithoutDisplay, FailuresReachEveryOpenScopeOfTheirThreadOnly)
{
    GLFailureScope outer;
    {
        GLFailureScope inner;
        GLFailureScope::report ("inner failure");
        EXPECT_EQ (inner.getFailures(), juce::StringArray ("inner failure"));
        EXPECT_TRUE (GLFailureScope::innermostHasFailed());
    }

    // Another thread's failure stays with that thread.
    std::thread ([]
                 { GLFailureScope::report ("elsewhere"); })
        .join();
    EXPECT_EQ (outer.getFailures(), juce::StringArray ("inner failure"));

    // A GL error left pending is reported by the check that finds it.
    const GPUContextScope context;
    glBindTexture (GL_TEXTURE_2D + 1, 0); // an invalid target
    EXPECT_FALSE (checkGLErrors ("bad bind"));
    EXPECT_TRUE (outer.getFailureText().contains ("bad bind: GL error 0x500"));
    EXPECT_TRUE (checkGLErrors ("nothing pending"));
}
