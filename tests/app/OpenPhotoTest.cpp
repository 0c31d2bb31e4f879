// Opening a photo (decoder choice, EXIF turn, resolution, failure that changes nothing),
// the document rebuild with its base layer and preview sizes, the preview render worker
// with its completion, and what the view draws of each composite.

#include "app/GenericAppDocument.h"
#include "app/OrloMainWindow.h"
#include "app/StaticImageLayer.h"
#include "app/SxPhotoFile.h"
#include "app/VantrokeAppComponent.h"
#include "app/open/PhotoOpenJob.h"
#include "app/preview/RenderThread.h"
#include "core/base/SxUtilities.h"
#include "core/properties/SxProductFolder.h"
#include "effects/layers/SxLayerManager.h"
#include "panels/presets/PresetManager.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/PhotoFileFixtures.h"
#include "tests/effects/LayerSnapshotSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/indicators/SxActivityContainer.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <tuple>

using namespace photofixtures;

namespace
{
juce::Component* childNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;

    return nullptr;
}

//==============================================================================
/** How many renders of gate effects are inside their render now (any thread). */
std::atomic<int> gateRendersInside { 0 };

/** An effect that paints the source plus its level into the red channel. Its render can
    be held at a gate (checking the cancel flag meanwhile) and made to run out of memory. */
class GateEffect : public Layer
{
public:
    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<GateEffect>(); }
    juce::String getDisplayName() const override { return "Gate"; }

    /** The level the render reads, copied when the render is planned. */
    std::unique_ptr<LayerRenderSnapshot> snapshotForRender() const override { return makeSnapshotWith (*this, level); }

    void render (const LayerRenderContext& ctx) override
    {
        ++gateRendersInside;
        const struct Leaving
        {
            ~Leaving() { --gateRendersInside; }
        } leaving;

        Layer::render (ctx);
        ++renders;
        entered = true;

        while (gateClosed && ! ctx.isCancelled())
            juce::Thread::sleep (1);

        if (ctx.isCancelled())
            return;

        if (failNextRender.exchange (false))
            throw std::bad_alloc();

        if (outputImage == nullptr || ctx.compositeImage == nullptr)
            return;

        const int add = snapshotValue (ctx, level);

        for (int y = 0; y < outputImage->height; ++y)
            for (int x = 0; x < outputImage->width; ++x)
            {
                auto p = ctx.compositeImage->getLinePointer (y)[x];
                auto* bytes = reinterpret_cast<uint8_t*> (&p);
                bytes[1] = (uint8_t) juce::jmin (255, bytes[1] + add);
                outputImage->getLinePointer (y)[x] = p;
            }
    }

    int level = 10; // message thread
    std::atomic<bool> gateClosed { false }, entered { false }, failNextRender { false };
    std::atomic<int> renders { 0 };
};

/** A product with the gate effect and an other one, and a chooser that answers a file. */
struct GateProduct : GenericAppComponentLayers
{
    juce::String getProductName() override { return "GateProduct"; }
    juce::Rectangle<float> getPreviewSize() override { return { 0.0f, 0.0f, 1100.0f, 1100.0f }; }
    bool usesAreaAverageScaling() override { return true; }

    void registerEffects() override
    {
        gate = dynamic_cast<GateEffect*> (addEffect (std::make_unique<GateEffect>()));
        second = dynamic_cast<GateEffect*> (addEffect (std::make_unique<GateEffect>()));
    }

    juce::File choosePhotoFile() override { return chooserAnswer; }

    /** While holdOpens is set, an open's worker waits at openGate before it reads the file. */
    struct HeldOpenWork : PhotoOpenWork
    {
        explicit HeldOpenWork (GateProduct& p)
            : product (p) {}

        void run() override
        {
            product.openEntered = true;
            product.openGate.wait (-1);
            PhotoOpenWork::run();
        }

        GateProduct& product;
    };

    std::shared_ptr<PhotoOpenWork> createPhotoOpenWork() override
    {
        if (! holdOpens)
            return GenericAppComponentLayers::createPhotoOpenWork();

        return std::make_shared<HeldOpenWork> (*this);
    }

    void setDocumentImage (SxImageRgbaBytes* image) override
    {
        GenericAppComponentLayers::setDocumentImage (image);

        if (image != nullptr && ! image->isEmpty())
            shownRed.push_back (pixelAt (*image, 0, 0).r);
    }

    GateEffect* gate = nullptr;
    GateEffect* second = nullptr;
    juce::File chooserAnswer;
    std::vector<int> shownRed; // red of the top-left pixel of every picture the view got
    bool holdOpens = false;
    std::atomic<bool> openEntered { false };
    juce::WaitableEvent openGate;
};

/** A see-through component over the window that counts how often the window painted it. */
struct PaintProbe : juce::Component
{
    PaintProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

/** A private product folder and a window with the gate product. */
struct OpenPhoto : ::testing::Test
{
    OpenPhoto()
    {
        setProductFolder (folder.getFile());
        window = std::make_unique<KitTestWindow> (900, 600, app = new GateProduct());
        window->setName ("untitled");
    }

    ~OpenPhoto() override
    {
        window.reset();
        folder.getFile().deleteRecursively();
        setProductFolder (previous);
    }

    juce::File write (const juce::String& name, const juce::MemoryBlock& data)
    {
        auto file = folder.getFile().getChildFile (name);
        file.replaceWithData (data.getData(), data.getSize());
        return file;
    }

    bool waitForRender()
    {
        return pumpUntil ([this]
                          { return ! app->isRenderRunning(); });
    }

    juce::File workingCopy() const { return getProductFolder().getChildFile (GenericAppComponent::workingCopyFileName); }

