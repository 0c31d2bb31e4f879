// The offset pad (knob, written angle and distance, degrees bubble), the brush-size
// sliders with their preview pop-over, and the category image button.

#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceArchiveWriter.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/controls/CategoryImageList.h"
#include "widgets/controls/SxBrushSizeSliders.h"
#include "widgets/controls/SxOffsetControl.h"
#include "widgets/popups/SxCallOutBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The component passed in is ignored, since the log is attached to one pad only.
struct ControlLog : SxControlChangedCallback
{
    void controlChanged (juce::Component*) override { ++calls; }
    int calls = 0;
};

constexpr float pi = 3.14159265358979f;

struct PadFixture : ::testing::Test
{
    PadFixture()
    {
        window.loadPhoto();
        pad = new SxOffsetControl ("shadowBlue");
        window.app->getEffectControlComponent()->addAndMakeVisible (pad);
        pad->setBounds (100, 20, 54, 54);
        // The pad reads and writes the fixture's two floats through these pointers. Tests check
        // them after a gesture, or set them and call update().
        pad->setAngleValuePointer (&angle);
        pad->setDistanceValuePointer (&distance);
        pad->changeCallback = &log;
        pumpMessages();
    }

    // Turns pad pixels into a window position, so the tests can think in pad coordinates, where
    // the centre of the 54 x 54 pad is (27, 27).
    juce::Point<float> at (float x, float y) { return window.positionOf (*pad, { 0, 0 }).translated (x, y); }

    // Equal points make a plain press and release with no drag event between them. Messages are
    // pumped at the end, so callers may check the result at once.
    void gesture (juce::Point<float> from, juce::Point<float> to)
    {
        window.waitPastDoubleClick();
        window.press (from);
        if (to != from)
            window.dragTo (to);
        window.release (to);
        pumpMessages();
    }

    KitTestWindow window { 900, 600 };
    SxOffsetControl* pad = nullptr;
    float angle = 0.0f, distance = 0.0f;
    ControlLog log;
};
} // namespace

TEST_F (PadFixture, KnobFollowsThePointerInsideAndStopsOnTheRim)
{
    // Knob 19 (38-pixel picture at half size), centre 27, radius (54 - 19) / 2 = 17.5.
    EXPECT_FLOAT_EQ (pad->getKnobSize(), 19.0f);
    EXPECT_FLOAT_EQ (pad->getRadius(), 17.5f);

    // Angle 0 points right, and distance is a fraction of the radius, not pixels: 10 / 17.5 is
    // about 0.571.
    gesture (at (37, 27), at (37, 27)); // 10 right of centre
    EXPECT_FLOAT_EQ (pad->getKnobCentre().x, 37.0f);
    EXPECT_NEAR (angle, 0.0f, 1e-6f);
    EXPECT_NEAR (distance, 10.0f / 17.5f, 1e-6f);
    EXPECT_EQ (log.calls, 1); // once per release, also without movement

    // 25 / 17.5 is about 1.43, which is held at 1. Since y grows downwards, straight up is -pi /
    // 2, and the knob stops at y = 27 - 17.5 = 9.5.
    gesture (at (27, 2), at (27, 2)); // 25 above: outside the circle
    EXPECT_NEAR (distance, 1.0f, 1e-6f);
    EXPECT_NEAR (angle, -pi / 2.0f, 1e-5f);
    EXPECT_NEAR (pad->getKnobCentre().y, 27.0f - 17.5f, 1e-4f);

    // The press lands inside, 3 right of the centre, and the drag ends 23 right of it, past the
    // 17.5 radius. The distance is held at 1 during a drag too.
    gesture (at (30, 27), at (50, 27)); // a drag beyond the rim
    EXPECT_NEAR (distance, 1.0f, 1e-6f);
    // Three gestures, three calls: the dragged one adds a single call, just like the two clicks.
    EXPECT_EQ (log.calls, 3);
}

