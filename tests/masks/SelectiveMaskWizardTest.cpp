// The selective-mask wizard in the application window over a 300 x 200 grey picture shown
// at real size with its origin at view (10, 10), driven by real mouse and key events
// through the window's peer; renders run under the application's busy overlay.

#include "masks/selective/SelectiveMaskWizard.h"
#include "masks/selective/SelectiveMaskWizardUI.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "tests/effects/DocumentTestWindow.h"
#include "tests/masks/MaskToolTestSupport.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/controls/SxBrushSizeSliders.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/painted/SxLabel.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
const auto grey = packedPixel (255, 128, 128, 128);
const juce::String tipsKey = "SxInfoWizardControllerShouldOpen_SelectiveMaskTips";

struct Owner : SelectiveMaskWizardCallback
{
    void maskAccepted (SelectMaskData* mask) override
    {
        ++accepted;
        lastMask = *mask;
    }

    void settingsAccepted (SelectiveMaskSettings* s) override
    {
        ++settingsCalls;
        lastSettings = *s;
    }

    void maskCancelled() override { ++cancelled; }

    int accepted = 0, settingsCalls = 0, cancelled = 0;
    SelectMaskData lastMask;
    SelectiveMaskSettings lastSettings;
};

/** A warm evening photograph in place of the flat grey: sky over a darker field, with a
    lighter disc for a sun. */
void paintPhoto (SxImageRgbaBytes& photo)
{
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x)
        {
            const float t = (float) y / (float) photo.height;
            const bool sun = (x - 230) * (x - 230) + (y - 50) * (y - 50) < 400;
            const int r = sun ? 250 : (y < 110 ? (int) (190 - 60 * t) : (int) (120 - 40 * t));
            const int g = sun ? 220 : (y < 110 ? (int) (150 - 40 * t) : (int) (100 - 30 * t));
            const int b = sun ? 150 : (y < 110 ? (int) (170 - 30 * t) : (int) (70 - 20 * t));
            photo.setPixel (packedPixel (255, (uint8_t) r, (uint8_t) g, (uint8_t) b), x, y);
        }
}

juce::Colour colourOf (uint32_t packed)
{
    return juce::Colour ((uint8_t) (packed >> 8), (uint8_t) (packed >> 16), (uint8_t) (packed >> 24));
}

bool isGreenish (juce::Colour c) { return c.getGreen() > c.getRed() + 40 && c.getGreen() > c.getBlue() + 40; }
bool isReddish (juce::Colour c) { return c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 40; }

class SelectiveMaskWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<DocumentTestWindow> (300, 200, grey, 1.0f, 10.0f, 10.0f);
        setTipsMayOpen (false); // a tips panel would take the clicks of the other tests
    }

    void TearDown() override
    {
        const juce::Component::SafePointer<SxSlideInComponent> slideIn (wizard != nullptr ? wizard->getSlideIn() : nullptr);
        wizard.reset();
        EXPECT_TRUE (pumpUntil ([&slideIn]
                                { return slideIn == nullptr; }));
        window.reset();
    }

    void setTipsMayOpen (bool may)
    {
        if (auto* settings = window->app->getUserSettings())
            settings->setValue (tipsKey, may);
    }

    /** Shows a new wizard and waits until its panel has slid in and its render has ended. */
    void show (SxImageRgbaBytes* source, const SelectMaskData& data = {}, const SelectiveMaskSettings& settings = {})
    {
        wizard = std::make_unique<SelectiveMaskWizard> (&owner);
        wizard->showIn (&window->view(), source, data, settings);
        ASSERT_TRUE (pumpUntil ([this]
                                {
                                    const auto* slideIn = wizard->getSlideIn();
                                    return slideIn != nullptr && ! slideIn->animator.isAnimating()
                                           && slideIn->lastBoundsExpression.startsWith ("parent.width - "); }));
    }

    void showOverPicture (const SelectiveMaskSettings& settings = {}) { show (window->photo.get(), {}, settings); }

    void waitForRender()
    {
        ASSERT_TRUE (pumpUntil ([this]
                                { return ! wizard->isTimerRunning (SelectiveMaskWizard::renderTimerId) && ! wizard->isRenderRunning(); }));
        pumpMessages (50);
    }

    void clickOn (juce::Component& c)
    {
        window->waitPastDoubleClick();
        window->click (window->positionOf (c, c.getLocalBounds().getCentre()));
        pumpMessages();
    }

    void apply()
    {
        clickOn (*wizard->getSlideIn()->closeButton);
        ASSERT_TRUE (pumpUntil ([this]
                                { return wizard->getSlideIn() == nullptr; }));
    }

    /** A held drag along row y from x0 to x1 (picture pixels); returns the view's colour at
        the middle of the path while the button is still down. */
    juce::Colour dragAndLook (float x0, float x1, float y)
    {
        window->waitPastDoubleClick();
        window->press (window->at (x0, y));
        for (float x = x0 + 10.0f; x <= x1; x += 10.0f)
            window->dragTo (window->at (x, y));
        pumpMessages (50);
        const auto seen = window->snapshot().getPixelAt ((int) (10.0f + (x0 + x1) / 2.0f), (int) (10.0f + y));
        window->release (window->at (x1, y));
        return seen;
    }

    std::unique_ptr<DocumentTestWindow> window;
    Owner owner;
    std::unique_ptr<SelectiveMaskWizard> wizard;
};
} // namespace

