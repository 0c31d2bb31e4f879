// The kit's buttons: captions, the three-slice cyan button, press-and-hold reporting,
// photo drops and the tool-holding row.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"

#include <gtest/gtest.h>

namespace
{
/** Counts what the application component hears from kit controls. */
class ReportingApp : public GenericAppComponent
{
public:
    // Keeps the sender's name instead of its pointer, so the name can still be compared whatever
    // later happens to the component. Each report overwrites it, so it belongs to the latest one.
    void controlChanged (juce::Component* c) override
    {
        ++reports;
        lastName = c->getName();
    }

    int reports = 0;
    juce::String lastName;
};

// Green and blue must each exceed red by more than 40. For red 79, green 195, blue 212 both pass
// the 119 mark; a grey such as 52, 52, 52 fails, since 52 is not above 92.
bool isCyan (juce::Colour c)
{
    return c.getBlue() > c.getRed() + 40 && c.getGreen() > c.getRed() + 40;
}
} // namespace

TEST (Buttons, RoundRectangleButtonHasACaptionOnlyWithText)
{
    SxRoundRectangleButton plain ("plainButton", {}, "tip", 4, 0xFFFFFFFF, 0xFFFFFFFF, 0x343434FF, 0x4FC3D4FF);
    EXPECT_EQ (plain.label, nullptr);
    EXPECT_EQ (plain.getNumChildComponents(), 0);

    SxRoundRectangleButton captioned ("doneButton", "Done", "tip", 4, 0xFFFFFFFF, 0xFFFFFFFF, 0x343434FF, 0x4FC3D4FF);
    // ASSERT rather than EXPECT: the next lines dereference the label, so the test has to stop
    // here if there is none.
    ASSERT_NE (captioned.label, nullptr);
    EXPECT_EQ (captioned.label->getName(), "doneButtonlabel");
    EXPECT_EQ (captioned.label->findColour (juce::Label::textColourId), juce::Colour (250, 250, 250));
    EXPECT_EQ (captioned.getComponentID(), "doneButton");
}

TEST (Buttons, ThreeSliceButtonShowsTheCyanSetOnlyWhileEnabled)
{
    KitTestWindow window;
    auto* button = new SxThreeImageButton ("closeButton", "Close", true);
    window.app->addAndMakeVisible (button);
    button->setBounds (100, 100, 120, 30);
    ASSERT_NE (button->getLabel(), nullptr);
    EXPECT_EQ (button->getLabel()->getName(), "closeButtonlabel");

    // Point (60, 15) is the middle of the 120 x 30 button. With 6 pixel caps the centre slice
    // covers x 6 to 113, so the sample tells which picture set is drawn without touching a cap.
    EXPECT_TRUE (isCyan (KitTestWindow::pixelOf (*button, 60, 15)));
    button->setEnabled (false);
    EXPECT_FALSE (isCyan (KitTestWindow::pixelOf (*button, 60, 15)));
    EXPECT_LT (KitTestWindow::pixelOf (*button, 60, 15).getBrightness(), 0.45f); // the dark set
    button->setEnabled (true);
    EXPECT_TRUE (isCyan (KitTestWindow::pixelOf (*button, 60, 15)));

    // caps at half their width: 6 pixels each side, centre = width - 12
    EXPECT_EQ (button->leftImage.getWidth() / 2, 6);
    // Deleted while the window still exists. A JUCE component detaches itself from its parent when
    // destroyed, so the app component is not left with a dangling child.
    delete button;
}

TEST (Buttons, OriginalButtonReportsPressLeaveAndRelease)
{
    GuiTestWindow window (600, 400);
    auto* app = new ReportingApp();
    app->initialise();
    window.addAndMakeVisible (app);
    app->setBounds (window.getLocalBounds());

    auto* button = new SxOriginalButton ("originalButton");
    app->addAndMakeVisible (button);
    button->setBounds (20, 20, 60, 30);

    window.press (window.positionOf (*button, { 30, 15 }));
    EXPECT_EQ (app->reports, 1);
    EXPECT_TRUE (button->isPressed);
    // The point is relative to the button, far outside its 60 x 30 area. Leaving with the mouse
    // still down counts as the second report.
    window.dragTo (window.positionOf (*button, { 300, 200 })); // leaves the button while pressed
    EXPECT_EQ (app->reports, 2);
    // The release happens outside the button and must still arrive as the third report, otherwise
    // isPressed would stay set.
    window.release (window.positionOf (*button, { 300, 200 }));
    EXPECT_EQ (app->reports, 3);
    EXPECT_FALSE (button->isPressed);
    EXPECT_EQ (app->lastName, "originalButton");

    button->setEnabled (false);
    // Without the pause this click could be taken as the second half of a double click with the
    // press above, and the unchanged count would say less about the disabled state.
    window.waitPastDoubleClick();
    window.click (window.positionOf (*button, { 30, 15 }));
    EXPECT_EQ (app->reports, 3);
    delete app;
}

