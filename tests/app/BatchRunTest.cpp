// The batch run inside the program: one document rebuild per photo, the full-size file
// written, no working copy.

#include "app/VantrokeAppComponent.h"
#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageRgbaBytes.h"
#include "tests/app/AppEnvironmentSupport.h"
#include "tests/widgets/KitTestWindow.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
/** The product with its document rebuilds counted and save failures recorded. */
class CountingProduct : public VantrokeAppComponent
{
public:
    // Counts the call, then hands on to the real rebuild, so the batch run still works on a real
    // document.
    void rebuildDocument (bool keepState) override
    {
        ++rebuilds;
        VantrokeAppComponent::rebuildDocument (keepState);
    }

    // Replaces the base class's report instead of extending it, so a failure ends up in the list
    // that the test prints.
    void reportSaveFailure (const juce::String& message) override { failures.add (message); }

    int rebuilds = 0;
    juce::StringArray failures;
};
} // namespace

TEST (BatchRun, RebuildsTheDocumentOnceAndWritesTheFullSizeFile)
{
    const ScopedProductFolder product;
    const PrivateFolder home { "vt-batchrun-" };
    const auto input = home.folder.getChildFile ("in.jpg");
    const auto output = home.folder.getChildFile ("out.png");

    {
        // The inner block closes the output stream, so the JPEG is complete on disk before the
        // batch run reads it.
        juce::Image image (juce::Image::RGB, 300, 200, true);
        image.clear (image.getBounds(), juce::Colour (90, 160, 220));
        juce::FileOutputStream out (input);
        ASSERT_TRUE (juce::JPEGImageFormat().writeImageToStream (image, out));
    }

    auto* app = new CountingProduct();
    KitTestWindow window (900, 600, app);
    // Clears whatever was counted while the component and its window were set up, so that the
    // expected 1 covers runBatchRender alone.
    app->rebuilds = 0;
    app->batchMode = true;
    app->batchInputPath = input.getFullPathName();
    app->batchOutputPath = output.getFullPathName();
    app->runBatchRender();

    EXPECT_EQ (app->rebuilds, 1);
    EXPECT_TRUE (app->failures.isEmpty()) << app->failures.joinIntoString ("\n");

    // Spans 299 x 199 fitted against 1999: 1999 x (199 * 1999 / 299 = 1330).
    const auto written = loadImageFile (output.getFullPathName());
    ASSERT_NE (written, nullptr);
    // Spans are one less than pixel counts, so 1999 x 1330 becomes 2000 x 1331.
    EXPECT_EQ (written->width, 2000);
    EXPECT_EQ (written->height, 1331);
    EXPECT_FALSE (getProductFolder().getChildFile (GenericAppComponent::workingCopyFileName).exists());
    app->batchMode = false;
}
