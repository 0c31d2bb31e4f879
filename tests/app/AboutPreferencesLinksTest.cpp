// The about box, the preferences sheet's slide, the tool-tip window and the links to the
// maker's pages.

#include "app/GenericAppComponent.h"
#include "app/OrloMainWindow.h"
#include "app/VantrokeAppComponent.h"
#include "platform/SxDesktopLauncher.h"
#include "tests/app/MenuTestSupport.h"
#include "tests/platform/RecordingOpener.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/lookandfeel/SxMainLookAndFeel.h"
#include "widgets/painted/SxLabel.h"

#include <gtest/gtest.h>

// Opens the box through its command, checks its place, labels and icon, then closes it with a real
// pointer click. While it is open the box is modal and the controls are disabled; both the
// deletion of the box and the return of the controls are checked at the end.
TEST (AboutBox, ShowsTheProductVersionAndCompanyOverThePictureUntilAClickOutside)
{
    KitTestWindow window (900, 600, new ProductComponent());
    auto& app = *window.app;
    window.loadPhoto();
    app.enableControls();

    // The application's preset strip open at the bottom: the box centres above it, left
    // of the panel.
    auto* strip = app.findChildWithID ("presetControlComponent");
    ASSERT_NE (strip, nullptr);
    strip->setVisible (true);
    // The expression lists left, top, right and bottom, so the strip is 900 wide and 155 high from
    // y = 444.
    strip->setBounds ("0, 444, left + 900, top + 155");

    ASSERT_TRUE (app.getCommandManager()->invokeDirectly (GenericAppComponent::aboutCommand, false));
    auto* box = findByName (app, "aboutBox");
    ASSERT_NE (box, nullptr);
    // The centre is taken in the area left over, 900 - 256 wide and 444 high: x = 322 - 200 = 122
    // and y = 222 - 98 = 124.
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> ((900 - 256) / 2 - 200, 444 / 2 - 98, 400, 197));
    EXPECT_TRUE (box->isCurrentlyModal (false));
    EXPECT_FALSE (app.controlsEnabled);
    EXPECT_FALSE (app.alertSoundAllowed); // a click outside it stays silent

    struct Expected
    {
        const char* name;
        const char* text;
        juce::Rectangle<int> bounds;
    };

    // The labels are 20 high but only 18 apart, so neighbours overlap by 2 pixels.
    for (const auto& e : { Expected { "AboutBoxNameLabel", "Vantroke - x64", { 174, 53, 190, 20 } },
                           Expected { "AboutBoxCompanyLabel", "Orlomet Software", { 174, 71, 190, 20 } },
                           Expected { "AboutBoxVersionLabel", "Version : 1.8", { 174, 89, 190, 20 } } })
    {
        auto* label = dynamic_cast<SxLabel*> (findByName (*box, e.name));
        ASSERT_NE (label, nullptr) << e.name;
        EXPECT_EQ (label->getText(), e.text);
        EXPECT_EQ (label->getBounds(), e.bounds) << e.name;
        EXPECT_FLOAT_EQ (label->getFont().getHeight(), 15.0f);
        EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (250, 250, 250));
        // Both flags start as true so that the check passes only if the label really reports
        // false. Clicks on the text then go to what lies beneath it.
        bool clicksOnLabel = true, clicksOnChildren = true;
        label->getInterceptsMouseClicks (clicksOnLabel, clicksOnChildren);
        EXPECT_FALSE (clicksOnLabel);
    }

    auto* rounded = findByName (*box, "aboutBoxRounded");
    ASSERT_NE (rounded, nullptr);
    EXPECT_EQ (rounded->getBounds(), box->getLocalBounds());
    ASSERT_EQ (rounded->getNumChildComponents(), 1);
    auto* icon = dynamic_cast<juce::ImageComponent*> (rounded->getChildComponent (0));
    ASSERT_NE (icon, nullptr);
    EXPECT_EQ (icon->getBounds(), juce::Rectangle<int> (34, 33, 130, 130));
    EXPECT_TRUE (icon->getImage().isValid()); // the application's icon

    pumpMessages (50);
    saveSnapshot (window, "about-box.png");
    // The snapshot is cut to the box, so (100, 100) counts from the box's corner and falls inside
    // the icon, which covers 34..163 both ways.
    const auto shot = window.createComponentSnapshot (box->getBounds());
    EXPECT_NE (shot.getPixelAt (100, 100), KitTestWindow::pixelOf (app, 10, 10)); // drawn over the picture

    // The pointer turns null when the box is deleted. It has to be taken before the click, as the
    // raw pointer may dangle afterwards.
    juce::Component::SafePointer<juce::Component> alive (box);
    // (20, 20) is outside the box, whose top left corner is (122, 124).
    window.clickWithPointer (window.positionOf (app, { 20, 20 }));
    EXPECT_TRUE (pumpUntil ([&]
                            { return alive == nullptr; }));
    EXPECT_TRUE (app.controlsEnabled);
    window.app->setDocumentImage (nullptr);
    window.app->previewImage = nullptr;
}

