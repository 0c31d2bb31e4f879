// The source wizard over the application's picture view: a 1100 x 733 blue picture shown at
// zoom 0.5 with its origin at view (20, 20).

#include "effects/wizard/SelectSourceWizard.h"
#include "core/image/SxImageRgbaBytes.h"
#include "tests/effects/DocumentTestWindow.h"
#include "tests/widgets/FileChooserTestSupport.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/panelchrome/SxSlideInComponent.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Drives the source wizard in a real test window and checks the placement it reports, the pixels
// the view then shows and what stays attached once it closes. The fixture opens a window with a
// blue picture, shows a wizard in it and waits for the panel to settle before a test body runs.
// Tests then feed in an image, send mouse and key input in picture coordinates and compare sampled
// view colours with plain blue or with red blended over it. The wizard reports to an owner that
// merely counts, and it has to go before the window it is shown in.
constexpr float zoom = 0.5f, offset = 20.0f;
// The arguments run alpha, red, green, blue, so this is opaque blue, the same colour as
// pictureBlue below.
const auto blue = packedPixel (255, 0, 0, 255);
const juce::Colour pictureBlue (0, 0, 255);
// Red is 0.75 x 255 = 191 and blue is 0.25 x 255 = 64, both rounded.
const juce::Colour redOverBlue (191, 0, 64); // opaque red at 0.75 over the blue picture

// Counts the notifications, so a test can tell a newly chosen image from a cancelled or absent
// choice.
struct Owner : SelectSourceDelegate
{
    void sourceImageChanged (SelectSourceWizard*) override { ++imagesChosen; }
    int imagesChosen = 0;
};

// Allows two steps per channel, because blending and drawing at half size may round differently
// from the constants above.
void expectNear (juce::Colour actual, juce::Colour expected)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), 2) << actual.toDisplayString (true).toStdString();
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 2);
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 2);
}

class SourceWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<DocumentTestWindow> (1100, 733, blue, zoom, offset, offset);
        showWizard();
    }

    // The slide-in can outlive the wizard while it animates out, so it is watched through a safe
    // pointer taken before the reset. The message loop then runs until it has gone, and only after
    // that is the window destroyed. A test may already have reset the wizard, hence the null
    // check.
    void TearDown() override
    {
        const juce::Component::SafePointer<SxSlideInComponent> slideIn (wizard != nullptr ? wizard->getSlideIn() : nullptr);
        wizard.reset();
        EXPECT_TRUE (pumpUntil ([&slideIn]
                                { return slideIn == nullptr; })); // a slide-in still open slides out and goes
        window.reset();
    }

    /** Shows a new wizard and waits until its panel has slid in and is anchored to the
        effect panel's right edge again, however slowly the motion runs. */
    void showWizard()
    {
        wizard = std::make_unique<SelectSourceWizard> (&owner);
        wizard->showIn (&window->view(), nullptr);
        ASSERT_TRUE (pumpUntil ([this]
                                {
                                    const auto* slideIn = wizard->getSlideIn();
                                    return slideIn != nullptr && ! slideIn->animator.isAnimating()
                                           && slideIn->lastBoundsExpression.startsWith ("parent.width - "); }));
    }

    /** Chooses an opaque red image of that size through the thumbnail row, as the chooser does. */
    void chooseRedImage (int width, int height)
    {
        // The image is created without clearing its memory, so the fill on the next line is what
        // defines every pixel.
        juce::Image red (juce::Image::ARGB, width, height, false);
        red.clear (red.getBounds(), juce::Colours::red);
        const auto file = temporary.getFile().getChildFile ("chosen.png");
        file.getParentDirectory().createDirectory();
        // A JUCE output stream appends to an existing file, so a second choice in the same test
        // must remove the first PNG.
        file.deleteFile();
        {
            // The inner scope closes the stream, which flushes the PNG to disk before the
            // component reads it back.
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (red, out));
        }
        wizard->getCustomImageComponent()->loadChosenFile (file, true);
    }

    /** The view pixel over a picture point. */
    juce::Colour pictureColourAt (float x, float y)
    {
        // Picture (550, 366) lands on view pixel (20 + 275, 20 + 183) = (295, 203). Each call
        // takes a fresh snapshot, so it sees the current drawing.
        return window->snapshot().getPixelAt ((int) std::floor (offset + zoom * x), (int) std::floor (offset + zoom * y));
    }

    juce::Point<float> image (float x, float y) { return window->at (x, y); }

    const juce::TemporaryFile temporary;
    std::unique_ptr<DocumentTestWindow> window;
    Owner owner;
    // Declared after the window and the owner, so it would also be destroyed before them, as it
    // holds the owner's address.
    std::unique_ptr<SelectSourceWizard> wizard;
};
} // namespace

