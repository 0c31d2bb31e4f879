// Slide-in panels over the effect panel: slide in, anchor, close with the button or a click
// outside, modal state of the application's controls, and the variant that lets the
// picture view take the mouse.

#include "tests/widgets/ToolDoubles.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/panelchrome/SxSlideInComponent.h"

#include <gtest/gtest.h>

namespace
{
// Keeps the two endings apart: closed counts the button or closeSlideIn, dismissed counts a click
// outside. Each test checks that just one of them went up.
struct SlideLog : SxSlideInComponentCallback
{
    void slideInClosed (SxSlideInComponent*) override { ++closed; }
    void slideInDismissed (SxSlideInComponent*) override { ++dismissed; }
    int closed = 0, dismissed = 0;
};

// Attached to the picture view, it shows whether a drag got past the open panel.
struct DragLog : juce::MouseListener
{
    void mouseDrag (const juce::MouseEvent&) override { ++drags; }
    int drags = 0;
};

// Prepares what a slide-in affects: a loaded photo, a control that is switched off while a panel
// is open, and a listener on the picture. The window comes from the test and must outlive this
// object.
struct SlideSetUp
{
    explicit SlideSetUp (KitTestWindow& w)
        : window (w)
    {
        window.loadPhoto (400, 300);
        topBarButton = new juce::TextButton ("originalButton");
        window.app->addAndMakeVisible (topBarButton);
        topBarButton->setBounds (10, 10, 60, 24);
        // Registers the button with the application, so that opening a panel disables it and the
        // end of the slide-out enables it again.
        window.app->addModalControlledComponent (topBarButton);
        window.app->document->setBounds (0, 40, 600, 560);
        // The false limits the listener to events on the document itself, leaving out those on its
        // children.
        window.app->document->addMouseListener (&drags, false);
    }

    ~SlideSetUp()
    {
        // JUCE keeps a plain pointer to the listener. The window lives longer than this object, so
        // the pointer has to be taken back before drags is destroyed.
        window.app->document->removeMouseListener (&drags);
        delete topBarButton;
    }

    /** Opens the panel and waits until it has slid in. */
    template <typename Panel>
    juce::Component::SafePointer<SxSlideInComponent> openAndWait()
    {
        // The panel deletes itself after sliding out, so the tests hold it through a pointer that
        // turns null. The result of the wait is not returned; callers check the position
        // themselves.
        juce::Component::SafePointer<SxSlideInComponent> slide (open<Panel>());
        pumpUntil ([&]
                   { return slide->getX() == 0; });
        return slide;
    }

    /** A drag over the picture view. */
    void dragOnPicture()
    {
        const auto onPicture = window.documentPoint (100, 100);
        // Keeps this press from joining an earlier click as a double click.
        window.waitPastDoubleClick();
        window.press (onPicture);
        window.dragTo (onPicture + juce::Point<float> (30, 20));
        window.release (onPicture + juce::Point<float> (30, 20));
    }

    // Returns at once, with the panel still at its starting place; use openAndWait when it must
    // have arrived. Panel selects the ordinary class or the variant that leaves the picture
    // active.
    template <typename Panel>
    Panel* open()
    {
        auto* content = new juce::Label ("content", "Mask settings");
        content->setSize (200, 40);
        auto* slide = new Panel ("maskSlideIn", &log);
        slide->showSlideIn ("Selective Mask", content, "Done", false);
        return slide;
    }

    KitTestWindow& window;
    juce::TextButton* topBarButton;
    SlideLog log;
    DragLog drags;
};
} // namespace

