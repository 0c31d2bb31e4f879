// The show-once wizards: when they open, their pages, dots and arrows, and how they close.

#include "extras/wizards/SxInfoWizardController.h"
#include "tests/extras/ExtrasTestSupport.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/painted/SxLabel.h"

#include <gtest/gtest.h>

namespace
{
// The pictures have the page size the tests pass to show, 680 by 477, and one plain colour each,
// so a single pixel tells which page is on screen. From the fourth page on the colours repeat.
std::vector<juce::Image> pagesOf (int count)
{
    const juce::Colour colours[] = { juce::Colours::red, juce::Colours::green, juce::Colours::blue };
    std::vector<juce::Image> pages;

    for (int i = 0; i < count; ++i)
        pages.push_back (makePicture (680, 477, colours[i % 3]));

    return pages;
}

int modalCount()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents();
}

// Compares just the pixel in the middle of each picture, which is enough to tell the dot of the
// current page from the others. Two pictures with the same middle colour count as equal, and an
// invalid one equals nothing.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    return a.isValid() && b.isValid() && a.getPixelAt (a.getWidth() / 2, a.getHeight() / 2) == b.getPixelAt (b.getWidth() / 2, b.getHeight() / 2);
}
} // namespace

// Runs the same rules over the three kinds of wizard. A stored key means "already shown" whether
// it holds "0" or nothing, a missing key means "not shown yet", and force opens the wizard in
// either case.
TEST (ShowOnceWizards, AKeyHoldingZeroOrNothingOpensNothingUnlessForcedAndForcingClearsItAgain)
{
    KitTestWindow window (1100, 800);
    ensurePresetStrip (*window.app);
    auto* settings = window.app->getUserSettings();
    ASSERT_NE (settings, nullptr);

    struct Kind
    {
        juce::String key;
        std::function<juce::Component*(bool)> show;
    };

    const auto picture = makePicture (200, 100, juce::Colours::orange);
    // The cast to Component* gives the three lambdas one return type, so wizards of different
    // classes fit the same table.
    const std::vector<Kind> kinds {
        { "SxInfoWizardControllerShouldOpen_Tips", [&] (bool force)
          { return (juce::Component*) SxInfoWizardController::show (pagesOf (1), "Tips", force, {}, { 680.0f, 477.0f }, false); } },
        { "SxSingleWizardShouldOpen_Tips", [&] (bool force)
          { return (juce::Component*) SxSingleWizardController::show (picture, "Tips", force, false, 40, true); } },
        { "SxWizardControllerShouldOpen_Tips", [&] (bool force)
          { return (juce::Component*) SxWizardController::show (picture, "Tips", force); } },
    };

    for (const auto& kind : kinds)
    {
        for (const juce::String stored : { "0", "" })
        {
            settings->setValue (kind.key, stored);
            const int children = window.app->getNumChildComponents();
            EXPECT_EQ (kind.show (false), nullptr) << kind.key << " holding '" << stored << "'";
            EXPECT_EQ (window.app->getNumChildComponents(), children);
            EXPECT_EQ (modalCount(), 0);

            // The wizard deletes itself on closing, so it is held by a SafePointer, which turns
            // null at that moment and gives the wait below something to watch.
            juce::Component::SafePointer<juce::Component> forced (kind.show (true));
            ASSERT_NE (forced, nullptr) << kind.key;
            EXPECT_TRUE (forced->isCurrentlyModal (false));
            EXPECT_TRUE (settings->containsKey (kind.key));
            EXPECT_EQ (settings->getValue (kind.key, "missing"), "");
            // The fallback of true is used only when the key is missing. Getting false shows that
            // the key is there and that its empty value reads as "do not open".
            EXPECT_FALSE (settings->getBoolValue (kind.key, true));

            // A click outside (or anywhere, for the full-window one) closes and deletes it.
            window.click ({ 2.0f, 2.0f });
            ASSERT_TRUE (pumpUntil ([&]
                                    { return forced == nullptr; }))
                << kind.key;
            EXPECT_EQ (modalCount(), 0);
        }

        // Without the key the wizard opens once by itself.
        settings->removeValue (kind.key);
        juce::Component::SafePointer<juce::Component> first (kind.show (false));
        ASSERT_NE (first, nullptr) << kind.key;
        // Opening writes the empty value at once, while the wizard is still on screen, so it
        // counts as shown however it is closed later.
        EXPECT_EQ (settings->getValue (kind.key, "missing"), "");
        delete first.getComponent();
        window.app->exitModalComponent (nullptr);
    }
}