    /** The edit controls modal activity turns off (the flag, the save and undo buttons,
        the preset strip's controls) all agree on enabled; the effect panel is not one of
        them.
    */
    bool editControlsAre (bool enabled) const
    {
        auto* strip = app->getPresetBrowser();

        if (app->controlsEnabled != enabled || strip == nullptr || strip->controlsEnabled != enabled)
            return false;

        for (auto* name : { "savePhotoButton", "cropButton" })
            if (auto* control = app->findScreenChild (name); control == nullptr || control->isEnabled() != enabled)
                return false;

        return true;
    }
    bool editControlsDisabled() const { return editControlsAre (false); }
    bool editControlsEnabled() const { return editControlsAre (true); }

    juce::File previous = getProductFolder();
    juce::TemporaryFile folder;
    GateProduct* app = nullptr;
    std::unique_ptr<KitTestWindow> window;
};
} // namespace

//==============================================================================
TEST (PhotoFile, TiffNamesGoToLibtiffAndOnlyJpegNamesAreTurned)
{
    struct Case
    {
        const char* name;
        bool tiff;
    };

    for (auto c : { Case { "x.TIFF", true }, Case { "x.tifx", true }, Case { "x.tif", true }, Case { "photoTIF", true }, Case { "x.jpg", false }, Case { "x.jpe", false }, Case { "tif/x.png", false }, Case { "x.gif", false } })
        EXPECT_EQ (isTiffPhotoName (c.name), c.tiff) << c.name;

    // Libtiff reads the hand-written TIFF under both names (the GUI library reads no TIFF).
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto tiff = makeTiff (6, 4, juce::Colour (10, 200, 30), 300);

    for (auto* name : { "x.TIFF", "x.tifx" })
    {
        const auto file = folder.getFile().getChildFile (name);
        file.replaceWithData (tiff.getData(), tiff.getSize());
        SxDecodedPhoto photo;
        ASSERT_TRUE (decodePhotoFile (file, photo)) << name;
        EXPECT_EQ (photo.image->width, 6);
        EXPECT_EQ (pixelAt (*photo.image, 5, 3).g, 200);
        EXPECT_EQ (pixelAt (*photo.image, 5, 3).a, 255);
        EXPECT_FLOAT_EQ (photo.dpiX, 300.0f);
        EXPECT_TRUE (photo.properties.isEmpty());
    }

    // Orientation 6: a 40 x 20 photo opens 20 x 40, its left (red) half on top. Only
    // names ending in JPG or JPEG are turned, and only JPEG data.
    const auto turned = makeExifJpeg (makeTwoHalves (40, 20), 6, 240);
    struct Turn
    {
        const char* name;
        bool turn;
    };

    for (auto t : { Turn { "a.jpeg", true }, Turn { "a.JPG", true }, Turn { "a.jpe", false }, Turn { "a.png", false } })
    {
        const auto file = folder.getFile().getChildFile (t.name);
        file.replaceWithData (turned.getData(), turned.getSize());
        SxDecodedPhoto photo;
        ASSERT_TRUE (decodePhotoFile (file, photo)) << t.name;
        EXPECT_EQ (photo.image->width, t.turn ? 20 : 40) << t.name;

        if (t.turn)
        {
            EXPECT_GT (pixelAt (*photo.image, 10, 5).r, 200);
            EXPECT_GT (pixelAt (*photo.image, 10, 34).b, 200);
            EXPECT_FLOAT_EQ (photo.dpiX, 240.0f); // the EXIF resolution
        }
    }

    // A PNG under a JPEG name has no JPEG start marker: never turned; no density: 72.
    const auto png = makePng (40, 20, juce::Colours::white);
    const auto pngAsJpeg = folder.getFile().getChildFile ("p.jpg");
    pngAsJpeg.replaceWithData (png.getData(), png.getSize());
    SxDecodedPhoto plain;
    ASSERT_TRUE (decodePhotoFile (pngAsJpeg, plain));
    EXPECT_EQ (plain.image->width, 40);

    // A TIFF without resolution tags keeps 72 in both directions.
    const auto bare = makeTiff (3, 2, juce::Colours::black);
    const auto bareFile = folder.getFile().getChildFile ("bare.tif");
    bareFile.replaceWithData (bare.getData(), bare.getSize());
    SxDecodedPhoto noTags;
    ASSERT_TRUE (decodePhotoFile (bareFile, noTags));
    EXPECT_FLOAT_EQ (noTags.dpiX, 72.0f);
    EXPECT_FLOAT_EQ (noTags.dpiY, 72.0f);

    SxDecodedPhoto none;
    EXPECT_FALSE (decodePhotoFile (folder.getFile().getChildFile ("missing.jpg"), none));
    EXPECT_EQ (none.image, nullptr);
}

TEST (PhotoPreview, LongSideIs1101AndTheAspectKeepsIntegerSpans)
{
    VantrokeAppComponent app;

    struct Case
    {
        int w, h, pw, ph;
    };

    // Spans a = w - 1, b = h - 1 into 1100: c = b x 1100 / a, or 1100 x a / b when c > 1100.
    for (auto c : { Case { 4000, 3000, 1101, 825 }, Case { 3000, 4000, 825, 1101 }, Case { 500, 400, 1101, 880 }, Case { 2000, 2000, 1101, 1101 }, Case { 1, 5000, 1, 1101 } })
    {
        const auto size = app.getPreviewSizeFor (c.w, c.h);
        EXPECT_EQ (size.x, c.pw) << c.w << " x " << c.h;
        EXPECT_EQ (size.y, c.ph) << c.w << " x " << c.h;
    }
}

