// The save road of the application component: the full-size render's size, the view and
// the stack back in preview state afterwards, the chooser's proposal and the missing
// extension, a cancelled chooser, a render refused for memory and a failed write.

#include "app/GenericAppComponent.h"
#include "app/GenericAppDocument.h"
#include "app/StaticImageLayer.h"
#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageRgbaBytes.h"
#include "effects/crease/CreaseEffect.h"
#include "effects/layers/SxLayerManager.h"
#include "tests/app/AppEnvironmentSupport.h"
#include "tests/widgets/KitTestWindow.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
/** The application component with the chooser answered, failures recorded and the
    memory figure under the test's control. */
class SavingApp : public GenericAppComponent
{
public:
    juce::File chooseSaveFile (const juce::File& proposal) override
    {
        proposals.add (proposal.getFullPathName());
        return answer;
    }

    void reportSaveFailure (const juce::String& message) override
    {
        lastSaveError = message;
        failures.add (message);
    }

    int64_t getMemoryAvailableForRender() override { return memory; }
    void setBaseLayerImage (SxImageRgbaBytes* image) override { base->image = image; }

    juce::File answer;
    juce::StringArray proposals, failures;
    int64_t memory = -1;
    StaticImageLayer* base = nullptr; // the base of the stack: shows the picture it is given
};

/** An opaque gradient, so that every part of the picture differs. */
std::unique_ptr<SxImageRgbaBytes> makePhoto (int w, int h)
{
    auto photo = std::make_unique<SxImageRgbaBytes> (w, h);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            photo->setPixel (0xffu | ((uint32_t) (x * 255 / w) << 8) | ((uint32_t) (y * 255 / h) << 16) | (0x60u << 24), x, y);

    return photo;
}

struct SaveFixture : ::testing::Test
{
    /** A document as the opening road leaves it: photo, preview, base and crease layer,
        the preview composite shown. */
    void openDocument (int w, int h)
    {
        photo = makePhoto (w, h);
        preview = makePhoto (std::max (1, w / 10), std::max (1, h / 10));
        app->originalImage = photo.get();
        app->previewImage = preview.get();

        auto* layers = app->getLayerManager();
        std::unique_ptr<Layer> base = std::make_unique<StaticImageLayer>();
        app->base = static_cast<StaticImageLayer*> (base.get());
        app->base->image = preview.get();
        layers->addLayer (base);
        std::unique_ptr<Layer> layer = std::make_unique<CreaseEffect>();
        effect = static_cast<CreaseEffect*> (layer.get());
        layers->addLayer (layer);
        effect->setLayerCallback (app);
        effect->sourceImageChanged (preview.get(), false);

        auto plan = layers->planRender();
        std::thread worker ([&]
                            { app->compositeImage = layers->renderComposite (*plan, nullptr); });
        worker.join();
        ASSERT_NE (app->compositeImage, nullptr);
        app->setDocumentImage (app->compositeImage);
        app->saveUndoState();
    }

    PrivateFolder home;
    ScopedEnvironment config { "XDG_CONFIG_HOME", home.folder.getChildFile ("config").getFullPathName().toRawUTF8() };
    std::unique_ptr<SxImageRgbaBytes> photo, preview; // outlive the layers that show them
    SavingApp* app = new SavingApp();
    KitTestWindow window { 900, 600, app };
    CreaseEffect* effect = nullptr;
};
} // namespace

TEST_F (SaveFixture, SmallPhotosAreEnlargedToTwoThousandAndTheViewKeepsItsComposite)
{
    struct Case
    {
        int w, h, savedW, savedH;
    };

    // 1199 and 899 spans fitted against 1999 with truncating division: 2000 x 1499.
    for (const auto& c : { Case { 1200, 900, 2000, 1499 }, Case { 4000, 3000, 4000, 3000 } })
    {
        openDocument (c.w, c.h);
        const auto shownBefore = app->document->getImage()->clone();

        const auto result = app->renderFullSize();
        ASSERT_NE (result, nullptr);
        EXPECT_EQ (result->width, c.savedW) << c.w;
        EXPECT_EQ (result->height, c.savedH) << c.w;

        // Back in preview state, showing a composite equal to the one before.
        EXPECT_FALSE (app->renderBusy);
        EXPECT_FALSE (app->getLayerManager()->fullSizeRender);
        EXPECT_EQ (app->base->image, preview.get());
        EXPECT_EQ (app->fullSizeInput, nullptr);
        ASSERT_NE (app->document->getImage(), nullptr);
        EXPECT_TRUE (app->document->getImage()->isEqualTo (*shownBefore)) << c.w;
        EXPECT_FALSE (app->document->suppressToolPaint);

        app->getLayerManager()->removeAllLayers (true, true);
        app->compositeImage = nullptr;
        app->setDocumentImage (nullptr);
    }
}

