// The drawing dialog over the real application component: its 800 x 396 box and buttons,
// Apply, Cancel, Clear and a click outside, with mouse events through the window's peer.

#include "core/image/SxImageAlphaByte.h"
#include "extras/drawing/SxDrawCanvasDialogComponent.h"
#include "filters/brush/SxBrush.h"
#include "tests/extras/DrawingTestSupport.h"
#include "tests/extras/ExtrasTestSupport.h"
#include "widgets/buttons/SxButtons.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
/** A grey ramp, so a restored copy is checked byte by byte. */
std::unique_ptr<SxImageAlphaByte> rampPaper (int width, int height)
{
    auto image = std::make_unique<SxImageAlphaByte> (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->setPixel ((uint8_t) (160 + (x + y) % 96), x, y);

    return image;
}

juce::Component* findChild (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
        if (child->getName() == name)
            return child;

    return nullptr;
}

// The target must outlive the box: tests make it before the window.
// 1100 x 700: the effect panel starts at 844, so the box's left edge is 844 / 2 - 400 = 22.
struct DialogWindow : KitTestWindow
{
    DialogWindow() : KitTestWindow (1100, 700)
    {
        ensurePresetStrip (*app);
        loadPhoto();
        pumpMessages();
    }

    ~DialogWindow() override { dialog.reset(); }

    juce::Point<float> canvasPoint (float x, float y) { return positionOf (*dialog->canvas, { 0, 0 }) + juce::Point<float> (x, y); }

    void draw (juce::Point<float> from, juce::Point<float> to)
    {
        press (canvasPoint (from.x, from.y));
        dragTo (canvasPoint ((from.x + to.x) / 2, (from.y + to.y) / 2));
        dragTo (canvasPoint (to.x, to.y));
        release (canvasPoint (to.x, to.y));
    }

    void clickButton (juce::Component* button) { clickWithPointer (positionOf (*button, { 36, 13 })); }

    StrokeRecorder owner;
    std::unique_ptr<SxDrawCanvasDialogComponent> dialog = std::make_unique<SxDrawCanvasDialogComponent> ("drawDialog", &owner);
};

SxStrokeList oneStroke (float x, float y)
{
    SxStrokePoint p;
    p.x = x;
    p.y = y;
    return { { p } };
}
} // namespace

TEST (DrawingDialog, BoxCanvasAndButtonsSitWhereTheyBelong)
{
    auto paper = rampPaper (700, 250);
    DialogWindow w;
    w.dialog->show ({}, paper.get(), "Sign here");
    pumpMessages();

    auto* box = findChild (*w.app, "sxDrawCanvasDialogComponent");
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box, w.dialog->overlay);
    // Centred halfway to the effect panel's left edge and halfway to the strip's top.
    const int effectLeft = w.app->getEffectControlComponent()->getX();
    auto* strip = findChild (*w.app, "presetControlComponent");
    ASSERT_NE (strip, nullptr);
    const int stripTop = strip->getY();
    EXPECT_EQ (effectLeft, 844);
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (effectLeft / 2 - 400, stripTop / 2 - 198, 800, 396));
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), box);

    ASSERT_NE (w.dialog->canvas, nullptr);
    EXPECT_EQ (w.dialog->canvas->getName(), "signatureDrawnComponent");
    EXPECT_EQ (w.dialog->canvas->getBounds(), juce::Rectangle<int> (50, 70, 700, 250));
    EXPECT_EQ (w.dialog->canvas->target, paper.get());

    EXPECT_EQ (w.dialog->clearButton->getBounds(), juce::Rectangle<int> (258, 330, 72, 26));
    EXPECT_EQ (w.dialog->cancelButton->getBounds(), juce::Rectangle<int> (458, 330, 72, 26));
    EXPECT_EQ (w.dialog->applyButton->getBounds(), juce::Rectangle<int> (550, 330, 72, 26));
    EXPECT_EQ (w.dialog->applyButton->getTooltip(), "Updates the text on-document.");
    EXPECT_TRUE (w.dialog->applyButton->useActiveImages);
    EXPECT_FALSE (w.dialog->cancelButton->useActiveImages);

    auto* label = dynamic_cast<juce::Label*> (findChild (*w.dialog->canvas->getParentComponent(), "editorLabel"));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Sign here");
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (350, 30, 100, 25));
}