//==============================================================================
TEST_F (OpenPhoto, TheChooserRoadOpensThePhotoUnderTheFirstEffectAndRendersIt)
{
    EXPECT_FLOAT_EQ (app->getRenderScale(), 1.0f);
    app->chooserAnswer = write ("beach.png", makePng (500, 400, juce::Colour (100, 50, 25)));
    app->getPhoto();

    ASSERT_NE (app->previewImage, nullptr);
    EXPECT_EQ (app->previewImage->width, 1101);
    EXPECT_EQ (app->previewImage->height, 880);
    EXPECT_EQ (app->originalImage->width, 500);
    EXPECT_NEAR (pixelAt (*app->previewImage, 600, 400).r, 100, 1); // area average of one colour

    // The view shows the plain preview until the render arrives.
    EXPECT_EQ (app->document->getImage(), app->previewImage);
    EXPECT_TRUE (app->isRenderRunning());

    auto* base = app->getBaseLayer();
    ASSERT_NE (base, nullptr);
    EXPECT_EQ (app->getLayerManager()->getLayer (0), base);
    EXPECT_EQ (base->image, app->previewImage);
    EXPECT_EQ (app->getLayerManager()->getEffectLayer(), app->gate);
    EXPECT_EQ (app->gate->getLayerCallback(), app);
    EXPECT_EQ (app->second->getLayerCallback(), app);
    EXPECT_FLOAT_EQ (app->getRenderScale(), 1101.0f / 1024.0f);

    auto* user = app->getUserSettings();
    EXPECT_EQ (user->getValue ("ImagePath"), app->chooserAnswer.getFullPathName());
    EXPECT_TRUE (user->getBoolValue ("freshProject", false));
    EXPECT_EQ (window->getName(), "beach.png");
    EXPECT_EQ (app->currentFile, app->chooserAnswer);

    // Working copy: int16 width, int16 height, then the pixels A, R, G, B.
    juce::MemoryBlock copy;
    ASSERT_TRUE (workingCopy().loadFileAsData (copy));
    ASSERT_EQ (copy.getSize(), 4u + 500u * 400u * 4u);
    const auto* bytes = static_cast<const uint8_t*> (copy.getData());
    EXPECT_EQ (bytes[0] | (bytes[1] << 8), 500);
    EXPECT_EQ (bytes[2] | (bytes[3] << 8), 400);
    EXPECT_EQ (bytes[4], 255);
    EXPECT_EQ (bytes[5], 100);

    // After the rebuild the undo store holds one state: undo has nothing to undo.
    EXPECT_EQ (app->undoStore.currentIndex, 0);
    ASSERT_TRUE (waitForRender());
    app->undo();
    EXPECT_EQ (app->undoStore.currentIndex, 0);

    // The completion shows the composite: the source plus the effect's level of red.
    ASSERT_TRUE (waitForRender());
    EXPECT_EQ (app->document->getImage(), app->compositeImage);
    EXPECT_NE (app->compositeImage, app->previewImage);
    EXPECT_EQ (pixelAt (*app->compositeImage, 600, 400).r, pixelAt (*app->previewImage, 600, 400).r + 10);
    EXPECT_TRUE (editControlsEnabled());
}

TEST_F (OpenPhoto, AFileThatDoesNotDecodeChangesNothingAndSaysSo)
{
    // A first photo of its own makes no working copy when it fails.
    const auto bad = write ("broken.jpg", juce::MemoryBlock ("\xff\xd8 not really", 13));
    app->openImage (bad, false);
    EXPECT_EQ (app->previewImage, nullptr);
    EXPECT_FALSE (workingCopy().exists());
    EXPECT_EQ (window->getName(), "untitled");
    ASSERT_NE (childNamed (*app, "OpenImageFailed"), nullptr);

    const auto good = write ("good.png", makePng (40, 30, juce::Colours::green));
    app->openImage (good, false);
    ASSERT_TRUE (waitForRender());
    auto* preview = app->previewImage;
    auto* shown = app->document->getImage();
    const auto copyTime = workingCopy().getLastModificationTime();
    const auto copySize = workingCopy().getSize();

    app->openImage (bad, false);
    EXPECT_EQ (app->previewImage, preview);
    EXPECT_EQ (app->document->getImage(), shown);
    EXPECT_EQ (window->getName(), "good.png");
    EXPECT_EQ (app->getUserSettings()->getValue ("ImagePath"), good.getFullPathName());
    EXPECT_EQ (app->currentFile, good);
    EXPECT_EQ (workingCopy().getLastModificationTime(), copyTime);
    EXPECT_EQ (workingCopy().getSize(), copySize);
}

TEST_F (OpenPhoto, OfThreeDroppedFilesTheFirstOpensAndOnlyPhotoEndingsInterest)
{
    EXPECT_TRUE (app->isInterestedInFileDrag ({ "/a/notes.txt", "/a/b.Jpeg" }));
    EXPECT_TRUE (app->isInterestedInFileDrag ({ "/a/projectohp" }));
    EXPECT_FALSE (app->isInterestedInFileDrag ({ "/a/notes.txt", "/a/b.gif", "/a/b.jpe" }));

    const auto first = write ("one.png", makePng (30, 20, juce::Colours::red));
    const auto second = write ("two.png", makePng (20, 30, juce::Colours::blue));
    const auto third = write ("three.png", makePng (25, 25, juce::Colours::white));
    app->filesDropped ({ first.getFullPathName(), second.getFullPathName(), third.getFullPathName() }, 10, 10);
    EXPECT_EQ (app->currentFile, first);
    EXPECT_EQ (app->previewImage->width, 1101);
    EXPECT_EQ (app->previewImage->height, 721); // 19 x 1100 / 29 = 720.69: span 720
}

TEST_F (OpenPhoto, ASecondPhotoKeepsTheEffectInTheStackAndRendersItAgain)
{
    app->openImage (write ("one.png", makePng (30, 20, juce::Colours::red)), false);
    ASSERT_TRUE (waitForRender());
    const int rendersBefore = app->gate->renders;

    app->openImage (write ("two.png", makePng (20, 30, juce::Colours::blue)), false);
    EXPECT_EQ (app->getLayerManager()->getNumLayers(), 2);
    EXPECT_EQ (app->getLayerManager()->getEffectLayer(), app->gate);
    EXPECT_EQ (app->getBaseLayer()->image, app->previewImage);
    EXPECT_EQ (app->previewImage->width, 721);
    ASSERT_TRUE (waitForRender());
    EXPECT_GT (app->gate->renders, rendersBefore);
    EXPECT_EQ (app->compositeImage->width, 721);
    EXPECT_EQ (app->undoStore.currentIndex, 0);
}