//==============================================================================
TEST (SourceWizardFit, AChosenImageIsFittedCentredIntoThePictureInWholePixels)
{
    // Image size, picture size, then the expected centre and size. An odd remainder is rounded
    // down to keep whole pixels: 733 - 550 leaves 183 rows, so 91 lie above and the centre is 91 +
    // 275 = 366. Where the image keeps its own size, the centre is half that size, which puts its
    // top-left corner at the picture's origin.
    const struct
    {
        int iw, ih, pw, ph;
        float cx, cy, w, h;
    } cases[] = {
        { 2000, 1000, 1100, 733, 550.0f, 366.0f, 1100.0f, 550.0f }, // 1999 x 1099 / 999 = 549 rows, 91 above
        { 1000, 2000, 1100, 733, 550.0f, 366.5f, 366.0f, 733.0f }, // 999 x 732 / 1999 = 365 columns, 367 left
        { 100, 50, 1100, 733, 550.0f, 366.0f, 1100.0f, 544.0f }, // enlarged: 49 x 1099 / 99 = 543 rows, 94 above
        { 1, 500, 1100, 733, 0.5f, 250.0f, 1.0f, 500.0f }, // one pixel wide: its own size
        { 300, 200, 0, 0, 150.0f, 100.0f, 300.0f, 200.0f }, // no picture: its own size
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.iw) + " x " + juce::String (c.ih));
        const auto p = SelectSourceWizard::fitPlacement (c.iw, c.ih, c.pw, c.ph);
        expectPlacement (p, c.cx, c.cy, c.w, c.h, 0.0);
        EXPECT_TRUE (p.isSelected);
    }
}

TEST_F (SourceWizardTest, ShowingSlidesThePanelInAndMakesItsToolCurrentWithNothingDrawnYet)
{
    EXPECT_EQ (window->app->getCurrentTool(), wizard->getPlacementTool());
    EXPECT_TRUE (wizard->getPlacementTool()->cycleSelect);
    EXPECT_EQ (window->view().paintCallback, wizard.get());
    ASSERT_NE (wizard->getSlideIn(), nullptr);
    EXPECT_TRUE (window->app->getEffectControlComponent()->isParentOf (wizard.get()));
    EXPECT_EQ (wizard->getSlideIn()->getName(), "maskSlideinComponent");

    auto* label = dynamic_cast<juce::Label*> (findComponentNamed (*wizard, "imageLabel"));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Load Custom Image");
    EXPECT_TRUE (label->isShowing());
    EXPECT_TRUE (wizard->getCustomImageComponent()->isShowing());
    EXPECT_EQ (wizard->getCustomImageComponent()->getName(), "customImageComponent");

    expectNear (pictureColourAt (550.0f, 366.0f), pictureBlue);
    EXPECT_EQ (wizard->getCustomImageComponent()->imageButton->getBounds(), juce::Rectangle<int> (0, 0, 50, 49));
    EXPECT_EQ (window->app->getEffectControlComponent()->getLocalArea (label, label->getLocalBounds()).getRight(), 190);
}

