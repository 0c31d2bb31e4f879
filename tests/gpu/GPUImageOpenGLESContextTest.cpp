// The off-screen GL context: made on first use without any display, nested acquisitions
// keep it current, and only the outermost release detaches it.

#include "gpu/GPUImageOpenGLESContext.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** Every test here runs in a process of its own without an X display, as a batch run. */
struct WithoutDisplay : ::testing::Test
{
    static void SetUpTestSuite() { ::unsetenv ("DISPLAY"); }
};
} // namespace

TEST_F (WithoutDisplay, NestedAcquireKeepsTheContextCurrentUntilTheOutermostRelease)
{
    auto& gl = GPUImageOpenGLESContext::getInstance();
    EXPECT_EQ (&gl, &GPUImageOpenGLESContext::getInstance());
    EXPECT_EQ (eglGetCurrentContext(), EGL_NO_CONTEXT);

    gl.acquire();
    const auto context = gl.getEglContext();
    ASSERT_NE (context, EGL_NO_CONTEXT);
    EXPECT_EQ (eglGetCurrentContext(), context);
    const auto display = gl.getDisplay();

    gl.acquire(); // only made current again: nothing new is created
    EXPECT_EQ (gl.getEglContext(), context);
    EXPECT_EQ (gl.getDisplay(), display);
    EXPECT_EQ (gl.getNestingCount(), 2);

    gl.release();
    EXPECT_EQ (gl.getNestingCount(), 1);
    EXPECT_EQ (eglGetCurrentContext(), context);

    gl.release();
    EXPECT_EQ (gl.getNestingCount(), 0);
    EXPECT_EQ (eglGetCurrentContext(), EGL_NO_CONTEXT);

    // An unmatched release goes below zero and leaves the context detached.
    gl.release();
    EXPECT_EQ (gl.getNestingCount(), -1);
    EXPECT_EQ (eglGetCurrentContext(), EGL_NO_CONTEXT);
    gl.acquire();
    gl.acquire();
    EXPECT_EQ (eglGetCurrentContext(), context);
    gl.release();
}

TEST_F (WithoutDisplay, MaximumTextureSizeIsLlvmpipesAndTheContextIsLeftDetached)
{
    auto& gl = GPUImageOpenGLESContext::getInstance();
    EXPECT_EQ (gl.readMaxTextureSize(), 16384);
    EXPECT_EQ (gl.getNestingCount(), 0);
    EXPECT_EQ (eglGetCurrentContext(), EGL_NO_CONTEXT);
}