TEST_F (OpenPhoto, TheWindowPaintsUnderTheBusyOverlayWhileAPhotoIsReadAndKeepsTheOldPictureTillThen)
{
    app->openImage (write ("one.png", makePng (40, 30, juce::Colour (50, 0, 0))), false);
    ASSERT_TRUE (waitForRender());
    auto* oldPreview = app->previewImage;
    auto* oldShown = app->document->getImage();

    PaintProbe probe;
    window->addAndMakeVisible (probe);
    probe.setBounds (window->getLocalBounds());

    // What the window shows while the next photo's worker waits at the gate, seen from the
    // message loop the open keeps running.
    struct Seen
    {
        bool painted = false, overlay = false, oldPicture = false, controlsOff = false;
        juce::String message;
    } seen;

    bool released = false;
    int paintsBefore = -1;
    std::function<void()> watch = [&]
    {
        if (! app->openEntered)
        {
            juce::Timer::callAfterDelay (5, watch);
            return;
        }

        // The closed chooser leaves its area to be painted again.
        if (paintsBefore < 0)
        {
            paintsBefore = probe.paints;
            window->repaint();
        }

        if (probe.paints == paintsBefore)
        {
            juce::Timer::callAfterDelay (5, watch);
            return;
        }

        seen.painted = true;
        SxActivityContainer* overlay = nullptr;

        for (auto* child : app->document->getChildren())
            if (auto* container = dynamic_cast<SxActivityContainer*> (child))
                overlay = container;

        seen.overlay = overlay != nullptr && overlay->isShowing();
        seen.message = overlay != nullptr && overlay->messageLabel != nullptr ? overlay->messageLabel->getText() : juce::String();
        seen.oldPicture = app->previewImage == oldPreview && app->document->getImage() == oldShown && app->currentFile.getFileName() == "one.png";
        seen.controlsOff = editControlsDisabled();
        saveShotIfAsked (*window, "open-photo-while-reading");
        released = true;
        app->openGate.signal();
    };

    app->chooserAnswer = write ("two.png", makePng (60, 30, juce::Colour (0, 0, 90)));
    app->holdOpens = true;
    juce::Timer::callAfterDelay (5, watch);
    app->getPhoto();

    ASSERT_TRUE (released);
    EXPECT_TRUE (seen.painted);
    EXPECT_TRUE (seen.overlay);
    EXPECT_EQ (seen.message, "Opening Photo...");
    EXPECT_TRUE (seen.oldPicture);
    EXPECT_TRUE (seen.controlsOff);

    // Installed once read: the new preview, and the render that follows it.
    EXPECT_EQ (app->currentFile, app->chooserAnswer);
    ASSERT_NE (app->previewImage, nullptr);
    EXPECT_EQ (app->previewImage->width, 1101);
    EXPECT_EQ (app->previewImage->height, 541); // 29 x 1100 / 59 = 540.7: span 540
    ASSERT_TRUE (waitForRender());
    EXPECT_TRUE (editControlsEnabled());
    app->holdOpens = false;
}

//==============================================================================
TEST_F (OpenPhoto, AnEditDuringARenderIsShownAndTheCancelledCompositeNever)
{
    app->openImage (write ("one.png", makePng (40, 30, juce::Colour (50, 0, 0))), false);
    ASSERT_TRUE (waitForRender());
    app->shownRed.clear();

    // First release: the render holds at the gate.
    app->gate->gateClosed = true;
    app->gate->entered = false;
    app->gate->level = 20;
    app->gate->notifyChanged (nullptr);
    ASSERT_TRUE (app->isRenderRunning());
    auto* first = app->getRunningRenderThread();
    ASSERT_TRUE (pumpUntil ([this]
                            { return app->gate->entered.load(); }));

    // Second release: its edit cancels the composite; its request is dropped.
    app->renderPending = false;
    app->gate->level = 40;
    app->gate->notifyChanged (nullptr);
    EXPECT_TRUE (app->renderPending);
    EXPECT_EQ (app->getRunningRenderThread(), first);

    app->gate->gateClosed = false;
    ASSERT_TRUE (waitForRender());

    // Only the second change was ever shown.
    ASSERT_EQ (app->shownRed.size(), 1u);
    EXPECT_EQ (app->shownRed[0], 90);
    EXPECT_EQ (pixelAt (*app->compositeImage, 39, 29).r, 90);
    EXPECT_TRUE (editControlsEnabled());
}

TEST_F (OpenPhoto, ASuppressedOverlayDrawsNothingButTheControlsWaitForTheEnd)
{
    app->openImage (write ("one.png", makePng (40, 30, juce::Colours::grey)), false);
    ASSERT_TRUE (waitForRender());

    app->gate->gateClosed = true;
    app->suppressOverlayOnce = true;
    app->gate->level = 30;
    app->gate->notifyChanged (nullptr);

    ASSERT_NE (app->getActivityOverlay(), nullptr);
    EXPECT_EQ (app->getActivityOverlay()->getParentComponent(), nullptr);
    EXPECT_TRUE (editControlsDisabled());
    EXPECT_FALSE (app->suppressOverlayOnce); // one-shot
    pumpMessages (50);
    EXPECT_TRUE (editControlsDisabled());

    app->gate->gateClosed = false;
    ASSERT_TRUE (waitForRender());
    EXPECT_EQ (app->getActivityOverlay(), nullptr);
    EXPECT_TRUE (editControlsEnabled());

    // The next render shows its overlay over the picture again.
    app->gate->gateClosed = true;
    app->gate->notifyChanged (nullptr);
    ASSERT_NE (app->getActivityOverlay(), nullptr);
    EXPECT_EQ (app->getActivityOverlay()->getParentComponent(), app->document);
    app->gate->gateClosed = false;
    ASSERT_TRUE (waitForRender());
}