TEST_F (SaveFixture, ANameWithoutExtensionAfterAJpegWritesAJpegAndUndoStillUndoes)
{
    openDocument (1200, 900);
    const auto opened = home.folder.getChildFile ("photo.jpg");
    app->currentFile = opened;
    app->getUserSettings()->setValue ("ImagePath", opened.getFullPathName());

    // An edit after the first state, as a user makes one before saving.
    const float first = effect->perspective;
    effect->perspective = first + 0.25f;
    app->saveUndoState();

    app->useImageLocation = false; // the saved file's path is remembered
    app->answer = home.folder.getChildFile ("holiday");
    app->savePhoto();

    ASSERT_EQ (app->proposals.size(), 1);
    EXPECT_EQ (app->proposals[0], opened.getFullPathName());
    EXPECT_TRUE (app->failures.isEmpty()) << app->failures.joinIntoString ("\n");

    const auto saved = home.folder.getChildFile ("holiday.jpg");
    ASSERT_TRUE (saved.existsAsFile());
    juce::MemoryBlock bytes;
    saved.loadFileAsData (bytes);
    ASSERT_GT (bytes.getSize(), 2u);
    EXPECT_EQ (static_cast<const uint8_t*> (bytes.getData())[0], 0xff);
    EXPECT_EQ (static_cast<const uint8_t*> (bytes.getData())[1], 0xd8);
    const auto back = loadImageFile (saved.getFullPathName());
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->width, 2000);
    EXPECT_EQ (back->height, 1499);
    EXPECT_EQ (app->getUserSettings()->getValue ("ImagePath"), saved.getFullPathName());
    EXPECT_EQ (app->fullSizeImage, nullptr);

    app->undo();
    EXPECT_NEAR (effect->perspective, first, 1e-5f); // settings are kept as text
}

TEST_F (SaveFixture, ACancelledChooserWritesNothing)
{
    openDocument (300, 200);
    app->getUserSettings()->setValue ("ImagePath", home.folder.getChildFile ("photo.webp").getFullPathName());
    app->answer = juce::File();
    app->savePhoto();

    ASSERT_EQ (app->proposals.size(), 1);
    EXPECT_TRUE (app->proposals[0].endsWith ("photo.png")) << "an unknown type is proposed as .png";
    EXPECT_TRUE (app->failures.isEmpty());
    EXPECT_EQ (app->fullSizeImage, nullptr);
    EXPECT_EQ (home.folder.findChildFiles (juce::File::findFiles, false, "*.png").size(), 0);
}

TEST_F (SaveFixture, ARenderThatWouldNotFitIsRefusedBeforeItStarts)
{
    openDocument (1200, 900);
    const auto shownBefore = app->document->getImage()->clone();
    app->memory = 10 << 20;
    app->answer = home.folder.getChildFile ("big.png");
    app->savePhoto();

    ASSERT_EQ (app->failures.size(), 1);
    EXPECT_TRUE (app->failures[0].contains ("2000 x 1499")) << app->failures[0];
    EXPECT_TRUE (app->proposals.isEmpty()) << "no chooser for a render that did not run";
    EXPECT_FALSE (app->getLayerManager()->fullSizeRender);
    EXPECT_EQ (app->base->image, preview.get());
    EXPECT_FALSE (app->renderBusy);
    EXPECT_TRUE (app->document->getImage()->isEqualTo (*shownBefore));
    EXPECT_FALSE (app->answer.exists());
}

TEST_F (SaveFixture, AFailedWriteIsReportedAndAnUnsupportedTypeToo)
{
    openDocument (300, 200);
    app->answer = home.folder.getChildFile ("missing folder").getChildFile ("out.png");
    app->savePhoto();
    ASSERT_EQ (app->failures.size(), 1);
    EXPECT_TRUE (app->failures[0].contains ("out.png"));

    app->answer = home.folder.getChildFile ("out.gif");
    app->savePhoto();
    ASSERT_EQ (app->failures.size(), 2);
    EXPECT_TRUE (app->failures[1].contains ("out.gif"));
    EXPECT_FALSE (app->answer.exists());
}