TEST (ShowOnceWizards, OnePageShowsNoDotsOrArrowsAndAClickOnThePictureClosesIt)
{
    KitTestWindow window (1100, 800);
    ensurePresetStrip (*window.app);
    juce::Component::SafePointer<SxInfoWizardController> wizard (SxInfoWizardController::show (pagesOf (1), "One", true, {}, { 680.0f, 477.0f }, false));
    ASSERT_NE (wizard, nullptr);

    EXPECT_EQ (wizard->getWidth(), 680);
    // The picture area of 477 and the bottom bar of 35 make 512, the height that the positions in
    // the next tests are reckoned from.
    EXPECT_EQ (wizard->getHeight(), 477 + 35);
    EXPECT_FALSE (wizard->pageDotHolder->isVisible());
    EXPECT_FALSE (wizard->rightButton->isVisible());
    EXPECT_FALSE (wizard->leftButton->isVisible());
    // The last argument of show was false, so the button was not created at all. With true and no
    // link it exists but stays hidden, as the test of the link shows.
    EXPECT_EQ (wizard->moreInfoButton, nullptr);

    // The page fills the area above the bottom bar; the bar shows the dark fill.
    EXPECT_EQ (KitTestWindow::pixelOf (*wizard, 340, 200), juce::Colours::red);
    EXPECT_EQ (KitTestWindow::pixelOf (*wizard, 200, 477 + 20), juce::Colour (58, 58, 58));

    // The single page is also the last one, and a press on the picture of the last page closes the
    // wizard.
    window.click (window.positionOf (*wizard, { 340, 200 }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return wizard == nullptr; }));
    EXPECT_EQ (modalCount(), 0);
}

TEST (ShowOnceWizards, ThreePagesHaveDotsEveryNineteenPixelsAndTheBottomBarIgnoresPresses)
{
    KitTestWindow window (1100, 800);
    ensurePresetStrip (*window.app);
    const auto pages = pagesOf (3);
    juce::Component::SafePointer<SxInfoWizardController> wizard (SxInfoWizardController::show (pages, "Three", true, {}, { 680.0f, 477.0f }, false));
    ASSERT_NE (wizard, nullptr);

    // The dots are 9 wide and start at 0, 19 and 38, so the holder is 38 + 9 = 47 wide.
    auto& holder = *wizard->pageDotHolder;
    EXPECT_TRUE (holder.isVisible());
    // 680 / 2 - 47 / 2 = 316.5: the whole-pixel container starts at 316.
    EXPECT_EQ (holder.getBounds(), juce::Rectangle<int> (316, 512 - 35, 47, 35));
    ASSERT_EQ (wizard->pageDots.size(), 3u);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (wizard->pageDots[(size_t) i]->getX(), 19 * i);
        EXPECT_EQ (wizard->pageDots[(size_t) i]->getWidth(), 9);
        EXPECT_EQ (wizard->pageDots[(size_t) i]->getName(), "PageButton" + juce::String (i));
    }

    const auto current = getKitImage ("BlueButton");
    EXPECT_TRUE (sameImage (wizard->pageDots[0]->getImage(), current));
    EXPECT_FALSE (sameImage (wizard->pageDots[1]->getImage(), current));
    // Both arrows are 41 wide and keep 10 from their edge: the right one starts at 680 - 10 - 41 =
    // 629.
    EXPECT_EQ (wizard->rightButton->getBounds(), juce::Rectangle<int> (680 - 51, 512 - 35, 41, 30));
    EXPECT_EQ (wizard->leftButton->getBounds(), juce::Rectangle<int> (10, 512 - 35, 41, 30));
    EXPECT_FALSE (wizard->leftButton->isEnabled());

    // Presses anywhere in the bottom 35 pixels (off the buttons) change nothing.
    for (int y : { 512 - 35, 512 - 20, 511 })
    {
        // 477 is the first row of the bar and 511 the last. At x = 200 the press falls between the
        // left arrow, which ends at 51, and the dots, which start at 316.
        window.click (window.positionOf (*wizard, { 200, y }));
        pumpMessages();
        // A press that closed the wizard would have made the pointer null, so this has to stop the
        // test before currentPage is read.
        ASSERT_NE (wizard, nullptr);
        EXPECT_EQ (wizard->currentPage, 0) << y;
    }

    // A press on the picture turns the page; the arrows turn both ways.
    window.click (window.positionOf (*wizard, { 300, 100 }));
    // Read straight after the click: a press on the picture turns the page at once, while the
    // arrow's click further down is waited for.
    EXPECT_EQ (wizard->currentPage, 1);
    EXPECT_TRUE (sameImage (wizard->pageDots[1]->getImage(), current));
    EXPECT_TRUE (wizard->leftButton->isEnabled());
    EXPECT_EQ (KitTestWindow::pixelOf (*wizard, 340, 200), juce::Colours::green);

    window.click (window.positionOf (*wizard->leftButton, { 20, 15 }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return wizard->currentPage == 0; }));
    EXPECT_FALSE (wizard->leftButton->isEnabled());

    window.click (window.positionOf (*wizard, { 300, 100 }));
    window.click (window.positionOf (*wizard, { 300, 100 }));
    EXPECT_EQ (wizard->currentPage, 2);
    EXPECT_FALSE (wizard->rightButton->isEnabled());

    // On the last page a press closes the wizard.
    window.click (window.positionOf (*wizard, { 300, 100 }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return wizard == nullptr; }));
    EXPECT_EQ (modalCount(), 0);
}