TEST_F (OpenPhoto, RunningOutOfMemoryKeepsTheLastCompositeAndGivesTheControlsBack)
{
    app->openImage (write ("one.png", makePng (40, 30, juce::Colour (50, 0, 0))), false);
    ASSERT_TRUE (waitForRender());
    auto* last = app->compositeImage;
    ASSERT_EQ (pixelAt (*last, 0, 0).r, 60);

    app->gate->failNextRender = true;
    app->gate->level = 70;
    app->gate->notifyChanged (nullptr);
    ASSERT_TRUE (waitForRender());

    EXPECT_EQ (app->compositeImage, last);
    EXPECT_EQ (app->document->getImage(), last);
    EXPECT_EQ (pixelAt (*last, 0, 0).r, 60);
    EXPECT_NE (childNamed (*app, "RenderMemoryFailure"), nullptr);
    EXPECT_FALSE (app->isRenderRunning());

    // The alert is modal; once it is gone the controls are back, and the next edit renders.
    if (auto* alert = childNamed (*app, "RenderMemoryFailure"))
        app->endModalActivity (alert);

    EXPECT_TRUE (editControlsEnabled());
    app->gate->notifyChanged (nullptr);
    ASSERT_TRUE (waitForRender());
    EXPECT_EQ (pixelAt (*app->compositeImage, 0, 0).r, 120);
}

TEST_F (OpenPhoto, WhatArrivesDuringARenderWaitsInOrderAndAClosingWindowStopsTheWorker)
{
    const auto one = write ("one.png", makePng (40, 30, juce::Colours::red));
    const auto two = write ("two.png", makePng (30, 40, juce::Colours::blue));
    app->openImage (one, false);
    ASSERT_TRUE (waitForRender());

    app->gate->gateClosed = true;
    app->gate->notifyChanged (nullptr);
    ASSERT_TRUE (app->isRenderRunning());

    std::vector<int> order;
    app->filesDropped ({ two.getFullPathName() }, 0, 0);
    app->runWhenRenderIdle ([&order, &two, this]
                            { order.push_back (app->currentFile == two ? 2 : 1); });
    EXPECT_EQ (app->currentFile, one);
    pumpMessages (50);
    EXPECT_EQ (app->currentFile, one);

    app->gate->gateClosed = false;
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! order.empty(); }));
    EXPECT_EQ (order, std::vector<int> { 2 }); // the drop first, then what came after it

    // Deleting the window while a render holds at the gate cancels and joins it.
    ASSERT_TRUE (waitForRender());
    app->gate->gateClosed = true;
    app->gate->notifyChanged (nullptr);
    ASSERT_TRUE (app->isRenderRunning());
    window.reset();
}

TEST_F (OpenPhoto, ClosingTheWindowDuringAFullSizeSaveStopsItsWorkerFirst)
{
    app->openImage (write ("one.png", makePng (40, 30, juce::Colour (50, 0, 0))), false);
    ASSERT_TRUE (waitForRender());

    // The full-size render holds at the gate until it is cancelled; the window closes while
    // the save's modal loop waits for it, as a close by the window system would.
    app->gate->entered = false;
    app->gate->gateClosed = true;
    auto* gate = app->gate;
    bool closed = false;
    const Poller closer ([&]
                         {
                             if (! closed && gate->entered)
                             {
                                 closed = true;
                                 window.reset();
                             } });

    app->savePhoto(); // returns once the component has gone

    EXPECT_TRUE (closed);
    EXPECT_EQ (window, nullptr);
    EXPECT_EQ (gateRendersInside.load(), 0); // the worker left the render before the layer went
}

//==============================================================================
namespace
{
/** The product itself, with a chooser that answers a file. */
struct ChooserVantroke : VantrokeAppComponent
{
    juce::File choosePhotoFile() override { return chooserAnswer; }

    juce::File chooserAnswer;
};

/** The host of an off-screen stack: it renders nothing by itself and gives the scale. */
struct OffscreenHost : LayerManagerCallback
{
    void renderLayers (bool, const SxBounds*) override {}
    void requestRender() override {}
    float getRenderScale() override { return scale; }
    float scale = 1.0f;
};

/** A private product folder for the product itself. */
struct OpenPhotoEndToEnd : ::testing::Test
{
    OpenPhotoEndToEnd() { setProductFolder (folder.getFile()); }

    ~OpenPhotoEndToEnd() override
    {
        folder.getFile().deleteRecursively();
        setProductFolder (previous);
    }