// Cancel gives the target back every byte it had when the box opened and tells nobody.
TEST (DrawingDialog, CancelRestoresEveryByte)
{
    auto paper = rampPaper (1000, 400);
    const auto before = paper->clone();
    DialogWindow w;
    w.dialog->show ({}, paper.get(), "Sign");
    pumpMessages();

    w.draw ({ 100, 100 }, { 300, 150 });
    ASSERT_NE (std::memcmp (paper->pixels, before->pixels, 1000 * 400), 0);

    w.clickButton (w.dialog->cancelButton);

    EXPECT_FALSE (w.dialog->isShowing());
    EXPECT_EQ (w.dialog->canvas, nullptr);
    EXPECT_EQ (w.dialog->applyButton, nullptr);
    EXPECT_EQ (findChild (*w.app, "sxDrawCanvasDialogComponent"), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (std::memcmp (paper->pixels, before->pixels, 1000 * 400), 0);
    EXPECT_EQ (w.owner.reports, 0);
}

TEST (DrawingDialog, ClickOutsideRestoresAndTellsNobody)
{
    auto paper = rampPaper (700, 250);
    const auto before = paper->clone();
    DialogWindow w;
    w.dialog->show ({}, paper.get(), "Sign");
    pumpMessages();
    w.draw ({ 100, 100 }, { 200, 100 });

    w.clickWithPointer ({ 1000.0f, 650.0f });

    EXPECT_FALSE (w.dialog->isShowing());
    EXPECT_EQ (std::memcmp (paper->pixels, before->pixels, 700 * 250), 0);
    EXPECT_EQ (w.owner.reports, 0);
}

// Apply hands over the strokes given to show and the new one; the dabs stay in the target.
TEST (DrawingDialog, ApplyReportsTheGivenStrokesAndTheNewOne)
{
    auto paper = rampPaper (700, 250);
    const auto before = paper->clone();
    DialogWindow w;
    w.dialog->show (oneStroke (10, 20), paper.get(), "Sign");
    pumpMessages();
    w.draw ({ 100, 100 }, { 200, 100 });

    w.clickButton (w.dialog->applyButton);

    ASSERT_EQ (w.owner.reports, 1);
    EXPECT_EQ (w.owner.lastReporter, w.dialog.get());
    ASSERT_EQ (w.owner.last.size(), 2u);
    EXPECT_EQ (w.owner.last[0], oneStroke (10, 20)[0]);
    EXPECT_EQ (w.owner.last[1].front().x, 100.0f);
    EXPECT_NEAR (w.owner.last[1].back().x, 100.0f + 46.0f * 15.0f / 7.0f, 1.0e-3f); // 46 steps of 15 / 7
    EXPECT_FALSE (w.dialog->isShowing());
    EXPECT_LT (paper->getPixel (150, 100), before->getPixel (150, 100));
}

TEST (DrawingDialog, ClearWhitensTheTargetAndKeepsTheBoxOpen)
{
    auto paper = rampPaper (700, 250);
    DialogWindow w;
    w.dialog->show (oneStroke (10, 20), paper.get(), "Sign");
    pumpMessages();

    w.clickButton (w.dialog->clearButton);

    EXPECT_TRUE (w.dialog->isShowing());
    EXPECT_TRUE (w.dialog->canvas->strokes.empty());
    EXPECT_EQ (paper->getBoundsAbove (254), (SxBounds { 0, 0, 699, 249 }));
    EXPECT_EQ (paper->getPixel (0, 0), 255);
    EXPECT_EQ (paper->getPixel (699, 249), 255);
    EXPECT_EQ (w.owner.reports, 0);
}

// After the box has closed a brush size waits for the next show.
TEST (DrawingDialog, BrushSizeOutlivesTheBox)
{
    auto paper = rampPaper (700, 250);
    DialogWindow w;
    w.dialog->setBrushSize (40.9f);
    w.dialog->show ({}, paper.get(), "Sign");
    EXPECT_EQ (w.dialog->canvas->brush->diameter, 40.0f);

    w.dialog->setBrushSize (NAN);
    EXPECT_EQ (w.dialog->canvas->brush->diameter, 40.0f);
    w.clickButton (w.dialog->cancelButton);

    w.dialog->setBrushSize (9.0f); // nothing to forward to
    w.dialog->show ({}, paper.get(), "Sign");
    EXPECT_EQ (w.dialog->canvas->brush->diameter, 9.0f);
}

// The dialog going away while its box is open closes the box as Cancel does.
TEST (DrawingDialog, DeletingTheOpenDialogClosesTheBox)
{
    auto paper = rampPaper (700, 250);
    const auto before = paper->clone();
    DialogWindow w;
    w.dialog->show ({}, paper.get(), "Sign");
    pumpMessages();
    w.draw ({ 100, 100 }, { 200, 200 });

    w.dialog.reset();

    EXPECT_EQ (findChild (*w.app, "sxDrawCanvasDialogComponent"), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (std::memcmp (paper->pixels, before->pixels, 700 * 250), 0);
}

// What the box shows: the target stretched over the canvas (a 1400 x 500 target at half),
// the dab dark; the picture lands in the build folder.
TEST (DrawingDialog, SnapshotShowsTheTargetAndTheDab)
{
    auto paper = std::make_unique<SxImageAlphaByte> (1400, 500);
    std::memset (paper->pixels, 255, 1400 * 500);
    DialogWindow w;
    w.dialog->show ({}, paper.get(), "Draw a signature");
    w.dialog->setBrushSize (30.0f);
    pumpMessages();
    w.draw ({ 200, 120 }, { 500, 130 });
    pumpMessages();

    auto* box = w.dialog->overlay;
    const auto shot = box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f);
    const auto canvasOrigin = box->getLocalPoint (w.dialog->canvas, juce::Point<int> (0, 0));
    EXPECT_EQ (shot.getPixelAt (canvasOrigin.x + 5, canvasOrigin.y + 5), juce::Colours::white);
    EXPECT_LT (shot.getPixelAt (canvasOrigin.x + 350, canvasOrigin.y + 125).getBrightness(), 0.3f);

    juce::PNGImageFormat png;
    juce::FileOutputStream out (juce::File (VANTROKE_BINARY_DIR).getChildFile ("extras-drawing-showcase.png"));
    out.setPosition (0);
    out.truncate();
    png.writeImageToStream (shot, out);
}