//==============================================================================
TEST_F (SelectiveMaskWizardTest, RealDragsWithBothToolsMarkKeepAndDropAndShowGreenAndRedAtOnce)
{
    paintPhoto (*window->photo);
    window->view().repaint();
    showOverPicture();
    auto* keep = wizard->getKeepTool();
    auto* drop = wizard->getDropTool();
    ASSERT_NE (keep, nullptr);
    ASSERT_NE (drop, nullptr);
    EXPECT_EQ (window->app->getCurrentTool(), keep);
    EXPECT_EQ (window->view().paintCallback, wizard.get());
    EXPECT_TRUE (keep->isShowing());
    EXPECT_TRUE (drop->isShowing());

    const auto green = dragAndLook (40.0f, 120.0f, 60.0f);
    EXPECT_TRUE (isGreenish (green)) << green.toDisplayString (true);
    waitForRender();
    ASSERT_NE (wizard->getLayers().strokeMask, nullptr);
    EXPECT_EQ (wizard->getLayers().strokeMask->getPixel (80, 60), 255);
    EXPECT_EQ (wizard->getLayers().strokeMask->getPixel (80, 150), 0);
    ASSERT_EQ (wizard->getMaskData().strokes.size(), 1u);
    EXPECT_EQ (wizard->getMaskData().strokes[0].strokeStyle, 0);
    EXPECT_EQ (wizard->getMaskData().strokes[0].mDiameter, 30.0f);

    // The drop tool chosen by a real click on its button in the panel.
    clickOn (*drop);
    EXPECT_EQ (window->app->getCurrentTool(), drop);
    const auto red = dragAndLook (40.0f, 120.0f, 140.0f);
    EXPECT_TRUE (isReddish (red)) << red.toDisplayString (true);
    waitForRender();
    EXPECT_EQ (wizard->getLayers().strokeMask->getPixel (80, 140), 128);
    EXPECT_EQ (wizard->getLayers().strokeMask->getPixel (80, 60), 255);
    ASSERT_EQ (wizard->getMaskData().strokes.size(), 2u);
    EXPECT_EQ (wizard->getMaskData().strokes[1].strokeStyle, 1);

    // After the render the marks still show over the picture.
    const auto shot = window->snapshot();
    EXPECT_TRUE (isGreenish (shot.getPixelAt (90, 70)));
    EXPECT_TRUE (isReddish (shot.getPixelAt (90, 150)));
    EXPECT_EQ (shot.getPixelAt (90, 190), colourOf (window->photo->getPixel (80, 180)));
    saveTestShot (window->createComponentSnapshot (window->getLocalBounds()), "selective-mask-wizard.png");
}

TEST_F (SelectiveMaskWizardTest, ApplyDeliversTheStrokesWithDefaultSettingsAndWithoutAChangeCancels)
{
    SelectiveMaskSettings other;
    other.mode = 1;
    other.baseThreshold = 77;
    showOverPicture (other);
    dragAndLook (50.0f, 90.0f, 50.0f);
    apply();

    EXPECT_EQ (owner.accepted, 1);
    EXPECT_EQ (owner.settingsCalls, 1);
    EXPECT_EQ (owner.cancelled, 0);
    ASSERT_EQ (owner.lastMask.strokes.size(), 1u); // the render pending on its timer ran first
    EXPECT_EQ (owner.lastSettings, SelectiveMaskSettings {});
    EXPECT_EQ (window->app->getCurrentTool(), nullptr);
    EXPECT_EQ (window->view().paintCallback, nullptr);

    // Shown again and applied without touching anything.
    show (window->photo.get(), {}, other);
    apply();
    EXPECT_EQ (owner.accepted, 1);
    EXPECT_EQ (owner.cancelled, 1);
}