    juce::File previous = getProductFolder();
    juce::TemporaryFile folder;
};

/** Settings saved with their sub-layers, as a preset holds them. */
const LayerSaveOptions nestedSettings { true, false, false };

/** A w x h JPEG with a gradient and white bars w / 40 wide, in the folder. */
juce::File writeBarsPhoto (const juce::File& folder, const juce::String& name, int w, int h)
{
    juce::Image photo (juce::Image::RGB, w, h, true);
    {
        juce::Graphics g (photo);
        g.setGradientFill (juce::ColourGradient (juce::Colour (200, 120, 40), 0, 0, juce::Colour (30, 90, 180), (float) w, (float) h, false));
        g.fillAll();
        g.setColour (juce::Colours::white);

        for (int x = w / 16; x < w; x += w * 3 / 16)
            g.fillRect (x, 0, w / 40, h);
    }

    juce::JPEGImageFormat jpeg;
    const auto data = encode (jpeg, photo);
    folder.createDirectory();
    const auto file = folder.getChildFile (name);
    file.replaceWithData (data.getData(), data.getSize());
    return file;
}

/** The app's preview under a new instance of its effect with the settings given (its
    current ones without), rendered in a stack of our own (a copy of the preview) on one
    thread with one worker thread, so nothing the app shows is reused. */
std::unique_ptr<SxImageRgbaBytes> renderOffscreen (GenericAppComponent& app, const SxPropertySet* settings = nullptr)
{
    auto* effect = app.getLayerManager()->getEffectLayer();

    if (effect == nullptr || app.previewImage == nullptr)
        return nullptr;

    const auto preview = app.previewImage->clone(); // outlives the stack that points at it
    OffscreenHost host;
    host.scale = (float) juce::jmax (preview->width, preview->height) / 1024.0f;
    LayerManager offscreen;
    offscreen.callback = &host;
    auto base = std::make_unique<StaticImageLayer>();
    base->image = preview.get();
    std::unique_ptr<Layer> baseLayer (std::move (base));

    if (! offscreen.addLayer (baseLayer))
        return nullptr;

    SxPropertySet current;

    if (settings == nullptr)
    {
        effect->saveToPropertySet (current, &nestedSettings);
        settings = &current;
    }

    auto copy = effect->createInstance();
    copy->setLayerCallback (&app);
    copy->sourceImageChanged (preview.get(), false);
    copy->loadFromPropertySet (*settings, &nestedSettings);

    if (! offscreen.addLayer (copy))
        return nullptr;

    const int cpus = getNumCpusCached();
    setNumCpusCached (1);
    auto plan = offscreen.planRender();
    std::unique_ptr<SxImageRgbaBytes> result;
    std::thread worker ([&]
                        { result = offscreen.renderCompositeDetached (*plan, nullptr); });
    worker.join();
    setNumCpusCached (cpus);
    return result;
}

/** The product, keeping a copy of every composite the view is given and the effect's
    settings at that moment. */
struct RecordingVantroke : VantrokeAppComponent
{
    void setDocumentImage (SxImageRgbaBytes* image) override
    {
        VantrokeAppComponent::setDocumentImage (image);

        if (! recording || image == nullptr)
            return;

        shown.push_back ({ image->clone(), {} });
        getLayerManager()->getEffectLayer()->saveToPropertySet (shown.back().settings, &nestedSettings);
    }

    struct Shown
    {
        std::unique_ptr<SxImageRgbaBytes> picture;
        SxPropertySet settings; // the effect layer's, its visibility among them
    };

    bool recording = false;
    std::vector<Shown> shown;
};
} // namespace

TEST_F (OpenPhotoEndToEnd, AChosenJpegShowsItsPreviewThenTheFoldCompositeOfAnOffscreenRender)
{
    auto* app = new ChooserVantroke();
    KitTestWindow window (1024, 700, app);

    const auto file = writeBarsPhoto (folder.getFile(), "street.jpg", 1600, 1200);
    app->chooserAnswer = file;
    app->getPhoto();

    ASSERT_NE (app->previewImage, nullptr);
    EXPECT_EQ (app->previewImage->width, 1101);
    EXPECT_EQ (app->previewImage->height, 825); // 1199 x 1100 / 1599 = 824.8: spans 1100 x 824
    EXPECT_EQ (app->document->getImage(), app->previewImage);
    ASSERT_TRUE (pumpUntil ([app]
                            { return ! app->isRenderRunning(); },
                            120000));

    auto* effect = app->getLayerManager()->getEffectLayer();
    ASSERT_NE (effect, nullptr);
    EXPECT_EQ (effect->getShortName(), "Fold");

    // A new photo has nothing to undo or redo yet.
    EXPECT_EQ (app->undoStore.currentIndex, 0);
    EXPECT_TRUE (app->controlsEnabled);
    EXPECT_FALSE (app->findScreenChild ("undoButton")->isEnabled());
    EXPECT_FALSE (app->findScreenChild ("redoButton")->isEnabled());
    ASSERT_NE (app->compositeImage, nullptr);
    EXPECT_NE (app->compositeImage, app->previewImage);
    EXPECT_EQ (app->document->getImage(), app->compositeImage);

    const auto expected = renderOffscreen (*app);
    ASSERT_NE (expected, nullptr);
    ASSERT_EQ (expected->width, app->compositeImage->width);
    ASSERT_EQ (expected->height, app->compositeImage->height);

    int far = 0;
    double total = 0.0;
    juce::Rectangle<int> farBox;

    for (int y = 0; y < expected->height; ++y)
        for (int x = 0; x < expected->width; ++x)
        {
            const auto a = pixelAt (*expected, x, y), b = pixelAt (*app->compositeImage, x, y);
            const int d = std::max ({ std::abs (a.r - b.r), std::abs (a.g - b.g), std::abs (a.b - b.b), std::abs (a.a - b.a) });
            total += d;

            if (d > 3)
            {
                ++far;
                farBox = farBox.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : farBox.getUnion ({ x, y, 1, 1 });
            }
        }

    const double pixels = (double) expected->width * expected->height;
    const bool same = total / pixels < 0.5 && far < (int) (pixels * 0.002);
    EXPECT_LT (total / pixels, 0.5);
    EXPECT_LT (far, (int) (pixels * 0.002)) << "pixels off by more than 3 lie in " << farBox.toString();

    // A mismatch keeps both pictures beside the build, to see what differs.
    if (! same)
        for (const auto& [image, name] : { std::pair { expected.get(), "open-photo-fold-expected.png" }, std::pair { app->compositeImage, "open-photo-fold-shown.png" } })
        {
            juce::Image picture;
            image->toJuceImage (picture);
            const auto file = juce::File (VANTROKE_BINARY_DIR).getChildFile (name);
            file.deleteFile();
            juce::FileOutputStream out (file);
            EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (picture, out)) << file.getFullPathName();
        }

    saveShotIfAsked (window, "open-photo-fold");
}

//==============================================================================
namespace
{
/** Where a fitted picture goes in a view of the given size: the zoom and offsets of a fit
    (95 % of the view, centred) and the rectangle the view's paint draws the picture into
    (the picture's box fitted into int (size x zoom) - 1 spans, shifted by the whole offsets).
*/
struct FitPlacement
{
    FitPlacement (int viewW, int viewH, int w, int h)
    {
        zoom = juce::jmin ((float) viewW * 0.95f / (float) w, (float) viewH * 0.95f / (float) h);
        x = ((float) viewW - (float) w * zoom) / 2.0f;
        y = ((float) viewH - (float) h * zoom) / 2.0f;

        const int a = w - 1, b = h - 1, spanW = (int) ((float) w * zoom) - 1, spanH = (int) ((float) h * zoom) - 1;
        const int full = b * spanW / a;
        const int nw = full > spanH ? spanH * a / b : spanW, nh = full > spanH ? spanH : full;
        rect = { (spanW - nw) / 2 + (int) x, (spanH - nh) / 2 + (int) y, nw + 1, nh + 1 };
    }