TEST (Buttons, ScaleToFillButtonAcceptsPhotosAndCoversItself)
{
    // Declared before the button, which stores its address, so the log is destroyed after the
    // button.
    struct DropLog : SxFileDropCallback
    {
        void fileDropped (const juce::File& f) override { dropped = f; }
        juce::File dropped;
    } log;

    SxScaleToFillImageButton button ("presetButton");
    EXPECT_FALSE (button.isInterestedInFileDrag ({ "/tmp/a.jpg" })); // drops off by default

    button.acceptsFileDrop = true;
    button.fileDropCallback = &log;
    // The mixed-case extension shows that the comparison ignores case. A gif alone is refused
    // below, yet one acceptable file among several is enough.
    EXPECT_TRUE (button.isInterestedInFileDrag ({ "/tmp/photo.TiF" }));
    EXPECT_TRUE (button.isInterestedInFileDrag ({ "/tmp/a.gif", "/tmp/b.jpeg" }));
    EXPECT_FALSE (button.isInterestedInFileDrag ({ "/tmp/a.gif" }));
    // The log keeps the last file it receives, so a second callback for second.png would show up
    // as a wrong name.
    button.filesDropped ({ "/tmp/first.png", "/tmp/second.png" }, 0, 0);
    EXPECT_EQ (log.dropped, juce::File ("/tmp/first.png"));

    // an image twice as wide as high covers a square button: drawn 2h x h, centred
    button.setBounds (0, 0, 50, 50);
    juce::Image wide (juce::Image::ARGB, 40, 20, true);
    wide.clear (wide.getBounds(), juce::Colours::orange);
    const auto clear = juce::Colours::transparentBlack;
    // Covering takes the larger of the scales 50/40 and 50/20, which is 2.5. The picture becomes
    // 100 x 50 and starts at (50 - 100) / 2 = -25. Fitting it inside would give 50 x 25 and leave
    // the sampled corner clear.
    button.setKitImages (false, true, true, wide, 1.0f, clear, wide, 1.0f, clear, wide, 1.0f, clear);
    const auto shot = KitTestWindow::pixelOf (button, 0, 0);
    EXPECT_EQ (button.getDrawnImageBounds(), juce::Rectangle<int> (-25, 0, 100, 50));
    EXPECT_EQ (shot, juce::Colours::orange);

    // an empty picture draws nothing
    button.setKitImages (false, true, true, juce::Image(), 1.0f, clear, juce::Image(), 1.0f, clear, juce::Image(), 1.0f, clear);
    EXPECT_EQ (KitTestWindow::pixelOf (button, 25, 25).getAlpha(), 0);
}

TEST (Buttons, ImageButtonKeepsItsImagesUntilBothNamesAreFound)
{
    SxImageButton button ("gridImageButton");
    button.setNormalImageName ("tool_undo");
    EXPECT_TRUE (button.getNormalImage().isNull()); // the over name is still missing
    button.setOverImageName ("tool_redo");
    EXPECT_EQ (button.getNormalImage().getWidth(), uiImageToolUndo.width);
    // An unknown name leaves the earlier pair in place instead of blanking the button.
    button.setOverImageName ("no such picture");
    EXPECT_EQ (button.getNormalImage().getWidth(), uiImageToolUndo.width);
}

TEST (Buttons, ToolHoldingRowPlacesOneOrTwoTools)
{
    SxToolHoldingComponent empty ("emptyHolder", "Tools", nullptr, nullptr);
    EXPECT_EQ (empty.getNumChildComponents(), 0);
    EXPECT_TRUE (empty.getBounds().isEmpty());

    SxComponent parent ("toolPanel");
    parent.setBounds (0, 0, 256, 200);
    auto* first = new juce::Component ("firstTool");
    auto* second = new juce::Component ("secondTool");
    auto* row = new SxToolHoldingComponent ("ToolHolder", "Tools", first, second);
    // The row needs its parent before the next line, because the bounds expression refers to
    // parent.width: 0 + 256 across and 0 + 50 down.
    parent.addAndMakeVisible (row);
    row->setBounds ("0, 0, left + parent.width, top + 50");
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 0, 256, 50));
    EXPECT_EQ (row->heldComponents.size(), 2u);
    ASSERT_NE (first->getParentComponent(), nullptr);
    EXPECT_EQ (first->getParentComponent()->getBounds(), juce::Rectangle<int> (5, 15, 251, 47));
    // The factor marks the tool's centre and 25 is half its width of 50. The cast cuts the
    // fraction: 96.635 - 25 gives 71, and 153.11 - 25 gives 128 for the second tool.
    EXPECT_EQ (first->getX(), (int) (251 * 0.385 - 25));
    EXPECT_EQ (second->getX(), (int) (251 * 0.61 - 25));
    EXPECT_EQ (first->getBounds().getWidth(), 50);
    // JUCE paints children in list order, so the last one lies on top.
    EXPECT_EQ (row->getChildren().getLast()->getName(), "SxLabelSliderLabel"); // the caption is not cut by the frame
}
