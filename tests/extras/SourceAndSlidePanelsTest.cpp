// The source-wizard side panel and the slide-out image-list panel, at their real sizes in
// the application, clicked through the window's peer.

#include "extras/dialogs/SelectSourceWizardUI.h"
#include "extras/dialogs/SxGenericSlideLayoutComponent.h"
#include "tests/extras/ExtrasTestSupport.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/imagelists/SxCustomImageComponent.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/topbar/SxTopBarButtons.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
struct ControlRecorder : SxUIComponentCallback
{
    void uiControlChanged (juce::Component* c) override { changed.push_back (c); }
    std::vector<juce::Component*> changed;
};

juce::Point<int> centreOf (const juce::Component& c)
{
    return c.getLocalBounds().getCentre();
}
} // namespace

TEST (SelectSourceWizardUI, IsFixedAndShowsItsColumnAndReportsTheInfoButton)
{
    KitTestWindow window (900, 600);
    auto* panel = new SelectSourceWizardUI();
    EXPECT_EQ (panel->getWidth(), 253);
    EXPECT_EQ (panel->getHeight(), 456);
    EXPECT_EQ (panel->mainTab->getName(), "mainTab");
    EXPECT_EQ (panel->scrollerInside->getName(), "scrollerInsideComponent");
    EXPECT_EQ (panel->scroller->getName(), "sxScroller");
    EXPECT_EQ (panel->imageLabel->getText(), "Load Image");

    window.app->addAndMakeVisible (panel);
    panel->setTopLeftPosition (20, 20);

    // The column is in view: at the viewport's left edge, its controls where the table puts them.
    EXPECT_EQ (panel->scrollerInside->getBounds(), juce::Rectangle<int> (0, 0, 243, 268));
    EXPECT_EQ (panel->scroller->getBounds(), juce::Rectangle<int> (0, 0, 253, 456));
    EXPECT_EQ (panel->infoButton->getBounds(), juce::Rectangle<int> (198, 11, 24, 24));
    EXPECT_EQ (panel->imageWell->getBounds(), juce::Rectangle<int> (170, 18, 60, 60));
    EXPECT_EQ (panel->imageLabel->getBounds(), juce::Rectangle<int> (12, 35, 150, 24));
    EXPECT_TRUE (panel->scroller->getViewArea().contains (panel->infoButton->getBounds()));
    EXPECT_FALSE (panel->scroller->getHorizontalScrollBar().isVisible());

    // The info icon is drawn where it stands (not the bare grey of the window).
    const auto shot = window.createComponentSnapshot (window.getLocalBounds());
    const auto at = window.positionOf (*panel->infoButton, { 12, 12 }).roundToInt();
    EXPECT_NE (shot.getPixelAt (at.x, at.y), juce::Colours::grey);

    // The well overlaps the button's lower part; the button stays in front of it.
    EXPECT_EQ (window.getComponentAt (window.positionOf (*panel->infoButton, { 12, 20 }).roundToInt()), panel->infoButton);

    // Without a callback a click is harmless; with one it reports the button itself.
    window.clickWithPointer (window.positionOf (*panel->infoButton, centreOf (*panel->infoButton)));
    ControlRecorder recorder;
    panel->callback = &recorder;
    window.clickWithPointer (window.positionOf (*panel->infoButton, centreOf (*panel->infoButton)));
    ASSERT_EQ (recorder.changed.size(), 1u);
    EXPECT_EQ (recorder.changed[0], panel->infoButton);

    // Other buttons are not reported.
    juce::TextButton other ("infoButtonX");
    panel->buttonClicked (&other);
    EXPECT_EQ (recorder.changed.size(), 1u);

    panel->setSize (253, 300);
    EXPECT_EQ (panel->scroller->getHeight(), 300);
    delete panel;
}

//==============================================================================
namespace
{
/** An owner's image list: a column of buttons that report to the slide component. */
struct OwnerList : juce::Component
{
    explicit OwnerList (juce::Button::Listener& listener)
    {
        for (int i = 0; i < 6; ++i)
        {
            auto& b = buttons.emplace_back (std::make_unique<juce::TextButton> (juce::String (i)));
            b->addListener (&listener);
            addAndMakeVisible (*b);
        }

        setSize (200, 6 * 110);
    }