TEST_F (SelectiveMaskWizardTest, InvertFlipsTheInvertSettingInMode1OnlyAndNeedsAPicture)
{
    SelectiveMaskSettings mode1;
    mode1.mode = 1;
    showOverPicture (mode1);
    auto& invert = *wizard->getPanel()->invertButton;
    clickOn (invert);
    waitForRender();
    EXPECT_TRUE (wizard->getSettings().invert);
    EXPECT_TRUE (wizard->changed);
    ASSERT_EQ (wizard->getMaskData().curves.size(), 1u); // the covering rectangle
    // The whole picture is now inside: the curve mask is full and the overlay blue.
    EXPECT_EQ (wizard->getLayers().curveMask->getPixel (150, 100), 255);
    const auto tinted = window->snapshot().getPixelAt (160, 110);
    EXPECT_GT (tinted.getBlue(), tinted.getRed() + 60) << tinted.toDisplayString (true);
    clickOn (invert);
    waitForRender();
    EXPECT_FALSE (wizard->getSettings().invert);

    // Mode 0: the settings go back to their defaults, Invert stays false.
    SelectiveMaskSettings mode0;
    mode0.baseThreshold = 99;
    show (window->photo.get(), {}, mode0);
    clickOn (*wizard->getPanel()->invertButton);
    waitForRender();
    EXPECT_FALSE (wizard->getSettings().invert);
    EXPECT_EQ (wizard->getSettings(), SelectiveMaskSettings {});

    // Without a picture nothing happens.
    show (nullptr, {}, mode1);
    wizard->controlChanged (wizard->getPanel()->invertButton);
    EXPECT_TRUE (wizard->getMaskData().curves.empty());
    EXPECT_FALSE (wizard->changed);
    EXPECT_FALSE (wizard->getSettings().invert);
}

TEST_F (SelectiveMaskWizardTest, RandomiseAndResetEmptyTheMaskAndRandomiseSchedulesARender)
{
    SelectiveMaskSettings other;
    other.mode = 2;
    SelectMaskData data;
    SxBezierCurve square;
    square.closed = true;
    for (const auto& [x, y] : { std::pair { 20.0f, 20.0f }, { 120.0f, 20.0f }, { 120.0f, 120.0f }, { 20.0f, 120.0f } })
        square.nodes.push_back (SxBezierNode::at (x, y));
    data.curves.push_back (square);
    show (window->photo.get(), data, other);
    EXPECT_EQ (wizard->getLayers().curveMask->getPixel (70, 70), 255); // the curve rendered at showing
    dragAndLook (150.0f, 200.0f, 150.0f);
    waitForRender();

    // Randomise (the command as the panel reports it; the panel's own test clicks it):
    // everything drawn goes, the settings are the defaults, a render follows in 100 ms.
    wizard->controlChanged (wizard->getPanel()->randomizeButton);
    EXPECT_TRUE (wizard->randomisePending);
    EXPECT_FALSE (wizard->autoSelectPending);
    EXPECT_TRUE (wizard->changed);
    EXPECT_TRUE (wizard->getMaskData().strokes.empty());
    EXPECT_TRUE (wizard->getMaskData().curves.empty());
    EXPECT_EQ (wizard->getSettings(), SelectiveMaskSettings {});
    EXPECT_EQ (wizard->getLayers().strokeMask->getPixel (170, 150), 0);
    EXPECT_EQ (wizard->getLayers().curveMask->getPixel (70, 70), 0);
    EXPECT_EQ (wizard->getTimerInterval (SelectiveMaskWizard::renderTimerId), 100);
    waitForRender();

    // A new mark clears the pending flag; the full reset empties the marks again.
    dragAndLook (150.0f, 200.0f, 150.0f);
    EXPECT_FALSE (wizard->randomisePending);
    waitForRender();
    EXPECT_EQ (wizard->getLayers().strokeMask->getPixel (170, 150), 255);
    clickOn (*wizard->getPanel()->resetButton);
    EXPECT_TRUE (wizard->getMaskData().strokes.empty());
    EXPECT_EQ (wizard->getLayers().strokeMask->getPixel (170, 150), 0);
    EXPECT_FALSE (wizard->isTimerRunning (SelectiveMaskWizard::renderTimerId));
    pumpMessages (100);
    EXPECT_EQ (window->snapshot().getPixelAt (180, 160), juce::Colour (128, 128, 128));
}