TEST (SlideIn, SlidesInAnchorsAndTheCloseButtonReportsClosedAfterTheSlideOut)
{
    KitTestWindow window;
    SlideSetUp setUp (window);
    auto* effectPanel = window.app->getEffectControlComponent();
    ASSERT_TRUE (setUp.topBarButton->isEnabled());
    juce::Component::SafePointer<SxSlideInComponent> slide (setUp.open<SxSlideInComponent>());

    EXPECT_EQ (slide->getParentComponent(), effectPanel);
    EXPECT_EQ (slide->getBounds(), juce::Rectangle<int> (256, 0, 256, 600)); // just off the right edge
    EXPECT_EQ (slide->panel->getBounds(), slide->getLocalBounds());
    // The space between a strip of 33 at the top and one at the bottom: 600 - 2 * 33 = 534. The
    // button below is centred: (256 - 100) / 2 = 78.
    EXPECT_EQ (slide->panelInside->getBounds(), juce::Rectangle<int> (0, 33, 256, 534));
    EXPECT_EQ (slide->panelInside->getNumChildComponents(), 1);
    EXPECT_EQ (slide->closeButton->getBounds(), juce::Rectangle<int> (78, 570, 100, 23));
    // The modal state begins with showSlideIn, not when the panel arrives: it is still off to the
    // right here.
    EXPECT_TRUE (slide->isCurrentlyModal());
    EXPECT_FALSE (setUp.topBarButton->isEnabled());

    // Waits for the anchor expression as well as the position, because the resize below relies on
    // it.
    EXPECT_TRUE (pumpUntil ([&]
                            { return slide->getX() == 0 && slide->lastBoundsExpression.startsWith ("parent.width - 256"); }));
    window.app->setSize (800, 500); // anchored: follows the effect panel
    EXPECT_EQ (slide->getBounds(), juce::Rectangle<int> (0, 0, 256, 500));
    window.app->setSize (900, 600);

    window.clickWithPointer (window.positionOf (*slide->closeButton, { 50, 11 }));
    // Long enough for the click to be handled, but shorter than the slide-out, so the panel must
    // still exist and have reported nothing.
    pumpMessages (300);
    EXPECT_EQ (setUp.log.closed, 0); // not before the slide-out ends
    EXPECT_NE (slide.getComponent(), nullptr);
    EXPECT_TRUE (pumpUntil ([&]
                            { return slide == nullptr; }));
    EXPECT_EQ (setUp.log.closed, 1);
    EXPECT_EQ (setUp.log.dismissed, 0);
    EXPECT_TRUE (setUp.topBarButton->isEnabled());
}

TEST (SlideIn, AClickOutsideDismissesAndThePictureNeverSeesTheDrag)
{
    KitTestWindow window;
    SlideSetUp setUp (window);
    auto slide = setUp.openAndWait<SxSlideInComponent>();
    ASSERT_EQ (slide->getX(), 0);
    // The press alone lies outside the panel and starts the dismissal; the movement that follows
    // must not reach the picture as a drag.
    setUp.dragOnPicture();
    EXPECT_EQ (setUp.drags.drags, 0);
    EXPECT_TRUE (pumpUntil ([&]
                            { return slide == nullptr; }));
    EXPECT_EQ (setUp.log.dismissed, 1);
    EXPECT_EQ (setUp.log.closed, 0);
    EXPECT_TRUE (setUp.topBarButton->isEnabled());
}

TEST (SlideIn, TheDocumentActiveVariantLetsADragReachThePicture)
{
    KitTestWindow window;
    SlideSetUp setUp (window);
    auto slide = setUp.openAndWait<SxSlideInComponentDocumentActive>();
    ASSERT_EQ (slide->getX(), 0);
    EXPECT_FALSE (setUp.topBarButton->isEnabled());
    setUp.dragOnPicture();
    // A dismissal would leave the panel alive while it slides out, so a check right after the drag
    // would prove little. This wait gives it time to finish and be noticed.
    pumpMessages (700);
    EXPECT_GT (setUp.drags.drags, 0);
    ASSERT_NE (slide.getComponent(), nullptr); // still open
    EXPECT_EQ (setUp.log.dismissed, 0);

    // Closing from code ends the same way as the button: it is reported as closed, once the panel
    // has gone.
    slide->closeSlideIn();
    EXPECT_TRUE (pumpUntil ([&]
                            { return slide == nullptr; }));
    EXPECT_EQ (setUp.log.closed, 1);
}