    void resized() override
    {
        for (size_t i = 0; i < buttons.size(); ++i)
            buttons[i]->setBounds (10, 10 + (int) i * 110, 100, 100);
    }

    std::vector<std::unique_ptr<juce::TextButton>> buttons;
};

struct SlideFixture
{
    SlideFixture()
    {
        ensurePresetStrip (*window.app);
        slide = new SxGenericSlideLayoutComponent ("slideTab", "Papers");
        window.app->addAndMakeVisible (slide);
        slide->setBounds (600, 300, 120, 40);
        list = new OwnerList (*slide);
        slide->imageList = list; // the panel takes it
        slide->titleText = "Papers";
        slide->buildPanel();
    }

    ~SlideFixture()
    {
        delete slide;
    }

    bool settled() { return ! slide->animator.isAnimating (slide->getContainer()) && ! slide->isTimerRunning (SxGenericSlideLayoutComponent::openedTimer) && ! slide->isTimerRunning (SxGenericSlideLayoutComponent::closedTimer) && ! slide->isTimerRunning (SxGenericSlideLayoutComponent::closingTimer); }

    int presetTop()
    {
        for (auto* c : window.app->getChildren())
            if (c->getName() == "presetControlComponent")
                return c->getY();

        return -1;
    }

    void clickTab() { window.clickWithPointer (window.positionOf (*slide->tabButton, { 40, 20 })); }

    KitTestWindow window { 1000, 700 };
    SxGenericSlideLayoutComponent* slide = nullptr;
    OwnerList* list = nullptr;
};

void setAutoClose (GenericAppComponent& app, bool on)
{
    app.getUserSettings()->setValue ("shouldCloseImageList", on);
}
} // namespace

TEST (GenericSlideLayout, TheTabSlidesThePanel257PixelsAndIgnoresClicksWhileItMoves)
{
    SlideFixture f;
    setAutoClose (*f.window.app, true);
    auto* container = f.slide->getContainer();
    ASSERT_NE (container, nullptr);
    EXPECT_EQ (container->getParentComponent(), nullptr); // built, then taken away again
    EXPECT_EQ (f.slide->tabButton->getName(), "ImageButtonClosed");

    f.clickTab();
    ASSERT_EQ (container->getParentComponent(), f.window.app);
    EXPECT_TRUE (f.slide->isPanelOpen());
    EXPECT_EQ (f.slide->tabButton->getName(), "ImageButtonOpened");
    EXPECT_TRUE (container->isCurrentlyModal (false));
    EXPECT_TRUE (f.slide->animator.isAnimating (container));

    // While it moves, "Close" does nothing (the tab itself is outside the modal panel).
    juce::Component* close = nullptr;
    for (auto* c : container->getChildren())
        if (c->getName() == "ImageListCancel")
            close = c;
    ASSERT_NE (close, nullptr);
    ASSERT_TRUE (pumpUntil ([&]
                            { return container->getX() + close->getBounds().getCentreX() < 990; },
                            2000));

    // A machine too busy to run the animator's timer while the panel is on its way can see
    // it arrive in one step; then there is no moment to click in, and only the rest is checked.
    if (f.slide->animator.isAnimating (container))
    {
        f.window.click (f.window.positionOf (*close, centreOf (*close)));
        f.slide->clickTab();
        EXPECT_TRUE (f.slide->isPanelOpen());
        EXPECT_EQ (f.slide->tabButton->getName(), "ImageButtonOpened");
    }
    else
    {
        std::cout << "The panel arrived before a click could reach it moving: that check is left out\n";
    }

    ASSERT_TRUE (pumpUntil ([&]
                            { return f.settled(); }));
    // From x 1001 to 1000 - 256; below the top bar, down to the preset strip (500) + 1.
    const int height = f.presetTop() - 34 + 1;
    EXPECT_EQ (container->getBounds(), juce::Rectangle<int> (744, 34, 306, height));
    EXPECT_EQ (f.slide->scroller->getBounds(), juce::Rectangle<int> (0, 35, 256, height - 71 - 35));
    EXPECT_EQ (f.slide->insideComponent->getHeight(), 6 * 110);

    // A click outside the panel closes it: 256 pixels back, then away, modal state ended.
    f.window.clickWithPointer ({ 100.0f, 300.0f });
    EXPECT_FALSE (f.slide->isPanelOpen());
    ASSERT_TRUE (pumpUntil ([&]
                            { return f.settled(); }));
    EXPECT_EQ (container->getParentComponent(), nullptr);
    EXPECT_FALSE (container->isCurrentlyModal (false));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (f.slide->tabButton->getName(), "ImageButtonClosed");
}