TEST_F (PadFixture, AngleOnlyPressesLandOnTheRimAndTheBubbleReadsDegrees)
{
    pad->angleOnly = true;
    pad->popupDisplayEnabled = true;
    // The bubble is placed in this component, so it can reach beyond the small pad.
    pad->popupParent = window.app;

    struct Case
    {
        float x, y; // pressed here, then dragged twice as far along the same direction
        int degrees;
    };
    // The bubble counts clockwise from the top, while the model's angle counts from the right, so
    // a quarter turn is added: right is 0 + 90 = 90, down is 90 + 90 = 180. The last case is
    // up-left, -135 + 90 = -45, where the cut and the added 360 give 316.
    const Case cases[] = { { 27, 20, 0 }, { 33, 27, 90 }, { 27, 31, 180 }, { 22, 27, 270 }, { 20, 20, 316 } };

    for (const auto& c : cases)
    {
        window.waitPastDoubleClick();
        window.press (at (c.x, c.y));
        // Checked right after the press: the knob jumps to the rim although the pointer is only a
        // few pixels from the centre.
        EXPECT_NEAR (distance, 1.0f, 1e-5f);
        // For the press at (33, 27) this gives (39, 27), 12 from the centre and still inside the
        // circle. The direction is the same, so the degrees must not change and the distance must
        // stay 1.
        const auto further = at (27.0f + 2.0f * (c.x - 27.0f), 27.0f + 2.0f * (c.y - 27.0f));
        window.dragTo (further); // no messages pumped while the button is held
        ASSERT_NE (pad->getBubble(), nullptr);
        EXPECT_EQ (pad->getBubble()->getParentComponent(), window.app);
        EXPECT_EQ (pad->getBubble()->text, juce::String (c.degrees)) << c.x << ", " << c.y;
        EXPECT_NEAR (distance, 1.0f, 1e-5f);
        window.release (further);
        pumpMessages();
        EXPECT_EQ (pad->getBubble(), nullptr);
    }

    // The degrees rule worked by hand: up-left truncates toward zero, then adds 360.
    EXPECT_EQ (SxOffsetControl::angleToDegrees (-3.0f * pi / 4.0f), 316);
    // Pointing left is half a turn: 180 + 90 = 270, with nothing to add because the result is not
    // negative.
    EXPECT_EQ (SxOffsetControl::angleToDegrees (pi), 270);

    // Exactly at the centre there is no direction: the knob keeps its angle on the rim.
    const float before = angle;
    gesture (at (27, 27), at (27, 27));
    EXPECT_NEAR (angle, before, 1e-5f);
    EXPECT_NEAR (distance, 1.0f, 1e-5f);
}