TEST (ShowOnceWizards, MoreInfoOpensTheInfoPageForInfoPageInAnyCaseAndOtherLinksAsAddresses)
{
    // The window is given this component, and the test keeps the plain pointer to read which of
    // the two ways, info page or address, was taken.
    auto* app = new RecordingAppComponent();
    KitTestWindow window (1100, 800, app);
    ensurePresetStrip (*app);

    for (const juce::String link : { "infoPage", "INFOPAGE", "InfoPage", "https://www.orlomet.com/tips" })
    {
        juce::Component::SafePointer<SxInfoWizardController> wizard (SxInfoWizardController::show (pagesOf (2), "Info", true, link, { 680.0f, 477.0f }, true));
        ASSERT_NE (wizard, nullptr);
        ASSERT_NE (wizard->moreInfoButton, nullptr);
        EXPECT_TRUE (wizard->moreInfoButton->isVisible());
        EXPECT_EQ (wizard->moreInfoButton->getBounds(), juce::Rectangle<int> (680 - 161, 512 - 31, 100, 23));

        window.clickWithPointer (window.positionOf (*wizard->moreInfoButton, { 50, 11 }));
        // The result of the wait is not checked here. If nothing opened, the comparisons below
        // fail and name what is missing.
        pumpUntil ([&]
                   { return app->infoPageOpened + app->openedLinks.size() > 0; });

        if (link.startsWith ("https"))
        {
            EXPECT_EQ (app->infoPageOpened, 0);
            EXPECT_EQ (app->openedLinks, juce::StringArray (link));
        }
        else
        {
            EXPECT_EQ (app->infoPageOpened, 1) << link;
            EXPECT_TRUE (app->openedLinks.isEmpty());
        }

        ASSERT_NE (wizard, nullptr); // the link leaves the wizard open on its page
        EXPECT_EQ (wizard->currentPage, 0);
        wizard->close();
        // The counts go back to zero for the next link, as the checks expect exactly one opening
        // for each.
        app->infoPageOpened = 0;
        app->openedLinks.clear();
    }

    // Without a link the button exists but does not show.
    auto* noLink = SxInfoWizardController::show (pagesOf (2), "Info", true, {}, { 680.0f, 477.0f }, true);
    ASSERT_NE (noLink, nullptr);
    EXPECT_FALSE (noLink->moreInfoButton->isVisible());
    noLink->close();
}

// The 400 by 300 picture is shown at 200 by 150, and the expected positions follow from that size
// in a window of 1000 by 700.
TEST (ShowOnceWizards, SingleAndFullWindowWizardsPlaceTheirPictureAtHalfSize)
{
    KitTestWindow window (1000, 700);
    const auto picture = makePicture (400, 300, juce::Colours::yellow);

    auto* centred = SxSingleWizardController::show (picture, "Centre", true, false, 0, true);
    ASSERT_NE (centred, nullptr);
    EXPECT_EQ (centred->getBounds(), juce::Rectangle<int> (500 - 100, (700 - 150) / 2, 200, 150));
    centred->close();

    juce::Component::SafePointer<SxSingleWizardController> bottom (SxSingleWizardController::show (picture, "Bottom", true, true, 40, false));
    ASSERT_NE (bottom, nullptr);
    // Measured from the lower edge: the height of 150 and the distance of 40 passed to show make
    // 190, so the top is at 510.
    EXPECT_EQ (bottom->getBounds(), juce::Rectangle<int> (400, 700 - 190, 200, 150));
    EXPECT_TRUE (pumpUntil ([&]
                            { return bottom->getAlpha() == 1.0f; })); // faded in
    window.click (window.positionOf (*bottom, { 100, 75 }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return bottom == nullptr; }));

    juce::Component::SafePointer<SxWizardController> full (SxWizardController::show (picture, "Full", true));
    ASSERT_NE (full, nullptr);
    EXPECT_EQ (full->getBounds(), window.app->getLocalBounds());
    // The component covers the whole app, and the picture is centred inside it at 500 - 100 = 400
    // and 350 - 75 = 275.
    EXPECT_EQ (full->getPictureArea(), juce::Rectangle<int> (500 - 100, 350 - 75, 200, 150));
    EXPECT_EQ (KitTestWindow::pixelOf (*full, 500, 350), juce::Colours::yellow);
    // At x = 200 the point lies left of the picture, which starts at 400, so this is the partly
    // transparent fill around it.
    EXPECT_EQ (KitTestWindow::pixelOf (*full, 200, 350).getAlpha(), 195);
    window.click ({ 20.0f, 20.0f });
    ASSERT_TRUE (pumpUntil ([&]
                            { return full == nullptr; }));
    EXPECT_EQ (modalCount(), 0);
}