TEST (GenericSlideLayout, AChoiceClosesThePanelOnlyWithAutoCloseOn)
{
    SlideFixture f;
    setAutoClose (*f.window.app, false);
    f.clickTab();
    ASSERT_TRUE (pumpUntil ([&]
                            { return f.settled(); }));
    EXPECT_FALSE (f.slide->autoCloseCheckbox->isChecked());
    EXPECT_EQ (f.slide->autoCloseCheckbox->checkButton->getTooltip(), "When checked, the panel closes after each choice; unchecked, it stays open until 'Close' or a click outside.");

    auto& second = *f.list->buttons[1];
    f.window.clickWithPointer (f.window.positionOf (second, { 50, 50 }));
    pumpMessages (100);
    EXPECT_TRUE (f.slide->isPanelOpen());
    EXPECT_EQ (f.slide->getContainer()->getX(), 744);

    // The box turns auto-close on; the next choice closes the panel.
    auto& box = *f.slide->autoCloseCheckbox->checkButton;
    f.window.clickWithPointer (f.window.positionOf (box, centreOf (box)));
    ASSERT_TRUE (f.slide->autoCloseCheckbox->isChecked());
    EXPECT_TRUE (f.window.app->getUserSettings()->getBoolValue ("shouldCloseImageList", false));
    f.window.clickWithPointer (f.window.positionOf (second, { 50, 50 }));
    EXPECT_FALSE (f.slide->isPanelOpen());
    ASSERT_TRUE (pumpUntil ([&]
                            { return f.settled(); }));
    EXPECT_EQ (f.slide->getContainer()->getParentComponent(), nullptr);

    // "Close" closes it as well.
    f.clickTab();
    ASSERT_TRUE (pumpUntil ([&]
                            { return f.settled(); }));
    juce::Component* close = nullptr;
    for (auto* c : f.slide->getContainer()->getChildren())
        if (c->getName() == "ImageListCancel")
            close = c;
    ASSERT_NE (close, nullptr);
    f.window.clickWithPointer (f.window.positionOf (*close, centreOf (*close)));
    EXPECT_FALSE (f.slide->isPanelOpen());
}

TEST (GenericSlideLayout, TheBoxIsStoredAndReadByTheNextRun)
{
    juce::File settingsFile;
    {
        SlideFixture f;
        setAutoClose (*f.window.app, true);
        settingsFile = f.window.app->getUserSettings()->getFile();
        f.clickTab();
        ASSERT_TRUE (pumpUntil ([&]
                                { return f.settled(); }));
        auto& box = *f.slide->autoCloseCheckbox->checkButton;
        f.window.clickWithPointer (f.window.positionOf (box, centreOf (box)));
        ASSERT_FALSE (f.slide->autoCloseCheckbox->isChecked());
    }

    // What the next start reads from disk.
    juce::PropertiesFile::Options options;
    juce::PropertiesFile reread (settingsFile, options);
    EXPECT_FALSE (reread.getBoolValue ("shouldCloseImageList", true));

    SlideFixture next;
    next.clickTab();
    EXPECT_FALSE (next.slide->autoCloseCheckbox->isChecked());
    setAutoClose (*next.window.app, true);
}

TEST (GenericSlideLayout, DeletedWhileOpenItEndsModalStateAndTakesThePanelAway)
{
    SlideFixture f;
    f.clickTab();
    juce::Component::SafePointer<juce::Component> container (f.slide->getContainer());
    ASSERT_TRUE (container->isCurrentlyModal (false));
    delete f.slide;
    f.slide = nullptr;
    EXPECT_EQ (container, nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    pumpMessages (400); // no timer of the deleted component fires

    for (auto* c : f.window.app->getChildren())
        EXPECT_NE (c->getName(), "slideComponent");
}