// Follows one sheet through its life: opened above the edge, slid down, closed and deleted.
// Requests made at the wrong moment, such as a second opening or a close during either slide, must
// change nothing.
TEST (PreferencesSheet, SlidesDownToMinus26AndASecondCloseWhileItSlidesUpDoesNothing)
{
    KitTestWindow window (900, 600, new ProductComponent());
    auto& app = *window.app;
    window.loadPhoto();
    app.enableControls();

    ASSERT_TRUE (app.getCommandManager()->invokeDirectly (GenericAppComponent::preferencesCommand, false));
    auto* sheet = app.getPreferencesSheet();
    ASSERT_NE (sheet, nullptr);
    // A top of -236 with a height of 235 puts the bottom at -1, just out of sight.
    EXPECT_EQ (sheet->getBounds(), juce::Rectangle<int> (450 - 225, -236, 450, 235)); // wholly above the edge
    EXPECT_TRUE (sheet->isCurrentlyModal (false));
    EXPECT_TRUE (app.alertSoundAllowed);
    EXPECT_FALSE (app.controlsEnabled);

    app.showPreferences(); // one sheet at a time
    EXPECT_EQ (app.getPreferencesSheet(), sheet);

    app.closePreferences(); // ignored while it slides down
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! app.animator.isAnimating (sheet); }));
    // At rest the top 26 pixels stay hidden above the edge, so 209 of the 235 show.
    EXPECT_EQ (sheet->getY(), -26);
    // The extra wait shows that the early close was dropped and not merely postponed until the
    // slide ended.
    pumpMessages (400);
    ASSERT_EQ (app.getPreferencesSheet(), sheet);

    // The last position the sheet had before it went.
    struct LastY : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component& c, bool, bool) override { y = c.getY(); }
        int y = 0;
    } last;
    // Added only after the slide down has finished, so the listener sees just the movements of the
    // closing slide.
    sheet->addComponentListener (&last);

    juce::Component::SafePointer<juce::Component> alive (sheet);
    // A plain label with this name is enough to start the close: controlChanged is called
    // directly, without a click on the sheet's own button.
    juce::Label done ("savePreferenceDoneButton");
    app.controlChanged (&done);
    // The slide starts at once (backing down a little first, then up); a pause here could
    // outlast the whole slide on a loaded machine.
    EXPECT_TRUE (app.animator.isAnimating (sheet));
    app.controlChanged (&done); // mid-slide: nothing
    app.closePreferences();
    EXPECT_TRUE (sheet->isCurrentlyModal (false)); // modal until it is deleted

    ASSERT_TRUE (pumpUntil ([&]
                            { return alive == nullptr; }));
    // The slide ends at -308, well beyond the -236 where the sheet started. The value comes from
    // the listener because the sheet no longer exists.
    EXPECT_EQ (last.y, -26 - 235 - 47);
    EXPECT_EQ (app.getPreferencesSheet(), nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_TRUE (app.controlsEnabled);
    pumpMessages (400); // no second deletion or slide arrives
    window.app->setDocumentImage (nullptr);
    window.app->previewImage = nullptr;
}

TEST (Tooltips, TheWindowIsADesktopWindowOfItsOwnDrawnByTheMainLook)
{
    KitTestWindow window (900, 600, new ProductComponent());
    auto& app = *window.app;
    // Without a stored value the test does not depend on a choice saved by an earlier run.
    app.getUserSettings()->removeValue ("showToolTips");
    app.deleteTooltipWindow();
    app.deleteTooltipWindow(); // harmless without one
    app.createTooltipWindow();
    auto* tips = app.getTooltipWindow();
    ASSERT_NE (tips, nullptr);
    // Having no parent component means that the window stands on the desktop and is not a child of
    // the application's component.
    EXPECT_EQ (tips->getParentComponent(), nullptr);
    EXPECT_EQ (&tips->getLookAndFeel(), &app.getLookAndFeel());
    EXPECT_NE (dynamic_cast<SxMainLookAndFeel*> (&tips->getLookAndFeel()), nullptr);
    app.createTooltipWindow();
    EXPECT_EQ (app.getTooltipWindow(), tips); // one at a time
    app.deleteTooltipWindow();
}

