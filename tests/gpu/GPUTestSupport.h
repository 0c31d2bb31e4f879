#pragma once

#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/graph/GPUImageFilter.h"
#include "gpu/graph/GPUImageRawDataInput.h"
#include "gpu/operations/GPUTilePass.h"
#include "tests/core/TestTimeLimit.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

// Fixtures of the GPU tests: a process without an X display (as a batch run), stages
// that record what the graph tells them, and small drivers of a chain.

/** Every GPU test runs in a process of its own without an X display and must leave the
    shared context released. Mesa's shader cache lives in the build folder unless the
    caller chose one: the driver's compiler is most of a GPU test's time, and a text
    compiled once (even on another API) then reports success without being compiled
    again, so a test of what one compiler refuses hands it a text no other has seen. */
struct GpuTest : ::testing::Test
{
    static void SetUpTestSuite()
    {
        ::unsetenv ("DISPLAY");
        ::setenv ("MESA_SHADER_CACHE_DIR", (std::string (VANTROKE_BINARY_DIR) + "/mesa-shader-cache").c_str(), 0);
    }

    void TearDown() override
    {
        EXPECT_EQ (GPUImageOpenGLESContext::getInstance().getNestingCount(), 0);
        EXPECT_EQ (eglGetCurrentContext(), EGL_NO_CONTEXT);
    }
};

/** A stage that writes every call it receives into a shared log. */
struct RecordingTarget : GPUImageInput
{
    RecordingTarget (std::vector<std::string>& sharedLog, std::string targetName, int* destroyedCount = nullptr)
        : log (sharedLog), name (std::move (targetName)), destroyed (destroyedCount) {}

    ~RecordingTarget() override
    {
        if (destroyed != nullptr)
            ++*destroyed;
    }

    void frameReady() override { log.push_back (name + " frame"); }
    void setInputTexture (GLuint texture, int index) override
    {
        log.push_back (name + " texture " + std::to_string (texture) + " @" + std::to_string (index));
        lastTexture = texture;
    }
    void setInputSize (const SxStrokePoint& size, int index) override { log.push_back (name + " size " + std::to_string ((int) size.x) + "x" + std::to_string ((int) size.y) + " @" + std::to_string (index)); }
    void setInputRotation (int mode, int index) override { log.push_back (name + " rotation " + std::to_string (mode) + " @" + std::to_string (index)); }
    void endProcessing() override { log.push_back (name + " end"); }
    int getNextTextureIndex() override { return nextIndex; }

    std::vector<std::string>& log;
    std::string name;
    int* destroyed;
    int nextIndex = 0;
    GLuint lastTexture = 12345;
};

/** A random image (seeded), every byte random. */
inline SxImageRgbaBytes makeRandomImage (int width, int height, uint32_t seed)
{
    SxImageRgbaBytes image (width, height);
    std::mt19937 generator (seed);

    for (size_t i = 0; i < (size_t) width * (size_t) height; ++i)
        image.pixels[i] = (uint32_t) generator();

    return image;
}

/** The image's bytes in memory order. */
inline std::vector<uint8_t> bytesOf (const SxImageRgbaBytes& image)
{
    const auto* begin = reinterpret_cast<const uint8_t*> (image.pixels);
    return { begin, begin + (size_t) image.width * (size_t) image.height * 4 };
}

/** The largest difference of two byte buffers of one size (1000 when the sizes differ or
    they are empty). */
inline int maxByteDifference (const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 1000;

    int worst = 0;

    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max (worst, std::abs ((int) a[i] - (int) b[i]));

    return worst;
}

/** The largest byte difference of two RGBA images; only pixels at least margin away from
    every edge count (where CPU and GPU walks end differently). 1000 for unequal sizes. */
inline int maxInnerByteDifference (const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int height, int margin = 0)
{
    if (a.size() != b.size() || a.size() != (size_t) width * (size_t) height * 4)
        return 1000;

    int worst = 0;

    for (int y = margin; y < height - margin; ++y)
        for (int x = margin; x < width - margin; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const size_t i = ((size_t) y * (size_t) width + (size_t) x) * 4 + (size_t) c;
                worst = std::max (worst, std::abs ((int) a[i] - (int) b[i]));
            }

    return worst;
}

/** Uploads the image through a raw-data input into first, drives one frame and reads
    last back (empty on failure). */
inline std::vector<uint8_t> renderThrough (const SxImageRgbaBytes& image, GPUImageInput& first, GPUImageOutput& last)
{
    const GPUContextScope context;
    GPUImageRawDataInput input;
    input.setBytes (image.pixels, gpuSize ((float) image.width, (float) image.height));
    input.addTarget (&first);
    input.processData();

    int stride = 4;
    const auto* bytes = last.readPixels (stride);
    std::vector<uint8_t> result;

    if (bytes != nullptr)
        result.assign (bytes, bytes + (size_t) stride * (size_t) image.height);

    last.freeReadBuffer();
    input.releaseGlResources();
    return result;
}

/** A pixel of bytes A, R, G, B (in memory order). */
constexpr uint32_t argbBytes (uint32_t a, uint32_t r, uint32_t g, uint32_t b) noexcept
{
    return a | (r << 8) | (g << 16) | (b << 24);
}

/** Runs check (image, value) for every hostile number (NaN, +-inf, 0, -5, 1e30) on
    random 0 x 0, 1 x 1 and 5 x 3 images, each under its trace and a failure scope of its
    own: refusals may be reported, but no program may have failed to compile or link.
    The whole run must end within the limit, in processor seconds of the process. */
inline void forEachHostileCase (double cpuSecondsLimit, const std::function<void (const SxImageRgbaBytes&, float)>& check)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 0.0f, -5.0f, 1.0e30f };
    const ProcessCpuTimer cpu;

    for (const auto& size : { std::pair { 0, 0 }, std::pair { 1, 1 }, std::pair { 5, 3 } })
        for (float value : values)
        {
            SCOPED_TRACE (std::to_string (size.first) + " with " + std::to_string (value));
            GLFailureScope failures;
            check (makeRandomImage (size.first, size.second, 18), value);
            EXPECT_FALSE (failures.getFailureText().containsIgnoreCase ("compil"));
            EXPECT_FALSE (failures.getFailureText().containsIgnoreCase ("link"));
        }

    EXPECT_LT (cpu.seconds(), cpuSecondsLimit);
}

/** Runs each filter alone over a copy of the image with the tiled runner, then releases it. */
inline void runEachTiled (const SxImageRgbaBytes& image, std::initializer_list<GPUImageFilter*> filters)
{
    for (auto* filter : filters)
    {
        auto copy = image.clone();
        runGpuFilterChainTiled (*copy, filter, filter, 0.0f, 2000);
        filter->releaseGlResources();
    }
}

/** A filter missing an image it needs: not ready, the tiled run fails and reports, the
    image is kept. Releases the filter. */
inline void expectNotReadyAndImageKept (GPUImageFilter& filter, const SxImageRgbaBytes& image)
{
    EXPECT_FALSE (filter.isReady());
    GLFailureScope failures;
    auto copy = image.clone();
    EXPECT_FALSE (runGpuFilterChainTiled (*copy, &filter, &filter, 0.0f, 2000));
    EXPECT_EQ (bytesOf (*copy), bytesOf (image));
    EXPECT_TRUE (failures.hasFailed());
    filter.releaseGlResources();
}