TEST_F (SourceWizardTest, AChosenImageIsPlacedDrawnAtThreeQuartersAndMovedResizedTurnedAndNudged)
{
    chooseRedImage (2000, 1000);
    EXPECT_EQ (owner.imagesChosen, 1);
    expectPlacement (wizard->getPlacement(), 550.0f, 366.0f, 1100.0f, 550.0f, 0.0);
    ASSERT_NE (wizard->getSourceImage(), nullptr);
    EXPECT_EQ (wizard->getSourceImage()->width, 2000);

    expectNear (pictureColourAt (275.0f, 200.0f), redOverBlue); // inside: rows 91 to 640
    expectNear (pictureColourAt (275.0f, 40.0f), pictureBlue); // above it

    // The drag totals (40, 20), which moves the centre from (550, 366) to (590, 386) and leaves
    // the size alone.
    window->gesture (image (550.0f, 366.0f), { image (570.0f, 376.0f), image (590.0f, 386.0f) });
    expectPlacement (wizard->getPlacement(), 590.0f, 386.0f, 1100.0f, 550.0f, 0.0);

    // The right edge from 1140 to 1080; the left edge stays at 40.
    window->gesture (image (1140.0f, 386.0f), { image (1110.0f, 386.0f), image (1080.0f, 386.0f) });
    // From 40 to 1080 is 1040 wide with its centre at 560; the height does not follow, so an edge
    // drag stretches one axis only.
    expectPlacement (wizard->getPlacement(), 560.0f, 386.0f, 1040.0f, 550.0f, 0.0);

    // Shift and the bottom-right corner turn it a quarter without scaling.
    window->gesture (image (1080.0f, 661.0f), { image (860.0f, 836.0f), image (285.0f, 906.0f) }, juce::ModifierKeys (juce::ModifierKeys::shiftModifier));
    // The corner's offset from the centre goes from (520, 275) to (-275, 520): the same length, a
    // quarter turn clockwise on screen, which the placement records as a negative angle. Width and
    // height stay those of the unturned image.
    expectPlacement (wizard->getPlacement(), 560.0f, 386.0f, 1040.0f, 550.0f, -juce::MathConstants<double>::halfPi);
    expectNear (pictureColourAt (100.0f, 386.0f), pictureBlue); // left of the turned image (x 285 to 835)
    // Before the turn the top edge was at 386 - 275 = 111; now it is at 386 - 520, above the
    // picture.
    expectNear (pictureColourAt (560.0f, 50.0f), redOverBlue); // now covered

    for (int i = 0; i < 3; ++i)
        window->typeKey (juce::KeyPress (juce::KeyPress::rightKey));

    // Each key press moves the centre one picture pixel along the picture's x axis, whatever the
    // zoom and the image's angle.
    EXPECT_NEAR (wizard->getPlacement().center.x, 563.0f, 0.001f);

    window->typeKey (juce::KeyPress (juce::KeyPress::deleteKey)); // the wizard keeps its image
    EXPECT_NE (wizard->getSourceImage(), nullptr);

    const auto shot = window->app->createComponentSnapshot (window->app->getLocalBounds(), true, 1.0f);
    juce::FileOutputStream out (juce::File (VANTROKE_BINARY_DIR).getChildFile ("source-wizard.png"));
    // The stream opens at the end of an existing file, so an earlier run's picture has to be cut
    // away before writing.
    out.setPosition (0);
    out.truncate();
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
}

TEST_F (SourceWizardTest, ASemiTransparentImageKeepsItsStraightPixelsAfterItWasShown)
{
    SxImageRgbaBytes chosen (40, 20);
    // Half transparent on purpose: premultiplied, these channels would become about 100, 50 and
    // 25, so a conversion done in place while drawing would show in the comparison below.
    chosen.fill (packedPixel (128, 200, 100, 50));
    wizard->customImageChosen (&chosen, {});
    window->snapshot(); // drawn once

    const auto* kept = wizard->getSourceImage();
    ASSERT_NE (kept, nullptr);
    // The wizard must hold a copy of its own, as the image passed in is a local of the caller.
    ASSERT_NE (kept, &chosen);
    EXPECT_TRUE (kept->isEqualTo (chosen));
}

