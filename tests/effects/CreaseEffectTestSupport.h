#pragma once

#include "core/base/SxUtilities.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceArchiveWriter.h"
#include "core/resources/SxResourceNames.h"
#include "effects/crease/CreaseEffect.h"
#include "tests/core/TestTimeLimit.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

//==============================================================================
// A small resource archive whose pictures the tests know pixel by pixel.

/** Grey value of crinkle map i at (x, y). Odd maps are 8 x 8, even maps 12 x 6. */
inline int testCrinkleValue (int i, int x, int y)
{
    return (x * 29 + y * 53 + i * 17) % 256;
}

inline juce::Point<int> testCrinkleSize (int i)
{
    return i % 2 == 1 ? juce::Point<int> { 8, 8 } : juce::Point<int> { 12, 6 };
}

/** The colour of the test archive's background paper "PaperTexture_01" (R 200, G 100, B 50). */
inline constexpr uint32_t testPaperColour = 0x3264c8ffu;

inline juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock greyPng (int w, int h, const std::function<int (int, int)>& value)
{
    juce::Image image (juce::Image::RGB, w, h, false);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto v = (juce::uint8) value (x, y);
            image.setPixelAt (x, y, juce::Colour (v, v, v));
        }

    return encodePng (image);
}

/** Writes the test archive and makes the program read it while the object lives. */
class TestCreaseArchive
{
public:
    TestCreaseArchive()
    {
        SxResourceArchiveWriter writer;

        for (int i = 1; i <= resourceCrinkleMapCount; ++i)
        {
            const auto size = testCrinkleSize (i);
            writer.addEntry (resourceFolderCrinkleMaps, "Crinkles\\" + getResourceCrinkleMapName (i) + ".png", greyPng (size.x, size.y, [i] (int x, int y)
                                                                                                                        { return testCrinkleValue (i, x, y); }));
        }

        writer.addEntry (resourceFolderPaperTextures, "Textures\\limestone_t.png", greyPng (16, 16, [] (int x, int y)
                                                                                            { return (x * 37 + y * 11) % 256; }));
        writer.setOptionText (resourceFolderPaperTextures, "limestone_t 80");

        juce::Image paper (juce::Image::RGB, 4, 4, false);
        paper.clear (paper.getBounds(), juce::Colour ((juce::uint8) 200, (juce::uint8) 100, (juce::uint8) 50));
        writer.addEntry (resourceFolderBackgroundPapers, "Papers\\PaperTexture_01.png", encodePng (paper));

        const auto result = writer.writeToFile (file.getFile());
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        setResourceArchiveFile (file.getFile());
    }

    ~TestCreaseArchive() { setResourceArchiveFile ({}); }

private:
    juce::TemporaryFile file { ".bin" };
};

//==============================================================================
/** Renders the effect over the picture on a thread of its own (renders never run on the
    message thread) and returns its output (owned by the effect). As a host does, the
    render reads a snapshot taken on this thread before the worker starts: the one given,
    or one taken now. */
inline SxImageRgbaBytes* renderCreaseEffect (CreaseEffect& effect, SxImageRgbaBytes& picture, bool fullSize = false, const std::atomic<bool>* cancel = nullptr, LayerRenderSnapshot* snapshot = nullptr)
{
    std::unique_ptr<LayerRenderSnapshot> own;

    if (snapshot == nullptr)
    {
        own = effect.snapshotForRender();
        snapshot = own.get();
    }

    LayerRenderContext ctx;
    ctx.snapshot = snapshot;
    ctx.compositeImage = &picture;
    ctx.baseImage = &picture;
    ctx.fullSizeRender = fullSize;
    ctx.renderScale = (float) std::max (picture.width, picture.height) / 1024.0f;
    ctx.cancelFlag = cancel;
    ctx.area = { 0.0f, 0.0f, (float) (picture.width - 1), (float) (picture.height - 1) };

    SxImageRgbaBytes* result = nullptr;
    std::thread worker ([&]
                        { result = effect.getRenderedImage (ctx); });
    worker.join();
    return result;
}

/** An opaque picture with a gradient, so that every pixel differs a little. */
inline SxImageRgbaBytes makeGradientPicture (int w, int h)
{
    SxImageRgbaBytes picture (w, h);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel (0xffu | ((uint32_t) (x * 255 / w) << 8) | ((uint32_t) (y * 255 / h) << 16) | (0x60u << 24), x, y);

    return picture;
}