    float zoom, x, y;
    juce::Rectangle<int> rect;
};

/** The picture stretched over the rectangle as a bilinear resampler does it, sampling at
    pixel centres with the edges held, over the view's backdrop: grey 120 under 8 x 8
    checker cells of 0.9 and 0.5 grey at alpha 0.4 (the background colour's alpha is 0).
*/
juce::Colour expectedPixel (const SxImageRgbaBytes& picture, juce::Rectangle<int> rect, int vx, int vy)
{
    const auto clampedAt = [] (float p, int size, int& i0, int& i1, float& f)
    {
        p = juce::jlimit (0.0f, (float) (size - 1), p);
        i0 = (int) p;
        i1 = juce::jmin (i0 + 1, size - 1);
        f = p - (float) i0;
    };

    int x0, x1, y0, y1;
    float fx, fy;
    clampedAt (((float) (vx - rect.getX()) + 0.5f) * (float) picture.width / (float) rect.getWidth() - 0.5f, picture.width, x0, x1, fx);
    clampedAt (((float) (vy - rect.getY()) + 0.5f) * (float) picture.height / (float) rect.getHeight() - 0.5f, picture.height, y0, y1, fy);

    const bool lightCell = ((((vx - rect.getX()) / 8) + ((vy - rect.getY()) / 8)) & 1) == 0;
    const float cell = lightCell ? 0.9f * 255.0f : 0.5f * 255.0f;
    const float backdrop = 120.0f + (cell - 120.0f) * 0.4f;

    float premultiplied[4] = {}; // a, r, g, b

    for (const auto& [px, py, weight] : { std::tuple { x0, y0, (1 - fx) * (1 - fy) }, std::tuple { x1, y0, fx * (1 - fy) }, std::tuple { x0, y1, (1 - fx) * fy }, std::tuple { x1, y1, fx * fy } })
    {
        const auto p = pixelAt (picture, px, py);
        const float alpha = (float) p.a / 255.0f;
        premultiplied[0] += weight * alpha;
        premultiplied[1] += weight * alpha * (float) p.r;
        premultiplied[2] += weight * alpha * (float) p.g;
        premultiplied[3] += weight * alpha * (float) p.b;
    }

    const auto over = [&] (int channel)
    { return (juce::uint8) juce::roundToInt (premultiplied[channel] + backdrop * (1.0f - premultiplied[0])); };
    return juce::Colour (over (1), over (2), over (3));
}

/** What the window's peer draws of one of its components, painted as the peer paints the
    window, into an image of our own rather than read back from the display server. */
juce::Image drawnByPeer (GuiTestWindow& window, juce::Component& part)
{
    juce::Image whole (juce::Image::RGB, window.getWidth(), window.getHeight(), true, juce::SoftwareImageType());
    {
        juce::LowLevelGraphicsSoftwareRenderer context (whole);
        window.peer().handlePaint (context);
    }
    return whole.getClippedImage (window.getLocalArea (&part, part.getLocalBounds()));
}

/** How far the drawing is from the picture placed in the rectangle: how many pixels differ
    by more than a resampler may, and the mean of each pixel's largest channel difference
    (well under one level when only resampling differs; a shift of every pixel by a level or
    two, as a wrong blend would give, shows there). The renderer steps through the source in
    1/256 of a pixel and weighs in 8 bits: between neighbours that differ by up to 255 that
    is at most 2 levels, plus 1 of rounding.
*/
struct DrawingError
{
    DrawingError (const juce::Image& drawn, const SxImageRgbaBytes& picture, juce::Rectangle<int> rect)
    {
        for (int vy = rect.getY(); vy < rect.getBottom(); ++vy)
            for (int vx = rect.getX(); vx < rect.getRight(); ++vx)
            {
                const auto e = expectedPixel (picture, rect, vx, vy), d = drawn.getPixelAt (vx, vy);
                const int diff = std::max ({ std::abs (e.getRed() - d.getRed()), std::abs (e.getGreen() - d.getGreen()), std::abs (e.getBlue() - d.getBlue()) });
                mean += diff;
                far += diff > 3 ? 1 : 0;
            }

        mean /= (double) rect.getWidth() * rect.getHeight();
    }

    double mean = 0.0;
    int far = 0;
};
} // namespace