TEST_F (SelectiveMaskWizardTest, EscapeEndsTheWizardAsADismissalAndTellsTheOwnerOnce)
{
    showOverPicture();
    dragAndLook (40.0f, 80.0f, 60.0f);
    ASSERT_TRUE (wizard->isTimerRunning (SelectiveMaskWizard::renderTimerId));
    pressKeyInto (*window, *wizard, juce::KeyPress (juce::KeyPress::escapeKey));

    EXPECT_EQ (owner.cancelled, 1);
    EXPECT_EQ (owner.accepted, 0);
    EXPECT_EQ (wizard->getParentComponent(), nullptr);
    EXPECT_EQ (window->app->getCurrentTool(), nullptr);
    EXPECT_EQ (window->view().paintCallback, nullptr);
    EXPECT_FALSE (wizard->isTimerRunning (SelectiveMaskWizard::renderTimerId));
    EXPECT_FALSE (wizard->isTimerRunning (SelectiveMaskWizard::tipsTimerId));
    EXPECT_TRUE (pumpUntil ([this]
                            { return wizard->getSlideIn() == nullptr; }));
    pumpMessages (200);
    EXPECT_EQ (owner.cancelled, 1); // the slide-in going says nothing more

    // The picture shows without marks again.
    EXPECT_EQ (window->snapshot().getPixelAt (70, 70), juce::Colour (128, 128, 128));
    wizard.reset();
    EXPECT_EQ (owner.cancelled, 1);
}

TEST_F (SelectiveMaskWizardTest, TheTipsOpenHalfASecondAfterShowingOnceUnlessForced)
{
    setTipsMayOpen (true);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    showOverPicture();
    ASSERT_TRUE (pumpUntil ([this]
                            { return findComponentNamed (*window->app, "SxInfoWizardController") != nullptr; }));
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 500.0); // not before its timer
    auto* tips = dynamic_cast<SxComponent*> (findComponentNamed (*window->app, "SxInfoWizardController"));
    ASSERT_NE (tips, nullptr);
    EXPECT_EQ (tips->getWidth(), 680);
    EXPECT_EQ (tips->getHeight(), 477 + 35);
    saveTestShot (window->createComponentSnapshot (window->getLocalBounds()), "selective-mask-tips.png");
    delete tips; // closes as the user's last click would (it leaves modal state on the way)
    pumpMessages();

    // Once per name: the next wizard's timer opens nothing; the info button forces them.
    show (window->photo.get());
    ASSERT_TRUE (pumpUntil ([this]
                            { return ! wizard->isTimerRunning (SelectiveMaskWizard::tipsTimerId); }));
    pumpMessages (100);
    EXPECT_EQ (findComponentNamed (*window->app, "SxInfoWizardController"), nullptr);
    clickOn (*wizard->getPanel()->infoButton);
    auto* forced = findComponentNamed (*window->app, "SxInfoWizardController");
    ASSERT_NE (forced, nullptr);
    delete forced;
}