/** Renders with 1, 2, 4 and 8 worker threads, expects the same pixels every time and
    returns the first result. */
inline std::unique_ptr<SxImageRgbaBytes> renderWithEveryThreadCount (CreaseEffect& effect, SxImageRgbaBytes& picture)
{
    const int cpus = getNumCpusCached();
    std::unique_ptr<SxImageRgbaBytes> first;

    for (const int threads : { 1, 2, 4, 8 })
    {
        setNumCpusCached (threads);
        // Each thread count makes its own height field (a preview keeps the last one).
        effect.releaseCaches();
        effect.markChanged (true);
        const auto* out = renderCreaseEffect (effect, picture);
        EXPECT_NE (out, nullptr);

        if (out == nullptr)
            break;

        if (first == nullptr)
            first = out->clone();
        else
            EXPECT_TRUE (out->isEqualTo (*first)) << threads << " threads";
    }

    setNumCpusCached (cpus);
    return first;
}

/** Renders the effect, takes a snapshot, lets editLive change the model and renders
    again: the second render must read the snapshot and give the same pixels. */
inline void expectRenderReadsTheSnapshot (CreaseEffect& effect, SxImageRgbaBytes& picture, const std::function<void()>& editLive)
{
    effect.markChanged (true);
    const auto* first = renderCreaseEffect (effect, picture);
    ASSERT_NE (first, nullptr);
    const auto expected = first->clone();

    // A change the planned render includes, then edits after the plan.
    effect.markChanged (true);
    const auto snapshot = effect.snapshotForRender();
    editLive();
    effect.markChanged (true);
    const auto* out = renderCreaseEffect (effect, picture, false, nullptr, snapshot.get());
    ASSERT_NE (out, nullptr);
    EXPECT_TRUE (out->isEqualTo (*expected));
    EXPECT_TRUE (effect.needsRendering()); // the edits go into the next render
}

/** How many pixels of two pictures of one size have a byte that differs by more than 3. */
inline int countPixelsOffByMoreThanThree (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    int count = 0;

    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
        {
            int largest = 0;

            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max (largest, std::abs ((int) ((a.getPixel (x, y) >> shift) & 0xffu) - (int) ((b.getPixel (x, y) >> shift) & 0xffu)));

            count += largest > 3 ? 1 : 0;
        }

    return count;
}

/** Renders the effect with a seed whose saved text rounds it across a whole step (0.12349999
    x 2000 is just below 247; the saved "0.1235" x 2000 is 247), then a fresh instance
    loaded from what it saved: a reopened project shows the same sheet. The other settings'
    six digits move a few pixels a little (a seed on the other side of a whole number
    changes a third of them). */
inline void expectSavedCopyRendersTheSame (CreaseEffect& effect, CreaseEffect& reopened, SxImageRgbaBytes& picture)
{
    effect.seed = 0.12349999f;
    effect.markChanged (true);
    const auto* live = renderCreaseEffect (effect, picture);
    ASSERT_NE (live, nullptr);
    const auto shown = live->clone();

    SxPropertySet saved;
    effect.saveToPropertySet (saved, nullptr);
    reopened.loadFromPropertySet (saved, nullptr);
    ASSERT_EQ (reopened.seed, 0.1235f);
    const auto* again = renderCreaseEffect (reopened, picture);
    ASSERT_NE (again, nullptr);
    ASSERT_EQ (again->width, shown->width);
    EXPECT_LT (countPixelsOffByMoreThanThree (*again, *shown), shown->width * shown->height / 500);
}

/** Loads a forged set and renders a 160 x 120 picture: both end well within 20 s and the
    render gives a picture of that size. */
inline void expectForgedSetRendersInBoundedTime (CreaseEffect& effect, const SxPropertySet& forged)
{
    const ProcessCpuTimer cpu;
    effect.loadFromPropertySet (forged, nullptr);
    auto picture = makeGradientPicture (160, 120);
    const auto* out = renderCreaseEffect (effect, picture);
    EXPECT_LT (cpu.seconds(), 20);
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (out->width, 160);
}

inline uint32_t pixelAlpha8 (uint32_t pixel) noexcept
{
    return pixel & 0xffu;
}