TEST_F (OpenPhotoEndToEnd, TheViewDrawsEachCompositeFittedAndCentredOnItsBackdrop)
{
    // The main screen at the size the program starts with on a 1920-wide screen.
    const auto size = OrloMainWindow::getContentSizeForDesktopWidth (1920);
    auto* app = new ChooserVantroke();
    KitTestWindow window (size.x, size.y, app, true);
    auto& view = *app->document;
    const auto rendered = [app]
    { return pumpUntil ([app]
                        { return ! app->isRenderRunning(); },
                        120000); };

    // The first effect starts with random settings; it gets them as a preset file holds
    // them (floats to six digits), so the copy made from that form renders the same picture.
    ASSERT_FALSE (app->getCurrentEffectGroup().effects.empty());
    auto* effect = app->getCurrentEffectGroup().effects.front();
    SxPropertySet stored;
    effect->saveToPropertySet (stored, &nestedSettings);
    effect->loadFromPropertySet (stored, &nestedSettings);

    app->chooserAnswer = writeBarsPhoto (folder.getFile(), "small.jpg", 320, 240);
    app->getPhoto();
    ASSERT_TRUE (rendered());
    ASSERT_EQ (app->getLayerManager()->getEffectLayer(), effect);
    EXPECT_EQ (view.getImage(), app->compositeImage);
    const auto first = renderOffscreen (*app);
    ASSERT_NE (first, nullptr);

    // Fitted when the photo opened: 95 % of the view, centred.
    const FitPlacement fit (view.getWidth(), view.getHeight(), first->width, first->height);
    EXPECT_EQ (view.getImageViewRectangle(), fit.rect);
    EXPECT_FLOAT_EQ (view.zoom, fit.zoom);
    EXPECT_FLOAT_EQ (view.offsetX, fit.x);
    EXPECT_FLOAT_EQ (view.offsetY, fit.y);

    const DrawingError firstShown (drawnByPeer (window, view), *first, fit.rect);
    EXPECT_LT (firstShown.mean, 0.5);
    EXPECT_EQ (firstShown.far, 0);
    saveShotIfAsked (window, "view-first-composite");

    // A preset of the strip renders other settings into the same picture size: the view's
    // copy must follow.
    app->waitForBuiltInPresetInstall();
    auto presets = getProductFolder().getChildFile ("EffectPresets").getChildFile ("Fold").findChildFiles (juce::File::findFiles, false, "*.pre");
    ASSERT_FALSE (presets.isEmpty());
    presets.sort();
    app->presetChosen (presets.getLast());
    ASSERT_TRUE (rendered());
    const auto second = renderOffscreen (*app);
    ASSERT_NE (second, nullptr);
    const auto drawn = drawnByPeer (window, view);
    const DrawingError secondShown (drawn, *second, fit.rect), stale (drawn, *first, fit.rect);
    EXPECT_LT (secondShown.mean, 0.5);
    EXPECT_EQ (secondShown.far, 0);
    EXPECT_GT (stale.far, fit.rect.getWidth() * fit.rect.getHeight() / 10); // the two differ
}

// Edits on the message thread while preview renders start and stop on their worker: undo
// and redo, preset settings and the effect's visibility, in a seeded order with messages
// dispatched between them. Every composite the view is given must equal a render of one
// state made on a single thread: the state the document had when it was shown (the
// completion shows a composite only once no layer is left stale).
TEST_F (OpenPhotoEndToEnd, EditsDuringRendersLeaveEveryShownCompositeARenderOfOneState)
{
    auto* app = new RecordingVantroke();
    KitTestWindow window (1024, 700, app);

    const auto photo = folder.getFile().getChildFile ("photo.png");
    const auto png = makePng (160, 120, juce::Colour (190, 120, 60));
    ASSERT_TRUE (photo.replaceWithData (png.getData(), png.getSize()));
    app->openImage (photo, false);
    ASSERT_TRUE (pumpUntil ([app]
                            { return ! app->isRenderRunning(); },
                            120000));

    auto* layers = app->getLayerManager();
    auto* effect = layers->getEffectLayer();
    ASSERT_NE (effect, nullptr);
    ASSERT_NE (app->previewImage, nullptr);

    // Three presets of the effect's own settings, and undo steps to go back and forth over.
    juce::Random random (54);
    std::vector<SxPropertySet> presets (3);

    for (auto& preset : presets)
    {
        effect->randomize();
        effect->saveToPropertySet (preset, &nestedSettings);
    }

    for (int i = 0; i < 4; ++i)
    {
        effect->loadFromPropertySet (presets[(size_t) i % presets.size()], &nestedSettings);
        app->saveUndoState();
    }

    app->recording = true;
    int renderStarts = 0, editsDuringRenders = 0;

    for (int step = 0; step < 200; ++step)
    {
        // Every tenth edit finds the document idle and starts a render, which the next edit
        // reaches while it is under way (its completion is a message not dispatched yet).
        const bool fromIdle = step % 10 == 0;

        if (fromIdle)
        {
            ASSERT_TRUE (pumpUntil ([app]
                                    { return ! app->isRenderRunning(); },
                                    120000));
        }

        const bool wasRunning = app->getRunningRenderThread() != nullptr;

        switch (fromIdle ? 2 : random.nextInt (4))
        {
            case 0:
                app->undo();
                break;
            case 1:
                app->redo();
                break;
            case 2:
                // What applying a preset does to the effect, whether or not a render runs.
                effect->loadFromPropertySet (presets[(size_t) random.nextInt ((int) presets.size())], &nestedSettings);
                effect->markChanged (true);
                app->renderLayers (true, nullptr);
                break;
            default:
                // What the layers panel's visibility box does.
                effect->setVisible (! effect->isVisible());
                layers->invalidateLayersAbove (effect, false);
                layers->renderRegion (nullptr);
                break;
        }

        renderStarts += ! wasRunning && app->getRunningRenderThread() != nullptr ? 1 : 0;
        editsDuringRenders += wasRunning ? 1 : 0;

        // Otherwise the worker's completion arrives before the next edit or it does not.
        for (int pumps = fromIdle ? 0 : random.nextInt (3); --pumps >= 0;)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    ASSERT_TRUE (pumpUntil ([app]
                            { return ! app->isRenderRunning(); },
                            120000));
    app->recording = false;

    EXPECT_GE (renderStarts, 20);
    EXPECT_GE (editsDuringRenders, 20);
    ASSERT_GT (app->shown.size(), 5u);

    // The last picture shows the document as it is now.
    SxPropertySet now;
    effect->saveToPropertySet (now, &nestedSettings);
    const auto finalExpected = renderOffscreen (*app, &now);
    ASSERT_NE (finalExpected, nullptr);
    ASSERT_NE (app->document->getImage(), nullptr);
    EXPECT_TRUE (app->document->getImage()->isEqualTo (*finalExpected));

    int mismatches = 0;

    for (const auto& entry : app->shown)
    {
        const auto expected = renderOffscreen (*app, &entry.settings);
        ASSERT_NE (expected, nullptr);
        mismatches += entry.picture->isEqualTo (*expected) ? 0 : 1;
    }

    EXPECT_EQ (mismatches, 0) << "of " << app->shown.size() << " composites shown";
}