TEST_F (PadFixture, UpdatePlacesTheKnobFromTheModelAndCopesWithBadValues)
{
    struct Case
    {
        float angle, distance;
        bool angleOnly;
        float x, y;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The knob lies at centre + radius x distance along the angle. Distance 2 gives 27 + 35 = 62,
    // as update() does not hold a model value to the rim the way a gesture does. With angleOnly
    // the stored distance is ignored, so 0 still gives 27 - 17.5 = 9.5. A NaN or infinite value
    // puts the knob in the centre.
    const Case cases[] = {
        { 0.0f, 0.0f, false, 27.0f, 27.0f },
        { 0.0f, 1.0f, false, 44.5f, 27.0f },
        { pi / 2.0f, 2.0f, false, 27.0f, 62.0f }, // beyond the rim
        { pi, 0.0f, true, 9.5f, 27.0f },
        { nan, 0.5f, false, 27.0f, 27.0f },
        { 0.0f, inf, false, 27.0f, 27.0f },
    };

    for (const auto& c : cases)
    {
        // Set for every case, because one case turns it on and the next needs it off again.
        pad->angleOnly = c.angleOnly;
        angle = c.angle;
        distance = c.distance;
        // The pad gets no notice when the floats behind its pointers change, so the knob moves
        // only once this is called.
        pad->update();
        EXPECT_NEAR (pad->getKnobCentre().x, c.x, 1e-4f) << c.angle << " " << c.distance;
        EXPECT_NEAR (pad->getKnobCentre().y, c.y, 1e-4f) << c.angle << " " << c.distance;
    }

    // A pad no larger than its knob has no circle: distance 0, never a division by zero.
    pad->angleOnly = false;
    // By the radius rule, (16 - 19) / 2 would be -1.5, so the gesture that follows has no usable
    // circle to measure against.
    pad->setBounds (100, 20, 16, 16);
    gesture (at (2, 2), at (2, 2));
    EXPECT_EQ (distance, 0.0f);
    // Distance alone would not show a NaN that ended up in the angle.
    EXPECT_TRUE (std::isfinite (angle));

    SxOffsetControl unbound ("unbound");
    // Changing the size calls resized(), so the layout also runs with neither pointer bound. The
    // test passes if both calls return.
    unbound.setSize (54, 54);
    unbound.update(); // no angle bound: skipped
}

//==============================================================================
TEST_F (PadFixture, BrushSliderDragOpensOnePopoverAndClosesASecondLater)
{
    auto* slider = new SxBrushSizeLabelSlider ("brushSize", nullptr, "Brush Size", false);
    window.app->getEffectControlComponent()->addAndMakeVisible (slider);
    // A JUCE relative rectangle given as left, top, right, bottom: the slider spans the column's
    // width and is 44 high.
    slider->setBounds ("0, 100, left + parent.width, top + 44");
    slider->slider->setRange (10.0, 200.0, 0.01);
    float size = 40.0f;
    slider->setValuePointer (&size);
    slider->update();
    pumpMessages();
    // The inner slider reaches the right and bottom edges of that area: 5 + 251 = 256 and 10 + 34
    // = 44.
    EXPECT_EQ (slider->slider->getBounds(), juce::Rectangle<int> (5, 10, 251, 34));

    // A click moves the thumb to the pointer (a change: a pop-over); once that has closed,
    // a click at the same place changes nothing and opens none.
    const int thumbX = (int) slider->slider->getPositionOfValue (40.0);
    const auto thumb = window.positionOf (*slider->slider, { thumbX, 17 });
    window.waitPastDoubleClick();
    window.click (thumb);
    // The result is not checked, since the wait ends at once when no pop-over is open. What
    // matters is that none is left before the second click.
    pumpUntil ([slider]
               { return slider->getPreviewCallOut() == nullptr; },
               2500);
    window.waitPastDoubleClick();
    window.click (thumb);
    pumpMessages();
    EXPECT_EQ (slider->getPreviewCallOut(), nullptr);

    const auto start = window.positionOf (*slider->slider, { thumbX, 17 });
    window.waitPastDoubleClick();
    // The press is on the thumb, where the clicks before have already settled the value, so the
    // pop-over checked below comes from the drag.
    window.press (start);
    window.dragTo (start.translated (10.0f, 0.0f));
    auto* callOut = slider->getPreviewCallOut();
    ASSERT_NE (callOut, nullptr);
    const int firstSize = slider->getPreviewBox()->brushSize;
    // The preview takes the model's value cut to a whole number.
    EXPECT_EQ (firstSize, (int) size); // the model follows the drag
    window.dragTo (start.translated (30.0f, 0.0f));
    // The same pointer after more movement: an open pop-over is updated, not replaced, and only
    // its preview's size changes.
    EXPECT_EQ (slider->getPreviewCallOut(), callOut);
    EXPECT_GT (slider->getPreviewBox()->brushSize, firstSize);
    window.release (start.translated (30.0f, 0.0f));

    // The pop-over must outlast the release by most of a second. The 1500 ms allowed afterwards
    // then cover the rest of its time with room to spare.
    pumpMessages (800);
    EXPECT_NE (slider->getPreviewCallOut(), nullptr);
    EXPECT_TRUE (pumpUntil ([slider]
                            { return slider->getPreviewCallOut() == nullptr; },
                            1500));
    EXPECT_EQ (slider->getPreviewBox(), nullptr);
}

TEST_F (PadFixture, BrushPreviewsDrawTheDiscAndFreeEverythingWithTheSlider)
{
    // 40 x 0.9 - 2 = 34 pixels across in the 150 x 150 black square.
    SxBrushPreviewBox box (40);
    // Nothing added the box to a parent here, so its constructor must have put it into the app.
    EXPECT_EQ (box.getParentComponent(), window.app);
    juce::Image shot (juce::Image::ARGB, 150, 150, true);
    {
        juce::Graphics g (shot);
        // The box is drawn by hand onto black, so any pixel the disc does not cover has a known
        // colour.
        g.fillAll (juce::Colours::black);
        box.setSize (150, 150);
        box.paintEntireComponent (g, false);
    }
    // Read only after the block has closed, because the Graphics object must be gone before the
    // image is sure to hold the finished drawing.
    EXPECT_EQ (shot.getPixelAt (75, 75), juce::Colours::white);
    EXPECT_EQ (shot.getPixelAt (75 - 15, 75), juce::Colours::white);
    EXPECT_EQ (shot.getPixelAt (75 - 18, 75), juce::Colours::black);
    EXPECT_EQ (shot.getPixelAt (75, 75 + 18), juce::Colours::black);

    // The strokes preview at zoom 1 and size 40 clips the texture to the same disc.
    window.app->document->setZoomAndOffset (1.0f, 0.0f, 0.0f);
    SxBrushStrokesPreviewBox strokes (40, 10);
    strokes.setSize (150, 150);
    const auto textured = strokes.createComponentSnapshot (strokes.getLocalBounds());
    // 18 from the centre is just outside the radius of 17, so texture here would mean that the
    // clipping failed.
    EXPECT_EQ (textured.getPixelAt (75 - 18, 75), juce::Colours::black);
    EXPECT_EQ (textured.getPixelAt (5, 5), juce::Colours::black);

    // A texture provider that gives nothing leaves the white disc; one that fills wins.
    struct Provider : SxBrushTextureProvider
    {
        // The return value tells the box whether the image was filled; on false it falls back to
        // the plain disc.
        bool renderPreview (juce::Image& image, int w, int h, bool, bool) override
        {
            if (! fills)
                return false;
            image = juce::Image (juce::Image::ARGB, w, h, true);
            image.clear (image.getBounds(), juce::Colours::green);
            return true;
        }
        bool fills = false;
    } provider;
    SxBrushTexturePreviewBox textureBox (40);
    // The box keeps a pointer, so the provider must outlive it. It does, being declared first and
    // therefore destroyed last.
    textureBox.textureProvider = &provider;
    textureBox.setSize (150, 150);
    EXPECT_EQ (textureBox.createComponentSnapshot (textureBox.getLocalBounds()).getPixelAt (75, 75), juce::Colours::white);
    // The same box is drawn again without being told of the change, so the provider has to be
    // asked at each painting and an earlier refusal must not be remembered.
    provider.fills = true;
    EXPECT_EQ (textureBox.createComponentSnapshot (textureBox.getLocalBounds()).getPixelAt (75, 75), juce::Colours::green);

    auto* slider = new SxBrushImageSizeSlider ("textureScale");
    window.app->getEffectControlComponent()->addAndMakeVisible (slider);
    slider->setBounds (0, 200, 250, 20);
    // This slider's own value is the image size, so the brush size that the preview also needs has
    // to be handed in separately.
    slider->setBrushSize (30);
    slider->slider->setRange (1.0, 10.0, 1.0);
    slider->slider->setValue (4.0, juce::sendNotificationSync);
    // getPreviewBox returns a more general type; the cast proves that this slider opens the
    // strokes preview.
    auto* preview = dynamic_cast<SxBrushStrokesPreviewBox*> (slider->getPreviewBox());
    ASSERT_NE (preview, nullptr);
    EXPECT_EQ (preview->imageSize, 4);
    EXPECT_EQ (preview->brushSize, 30);

    // Taken while the pop-over is open. The slider itself is not a direct child of the app, so the
    // difference of one is the pop-over.
    const int appChildren = window.app->getNumChildComponents();
    delete slider; // the open pop-over, its backdrop and preview go with it
    EXPECT_EQ (window.app->getNumChildComponents(), appChildren - 1);
}

//==============================================================================
TEST_F (PadFixture, CategoryButtonBuildsOnceItHasItems)
{
    auto* button = new CategoryImageListButton();
    window.app->getEffectControlComponent()->addAndMakeVisible (button);
    button->setBounds (10, 300, 110, 110);

    // An empty list must build nothing at all, not even the frames, so that a later call with
    // items can still build the button.
    button->setCategoryItems ({});
    EXPECT_EQ (button->getNumChildComponents(), 0);
    EXPECT_EQ (button->imageButton, nullptr);

    // Points the archive at a file that does not exist, so the picture lookup fails in a
    // predictable way whatever was set before.
    setResourceArchiveFile (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("no-such-archive.bin"));
    const CategoryItems items { { "Folds", "FoldTextures" } };
    button->buildButton (items);
    // The second call must add no children; the counts below would double if it did.
    button->buildButton (items);

    int imageButtons = 0, frames = 0, placeholders = 0;
    for (auto* child : button->getChildren())
    {
        // The order of the checks matters: a child with the placeholder name is counted as such
        // before the cast is tried, so it can never be counted as a frame too.
        if (dynamic_cast<SxImageButton*> (child) != nullptr)
            ++imageButtons;
        else if (child->getName() == "TempImageComp")
            ++placeholders;
        else if (dynamic_cast<juce::ImageComponent*> (child) != nullptr)
            ++frames;
    }
    EXPECT_EQ (imageButtons, 1);
    EXPECT_EQ (frames, 2);
    EXPECT_EQ (placeholders, 2);
    ASSERT_NE (button->imageButton, nullptr);
    EXPECT_EQ (button->imageButton->getName(), "ImageButtonClosed");
    // Inset by 2 on each side: 110 - 2 x 2 = 106.
    EXPECT_EQ (button->imageButton->getBounds(), juce::Rectangle<int> (2, 2, 106, 106));
    EXPECT_FALSE (button->imageButton->getNormalImage().isValid()); // no archive, no picture

    // With an archive: the folder's first picture, kept in the image cache under its name.
    juce::Image swatch (juce::Image::ARGB, 8, 6, true);
    swatch.clear (swatch.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (swatch, png));
    SxResourceArchiveWriter writer;
    // The folder name matches the one in items. The cache key checked at the end is this path
    // without its directory and extension.
    writer.addEntry ("FoldTextures", "Textures\\FoldCategory_01.png", png.getMemoryBlock());
    const juce::TemporaryFile archive (".bin");
    ASSERT_TRUE (writer.writeToFile (archive.getFile()).wasOk());
    // Set only after the archive has been written, and before the new button is built, as building
    // is when the picture is looked up.
    setResourceArchiveFile (archive.getFile());

    // A new button is needed, because the first has already been built without a picture and does
    // not build again.
    auto* withImage = new CategoryImageListButton();
    window.app->getEffectControlComponent()->addAndMakeVisible (withImage);
    withImage->setBounds (130, 300, 110, 110);
    withImage->setCategoryItems (items);
    ASSERT_NE (withImage->imageButton, nullptr);
    const auto shown = withImage->imageButton->getNormalImage();
    ASSERT_TRUE (shown.isValid());
    // The width is that of the swatch, not of the 106-pixel button: the stored picture is not
    // scaled.
    EXPECT_EQ (shown.getWidth(), 8);
    EXPECT_EQ (shown.getPixelAt (3, 3), juce::Colours::orange);
    EXPECT_TRUE (juce::ImageCache::getFromKey ("FoldCategory_01").isValid());
    // The archive setting is a global one, and the temporary file is deleted when this test ends,
    // so later tests must not be left pointing at it.
    setResourceArchiveFile ({});
}