TEST_F (SourceWizardTest, CancellingTheChooserKeepsTheImageAlreadyPlaced)
{
    chooseRedImage (300, 200);
    // This switch is static and shared by all tests, so it is set back once the chooser has been
    // dismissed.
    SxCustomImageComponent::useNativeFileChooser = false;

    const FileChooserDismisser chooser;
    auto& thumbnail = *wizard->getCustomImageComponent()->imageButton;
    window->clickWithPointer (window->positionOf (thumbnail, thumbnail.getLocalBounds().getCentre()));
    EXPECT_TRUE (pumpUntil ([&chooser] { return chooser.isDone(); }));
    SxCustomImageComponent::useNativeFileChooser = true;

    EXPECT_NE (wizard->getSourceImage(), nullptr);
    EXPECT_EQ (owner.imagesChosen, 1);
    // At its own size, centred, the image would span x 400 to 700 and miss this point; enlarged to
    // the picture's 1100 columns it covers it.
    expectNear (pictureColourAt (200.0f, 366.0f), redOverBlue);
}

TEST_F (SourceWizardTest, ApplyWithoutAnImageClosesThePanelAndLeavesNoCurrentTool)
{
    auto* slideIn = wizard->getSlideIn();
    ASSERT_NE (slideIn, nullptr);
    auto& apply = *slideIn->closeButton;
    window->clickWithPointer (window->positionOf (apply, apply.getLocalBounds().getCentre()));
    // The panel goes only after its animation, so the message loop has to run before the state is
    // checked.
    ASSERT_TRUE (pumpUntil ([this]
                            { return wizard->getSlideIn() == nullptr; }));

    EXPECT_EQ (window->app->getCurrentTool(), nullptr);
    EXPECT_EQ (window->view().paintCallback, nullptr);
    EXPECT_EQ (wizard->getParentComponent(), nullptr); // the owner still has it
    EXPECT_EQ (owner.imagesChosen, 0);
}

TEST_F (SourceWizardTest, EscapeAndDeletionEndTheWizardBeforeAnythingGoes)
{
    chooseRedImage (2000, 1000);
    pressKeyInto (*window, *wizard, juce::KeyPress (juce::KeyPress::escapeKey));

    // These three are checked without running the message loop: the wizard must let go at once,
    // while the slide-in may take its time.
    EXPECT_EQ (wizard->getParentComponent(), nullptr);
    EXPECT_EQ (window->app->getCurrentTool(), nullptr);
    EXPECT_EQ (window->view().paintCallback, nullptr);
    EXPECT_TRUE (pumpUntil ([this]
                            { return wizard->getSlideIn() == nullptr; }));
    expectNear (pictureColourAt (275.0f, 200.0f), pictureBlue);

    // Shown again and deleted while open: the view and the tool slot let go of it.
    showWizard();
    // With an image placed there is something drawn, so the final colour check can show that it
    // disappeared.
    chooseRedImage (2000, 1000);
    juce::Component::SafePointer<SxSlideInComponent> slideIn (wizard->getSlideIn());
    wizard.reset();

    // Checked straight after the deletion, since a tool or callback still registered here would
    // point to a destroyed object at the next paint or mouse event.
    EXPECT_EQ (window->app->getCurrentTool(), nullptr);
    EXPECT_EQ (window->view().paintCallback, nullptr);
    EXPECT_TRUE (pumpUntil ([&slideIn]
                            { return slideIn == nullptr; }));
    expectNear (pictureColourAt (275.0f, 200.0f), pictureBlue);
}