// Checks the real launching path with an opener that records what it is given. The refused
// addresses go first, so a launch caused by one of them would show up in the final list.
TEST (Links, TheMakerPagesGoToTheOpenerAsOneArgumentAndOtherSchemesNowhere)
{
    struct InfoPageProduct : ProductComponent
    {
        void openProductInfoPage() override { openURL ("https://" + getMakerWebHost() + "/vantroke/info-Desktop.html"); }
    };

    const RecordingOpener opener;
    KitTestWindow window (900, 600, new InfoPageProduct());
    auto& app = *window.app;

    // The first address is on an ordinary web host and is refused for its plain http alone.
    for (const auto* refused : { "http://www.orlomet.com/", "file:///etc/passwd", "ftp://www.orlomet.com/x", "javascript:alert(1)", "smb://host/share" })
        app.openURL (refused);

    ASSERT_TRUE (app.getCommandManager()->invokeDirectly (GenericAppComponent::productInfoCommand, false));
    // Waiting for each launch before the next command keeps the order of the recorded lines fixed.
    ASSERT_TRUE (opener.waitForLaunches (1));
    ASSERT_TRUE (app.getCommandManager()->invokeDirectly (GenericAppComponent::makerProductsCommand, false));
    ASSERT_TRUE (opener.waitForLaunches (2));
    // Each launch leaves two lines, the argument count and the argument. The exact match shows
    // that only the two https links were launched, each as a single argument.
    EXPECT_EQ (opener.lines(), juce::StringArray (juce::String ("argc=1"), "arg=https://" + getMakerWebHost() + "/vantroke/info-Desktop.html", juce::String ("argc=1"), "arg=" + getStoreDeveloperPageLink()));
}

// Reaches the same page by two routes, the button and the menu, in the complete main window. Only
// openURL is replaced, so the handling between the click and the link is the application's own.
TEST (Links, TheInfoButtonAndHelpOrlometInfoOpenTheProductsInfoPage)
{
    // The product's component with an openURL that keeps the links instead of launching them.
    struct RecordingLinks : VantrokeAppComponent
    {
        void openURL (const juce::String& link) override { links.add (link); }
        juce::StringArray links;
    };

    const RecordingApplication application;
    // The factory must be in place before the window is constructed, since the window gets its
    // main component from it; the cast to RecordingLinks below depends on that.
    const ScopedMainComponentFactory factory ([]
                                              { return new RecordingLinks(); });
    OrloMainWindow window;
    // The click further down is sent through the window's peer, so the peer must exist first.
    ASSERT_TRUE (pumpUntil ([&]
                            { return window.isShowing() && window.getPeer() != nullptr; }));
    auto& app = *dynamic_cast<RecordingLinks*> (window.mainComponent);

    // "info-Desktop.html" in the folder "vantroke" of the maker's web host.
    const auto page = "https://" + getMakerWebHost() + "/vantroke/info-Desktop.html";

    // The top bar's "i" button, clicked with the pointer.
    auto* info = findByName (app, "infoButton");
    ASSERT_NE (info, nullptr);
    ASSERT_TRUE (info->isShowing());
    const auto centre = info->getLocalBounds().getCentre();
    // The desktop expects screen coordinates, while the click below takes the same point in the
    // button's own coordinates.
    juce::Desktop::setMousePosition (info->localPointToGlobal (centre));
    pumpMessages (20);
    clickThroughPeer (*info, centre);
    ASSERT_TRUE (pumpUntil ([&]
                            { return app.links.size() == 1; }));
    EXPECT_EQ (app.links[0], page);

    // Help > "Orlomet Info".
    ASSERT_TRUE (chooseMenuItem (window, 3, "Orlomet Info"));
    // The list still holds the button's link, so the menu's link is the second entry.
    ASSERT_TRUE (pumpUntil ([&]
                            { return app.links.size() == 2; }));
    EXPECT_EQ (app.links[1], page);
}
