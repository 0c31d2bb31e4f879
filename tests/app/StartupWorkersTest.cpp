// What the start-up hands to workers so the window paints sooner: the icon is decoded
// once and its sizes made from that one decode (the window shows without waiting for it),
// the GL limit is read off the calling thread, and JUCE's font list is built before
// anything measures text.

#include "app/GenericAppComponent.h"
#include "app/OrloMainWindow.h"
#include "app/SxAppIcon.h"
#include "app/SxFontScan.h"
#include "app/VantrokeAppComponent.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "tests/app/AppEnvironmentSupport.h"
#include "tests/app/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** The mean of one channel over the whole image (0 = blue .. 3 = alpha), from the
    pixels as stored (premultiplied).
*/
double channelMean (const juce::Image& image, int channel)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    double sum = 0.0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += pixels.getPixelPointer (x, y)[channel];

    return sum / ((double) image.getWidth() * image.getHeight());
}
} // namespace

TEST (StartupWorkers, TheIconIsDecodedOnceAndEverySizeComesFromThatDecode)
{
    releaseApplicationIcon(); // as at a process's start, whatever ran before in this one
    const int decodesBefore = getApplicationIconDecodeCount();
    prepareApplicationIconInBackground();
    prepareApplicationIconInBackground(); // a second start does nothing

    const auto icon = getApplicationIcon();
    ASSERT_TRUE (icon.isValid());
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (0, 0, 1024, 1024));

    const auto window = getApplicationIconAtSize (256);
    const auto group = getApplicationIconAtSize (128);
    ASSERT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 256, 256));
    ASSERT_EQ (group.getBounds(), juce::Rectangle<int> (0, 0, 128, 128));
    EXPECT_EQ (getApplicationIconAtSize (1024).getPixelData(), icon.getPixelData());
    EXPECT_TRUE (getApplicationIconAtSize (0).isNull());

    // Later calls hand out the same pixels: nothing is decoded or scaled again.
    EXPECT_EQ (getApplicationIcon().getPixelData(), icon.getPixelData());
    EXPECT_EQ (getApplicationIconAtSize (256).getPixelData(), window.getPixelData());
    EXPECT_EQ (getApplicationIconAtSize (128).getPixelData(), group.getPixelData());
    EXPECT_EQ (getApplicationIconDecodeCount(), decodesBefore + 1);

    // A smaller copy keeps the picture: each channel's mean over the image is the
    // original's within two levels (averaging keeps means; only the edges differ).
    for (int channel = 0; channel < 4; ++channel)
    {
        const auto original = channelMean (icon, channel);
        EXPECT_NEAR (channelMean (window, channel), original, 2.0) << channel;
        EXPECT_NEAR (channelMean (group, channel), original, 2.0) << channel;
    }
}

TEST (StartupWorkers, TheGlLimitIsReadOnAWorkerAndALaterSetWins)
{
    const int before = getMaxTextureSize();

    startReadingMaxTextureSize();
    EXPECT_EQ (getMaxTextureSize(), 16384); // llvmpipe's limit, read on the worker

    // The worker gave the context up: another worker can take it and read the same
    // (GPU work never runs on the message thread).
    auto& gl = GPUImageOpenGLESContext::getInstance();
    EXPECT_EQ (gl.getNestingCount(), 0);
    EXPECT_EQ (eglGetCurrentContext(), EGL_NO_CONTEXT);
    int readOnWorker = 0;
    std::thread ([&readOnWorker, &gl] { readOnWorker = gl.readMaxTextureSize(); }).join();
    EXPECT_EQ (readOnWorker, 16384);
    EXPECT_EQ (gpuMaxTextureSize(), 16384);

    // A value set while a read runs is not overwritten by the read's result.
    startReadingMaxTextureSize();
    setMaxTextureSize (123);
    EXPECT_EQ (getMaxTextureSize(), 123);

    setMaxTextureSize (before);
}

TEST (StartupWorkers, TheFontListIsBuiltBeforeTheWaitReturns)
{
    SxFontScan::startInBackground();
    SxFontScan::waitUntilDone();
    SxFontScan::waitUntilDone(); // a second wait returns at once

    // The list the worker built is the one every later text uses.
    EXPECT_FALSE (juce::Font::findAllTypefaceNames().isEmpty());
    EXPECT_GT (juce::Font (15.0f).getStringWidthFloat ("Vantroke"), 0.0f);
}

TEST (StartupWorkers, TheWindowShowsWithoutWaitingForTheIconWhichFollowsFromTheWorker)
{
    const ScopedProductFolder folder;
    releaseApplicationIcon(); // as at a process's start, whatever ran before in this one
    const int decodesBefore = getApplicationIconDecodeCount();

    // The decode worker is held until the window is up.
    TestGate gate;
    prepareApplicationIconInBackground ([held = gate.future]
                                        { held.wait(); });

    const ScopedMainComponentFactory product ([]() -> GenericAppComponent*
                                              { return new VantrokeAppComponent(); });
    auto window = std::make_unique<OrloMainWindow>();
    auto* app = window->mainComponent;
    ASSERT_NE (app, nullptr);

    // Built and shown with no icon yet, and nothing decoded on this thread meanwhile.
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (app->getEffectGroupNames(), std::vector<juce::String> { "Vantroke" });
    EXPECT_TRUE (app->getCurrentEffectGroupIcon().isNull());
    EXPECT_TRUE (window->windowIcon.isNull());
    EXPECT_EQ (getApplicationIconDecodeCount(), decodesBefore);

    gate.open();
    ASSERT_TRUE (pumpUntil ([&]
                            { return window->windowIcon.isValid() && app->getCurrentEffectGroupIcon().isValid(); },
                            60000));

    // The worker's one decode, its 256-pixel copy on the window and its 128 on the group.
    EXPECT_EQ (getApplicationIconDecodeCount(), decodesBefore + 1);
    EXPECT_EQ (window->windowIcon.getBounds(), juce::Rectangle<int> (0, 0, 256, 256));
    EXPECT_EQ (window->windowIcon.getPixelData(), getApplicationIconAtSize (256).getPixelData());
    EXPECT_EQ (app->getCurrentEffectGroupIcon().getBounds(), juce::Rectangle<int> (0, 0, 128, 128));
    EXPECT_EQ (app->getCurrentEffectGroupIcon().getPixelData(), getApplicationIconAtSize (128).getPixelData());

    window.reset();
    releaseApplicationIcon();
}