//==============================================================================
TEST (SelectiveMaskPanel, ThePanelPlacesItsButtonsWhereTheyShowAndEachClickReportsOnce)
{
    DocumentTestWindow window (200, 150, grey, 1.0f, 10.0f, 10.0f);
    struct Recorder : SxUIComponentCallback
    {
        void uiControlChanged (juce::Component* c) override { names.add (c->getName()); }
        juce::StringArray names;
    } recorder;

    SelectiveMaskWizardUI panel;
    panel.callback = &recorder;
    window.addAndMakeVisible (panel);
    panel.setBounds (700, 0, 253, 456);
    pumpMessages (100);

    EXPECT_EQ (panel.getWidth(), 253);
    EXPECT_EQ (panel.getHeight(), 456);
    EXPECT_EQ (panel.randomizeButton->getBounds(), juce::Rectangle<int> (62, 58, 27, 27));
    EXPECT_EQ (panel.resetButton->getBounds(), juce::Rectangle<int> (161, 11, 24, 24));
    EXPECT_EQ (panel.infoButton->getBounds(), juce::Rectangle<int> (161, 60, 24, 24));
    EXPECT_EQ (panel.invertButton->getBounds(), juce::Rectangle<int> (113, 60, 24, 24));
    EXPECT_EQ (panel.brushSizeSlider->getBounds(), juce::Rectangle<int> (14, 110, 222, 46));
    EXPECT_EQ (panel.brushSizeSlider->slider->getMinimum(), 10.0);
    EXPECT_EQ (panel.brushSizeSlider->slider->getMaximum(), 200.0);
    EXPECT_EQ (panel.invertButton->getTooltip(), "Invert Mask");
    EXPECT_EQ (panel.randomizeButton->getTooltip(), "Randomize Mask");

    for (auto* button : { panel.randomizeButton, panel.resetButton, panel.infoButton, panel.invertButton })
    {
        ASSERT_TRUE (button->isShowing()) << button->getName();
        recorder.names.clear();
        window.waitPastDoubleClick();
        window.click (window.positionOf (*button, button->getLocalBounds().getCentre()));
        pumpMessages();
        EXPECT_EQ (recorder.names, juce::StringArray (button->getName())) << button->getName();
    }

    // A dragged slider reports under its own name.
    recorder.names.clear();
    auto& inner = *panel.brushSizeSlider->slider;
    inner.setValue (120.0, juce::sendNotificationSync);
    EXPECT_TRUE (recorder.names.contains ("brushSizeSlider"));

    saveTestShot (panel.createComponentSnapshot (panel.getLocalBounds()), "selective-mask-panel.png");
    window.removeChildComponent (&panel);
}

TEST_F (SelectiveMaskWizardTest, TheColumnShowsItsTwoButtonStripsWholeWithTheirButtonsCentred)
{
    showOverPicture();
    waitForRender();
    auto* slideIn = wizard->getSlideIn();
    ASSERT_NE (slideIn, nullptr);
    const auto shot = slideIn->createComponentSnapshot (slideIn->getLocalBounds());
    saveTestShot (shot, "selective-mask-wizard-column.png");

    // Each strip's plate (lighter than the column) lies wholly inside the column's dark
    // inside, a margin of dark on both sides, and its buttons share the plate's centre.
    auto& panel = *wizard->getPanel();
    const auto insidePoint = slideIn->getLocalPoint (panel.scrollerInside, juce::Point<int> (120, 200));
    const juce::Colour inside = shot.getPixelAt (insidePoint.x, insidePoint.y);
    // The column's inside begins where the frame ends (seen on a row below the strips) and
    // ends with the scrolled area.
    int insideBegins = 0;
    while (insideBegins < shot.getWidth() && shot.getPixelAt (insideBegins, insidePoint.y) != inside)
        ++insideBegins;
    const int insideEnds = slideIn->getLocalArea (panel.scrollerInside, panel.scrollerInside->getLocalBounds()).getRight();
    ASSERT_LT (insideBegins, insideEnds);

    for (auto* strip : { panel.toolHolder, panel.toolHolder2 })
    {
        const int y = slideIn->getLocalArea (strip, strip->getLocalBounds()).getY() + 20;
        int left = -1, right = -1;
        for (int x = insideBegins; x < insideEnds; ++x)
            if (shot.getPixelAt (x, y).getBrightness() > inside.getBrightness() + 0.03f)
            {
                if (left < 0)
                    left = x;
                right = x;
            }
        ASSERT_GE (left, 0) << strip->getName();
        EXPECT_GT (left, insideBegins + 1) << strip->getName() << ": touches the frame";
        EXPECT_LT (right, insideEnds - 2) << strip->getName() << ": cut at the column's end";
        juce::Component* middle = panel.invertButton;
        if (strip == panel.toolHolder)
            for (auto* child : panel.scrollerInside->getChildren())
                if (child->getName() == "brushOffTool")
                    middle = child;
        EXPECT_NEAR (slideIn->getLocalArea (middle, middle->getLocalBounds()).getCentreX(), (left + right) / 2, 3) << strip->getName();
    }

    // The second row's buttons stand under the first row's: brush, brush, reset.
    EXPECT_EQ (panel.randomizeButton->getBounds().getCentreX(), SelectiveMaskWizardUI::Places::keepBrush.getCentreX());
    EXPECT_EQ (panel.invertButton->getBounds().getCentreX(), SelectiveMaskWizardUI::Places::dropBrush.getCentreX());
    EXPECT_EQ (panel.infoButton->getBounds().getCentreX(), panel.resetButton->getBounds().getCentreX());
}
