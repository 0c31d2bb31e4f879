// The busy overlay and the page dots.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/animation/ActivityIndicator.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/indicators/SxActivityContainer.h"
#include "widgets/painted/SxLabel.h"

#include <gtest/gtest.h>

// Checks the geometry and behaviour of two small display components inside a real test window. The
// busy overlay brings its own size, so the test only positions it, then runs its spinner through
// start, stop, hide and show. The page dots need bounds before buildTabs() can create anything;
// after that, setActiveTab() swaps pictures between the dots and setTabCount() lays them out
// again. Both tests delete their component before the window goes.
TEST (ActivityOverlay, CardLabelAndSpinnerPlaces)
{
    KitTestWindow window;
    auto* overlay = new SxActivityContainer();
    window.app->addAndMakeVisible (overlay);
    overlay->setTopLeftPosition (100, 100);

    EXPECT_EQ (overlay->getWidth(), 236);
    EXPECT_EQ (overlay->getHeight(), 169);
    EXPECT_EQ (overlay->messageLabel->getName(), "SxActivityContainerTitleLabel");
    // The label is wider than the 236 pixel card and centred on it: (236 - 300) / 2 = -32.
    EXPECT_EQ (overlay->messageLabel->getBounds(), juce::Rectangle<int> (-32, 124, 300, 23));
    EXPECT_EQ (overlay->spinner->getBounds(), juce::Rectangle<int> (65, 15, 100, 100));

    overlay->setMessage ("Rendering...");
    EXPECT_EQ (overlay->messageLabel->getText(), "Rendering...");

    overlay->startSpinner();
    EXPECT_TRUE (pumpUntil ([&]
                            { return overlay->spinner->getStep() > 1; }));
    overlay->stopSpinner();
    // The step is read after stopping and compared 150 ms later, so a timer left running would
    // show up as a changed step.
    const int stoppedAt = overlay->spinner->getStep();
    pumpMessages (150);
    EXPECT_EQ (overlay->spinner->getStep(), stoppedAt);

    overlay->hideSpinner();
    EXPECT_FALSE (overlay->spinner->isVisible());
    overlay->showSpinner();
    EXPECT_TRUE (overlay->spinner->isVisible());

    // The card's middle is the card picture, not the grey behind.
    EXPECT_NE (KitTestWindow::pixelOf (*window.app, 100 + 118, 100 + 150), KitTestWindow::pixelOf (*window.app, 90, 90));
    delete overlay;
}

TEST (PageDots, HolderAndDotsAreCentredAndTheActiveDotMoves)
{
    KitTestWindow window;
    auto* dots = new SxCircleTabsComponent (4);
    window.app->addAndMakeVisible (dots);

    dots->buildTabs(); // no width yet: nothing
    EXPECT_EQ (dots->dotHolder, nullptr);

    dots->setBounds (10, 10, 200, 20);
    dots->buildTabs();
    ASSERT_NE (dots->dotHolder, nullptr);
    EXPECT_EQ (dots->dotHolder->getName(), "circleTabHolderComponent");
    // Four dots at 12 pixels each make 48, centred in 200 x 20: (200 - 48) / 2 = 76 and (20 - 10)
    // / 2 = 5.
    EXPECT_EQ (dots->dotHolder->getBounds(), juce::Rectangle<int> (76, 5, 48, 10));
    ASSERT_EQ (dots->dots.size(), 4u);

    const auto active = getKitImage (uiImageSwipeDotActive);
    const auto normal = getKitImage (uiImageSwipeDotNormal);

    auto activeIndex = [&]
    {
        // Stays -1 when no dot carries the active picture; a dot without it must carry the normal
        // one.
        int found = -1;
        for (size_t i = 0; i < dots->dots.size(); ++i)
            if (dots->dots[i]->getImage() == active)
                found = (int) i;
            else
                EXPECT_EQ (dots->dots[i]->getImage(), normal);
        return found;
    };

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (dots->dots[(size_t) i]->getBounds(), juce::Rectangle<int> (12 * i, 0, 7, 7));

    EXPECT_EQ (activeIndex(), 0);
    dots->setActiveTab (2);
    EXPECT_EQ (activeIndex(), 2);
    dots->setActiveTab (4); // outside the dots: nothing
    dots->setActiveTab (-1);
    EXPECT_EQ (activeIndex(), 2);

    // The active dot is drawn in the kit's cyan.
    const auto centre = dots->dotHolder->getBounds().getPosition() + juce::Point<int> (24 + 3, 3);
    EXPECT_GT (KitTestWindow::pixelOf (*dots, centre.x, centre.y).getBlue(), 150);

    // No buildTabs() call follows: the count change alone removes the dots, while the holder stays
    // with a width of 12 * 0 = 0.
    dots->setTabCount (0);
    ASSERT_NE (dots->dotHolder, nullptr);
    EXPECT_EQ (dots->dotHolder->getWidth(), 0);
    EXPECT_TRUE (dots->dots.empty());
    delete dots;
}
