// The real program's alerts, About box and colour picker (ProgramWindowFixture.h):
// "Cannot Open Photo" closes on Return and on Escape, the About box on Escape, and a click
// in the colour field of an effect panel's picker picks the colour shown there; every key
// and click goes through the X server to the program's window.

#include "tests/app/ProgramWindowFixture.h"

#include <cmath>

using namespace programwindow;

namespace
{
// A band across the view that the alert dropping from under the menu bar covers, and one
// that the About box (centred over the view) covers.
const juce::Rectangle<int> alertBand { 266, 110, 500, 70 };
const juce::Rectangle<int> aboutArea { 238, 200, 300, 100 };

// The Help menu's title and its first item (About).
constexpr juce::Point<int> helpMenu { 210, 11 }, aboutItem { 250, 37 };

/** Share of the pixels near a grey: the kit panels' dark fill (grey 32) is the alert's
    body, the rounded box's fill (grey 0.21) the About box's.
*/
double greyShare (const std::vector<std::uint32_t>& rgb, std::uint32_t grey)
{
    if (rgb.empty())
        return 0.0;
    const auto near = std::count_if (rgb.begin(), rgb.end(), [grey] (std::uint32_t c)
                                     { return closeColours (c, grey, 3); });
    return (double) near / (double) rgb.size();
}

double panelShare (const std::vector<std::uint32_t>& rgb) { return greyShare (rgb, 0x202020); }
double aboutBoxShare (const std::vector<std::uint32_t>& rgb) { return greyShare (rgb, 0x363636); }
} // namespace

TEST_F (ProgramWindow, ReturnOrEscapeClosesCannotOpenPhoto)
{
    const auto damaged = root.getChildFile ("damaged.jpg");
    ASSERT_TRUE (damaged.replaceWithText ("not a picture at all"));

    for (const char* key : { "Return", "Escape" })
    {
        SCOPED_TRACE (key);

        // Started with a damaged photo: the alert drops over the empty window.
        ASSERT_NO_FATAL_FAILURE (start ({ damaged.getFullPathName() }));
        ASSERT_NO_FATAL_FAILURE (waitForWindow ("Vantroke"));
        ASSERT_TRUE (soon ([&]
                           { return panelShare (readArea (alertBand)) > 0.5; }))
            << "no alert showed";
        saveScreenshotIfAsked ((std::string ("program-cannot-open-") + key).c_str());

        restPointer();
        session->pressKey (key);
        EXPECT_TRUE (soon ([&]
                           { return panelShare (readArea (alertBand)) < 0.1; }))
            << key << " left the alert open";

        quit();
    }
}

TEST_F (ProgramWindow, EscapeClosesTheAboutBox)
{
    ASSERT_NO_FATAL_FAILURE (launch());

    // Help > About, then Escape: the box goes as a click beside it would take it.
    ASSERT_LT (aboutBoxShare (readArea (aboutArea)), 0.05);
    // The menu lights the item under the pointer on its own timer and takes a release only
    // on a lit item: the pointer goes there once the menu is open, the click once it is lit
    // (the lit row stands out from the top bar the menu drops over).
    const juce::Rectangle<int> aboutRow { 190, 30, 100, 12 };
    const auto beforeMenu = readArea (aboutRow);
    click (helpMenu);
    const auto itemOnScreen = onScreen (aboutItem);
    session->movePointer (itemOnScreen.x, itemOnScreen.y);
    ASSERT_FALSE (waitForArrival (aboutRow, beforeMenu).empty()) << "the About item never lit";
    juce::Thread::sleep (300); // a menu takes a release as a choice only after 250 ms
    click (aboutItem);
    ASSERT_TRUE (soon ([&]
                       { return aboutBoxShare (readArea (aboutArea)) > 0.4; }))
        << "the About box never showed";
    saveScreenshotIfAsked ("program-about");
    restPointer();
    session->pressKey ("Escape");
    EXPECT_TRUE (soon ([&]
                       { return aboutBoxShare (readArea (aboutArea)) < 0.05; }))
        << "Escape left the About box open";

    quit();
}

TEST_F (ProgramWindow, ReturnOrEscapeClosesCannotOpenPhotoOpenedThroughTheChooser)
{
    ASSERT_NO_FATAL_FAILURE (launch());
    const auto damaged = root.getChildFile ("damaged.jpg");
    ASSERT_TRUE (damaged.replaceWithText ("not a picture at all"));

    // The get-photo button as it looks while the window takes clicks (the application
    // disables its top bar while a modal alert is up).
    const juce::Rectangle<int> photoButtonArea { getPhotoButton.x - 12, getPhotoButton.y - 12, 24, 24 };
    restPointer();
    const auto enabledLook = readArea (photoButtonArea);

    for (const char* key : { "Return", "Escape" })
    {
        SCOPED_TRACE (key);
        // The alert before is taken down 0.6 s after its key; a click on the photo button
        // before then can open no chooser (seen about every other run), which is not what
        // this test is about.
        juce::Thread::sleep (1500);
        click (getPhotoButton);
        ASSERT_NO_FATAL_FAILURE (typeIntoChooser ("Image Selection", damaged.getFullPathName()));
        session->pressKey ("Return");
        session->pressKey ("Return");
        ASSERT_TRUE (soon ([&]
                           { return panelShare (readArea (alertBand)) > 0.5; }))
            << "no alert showed";

        restPointer();
        session->pressKey (key);
        EXPECT_TRUE (soon ([&]
                           { return panelShare (readArea (alertBand)) < 0.1; }))
            << key << " left the alert open";

        // The alert has left modal state once the window's buttons take clicks again.
        ASSERT_TRUE (soon ([&]
                           { return differingShare (enabledLook, readArea (photoButtonArea)) < 0.01; }));
    }

    quit();
}

//==============================================================================
// The colour picker of an effect panel: its colour field is there and a click in it picks
// the colour it shows.
namespace
{
// On the crumple page the background panel shows whole, in its Color style: the swatch
// beside "Strength" (white), and, in the pop-over it opens, the colour field's painted
// area (the selector's field less its 7-pixel edge).
constexpr juce::Point<int> backgroundSwatch { 990, 440 };
const juce::Rectangle<int> fieldInside { 674, 336, 233, 174 };

/** The field's rule: saturation across, value down, at the hue of the colour shown (white
    keeps hue 0, red), worked out by hand for hue 0: red = v, green = blue = v (1 - s).
*/
std::uint32_t fieldColourAt (juce::Point<int> inWindow)
{
    const double s = (double) (inWindow.x - fieldInside.getX()) / fieldInside.getWidth();
    const double v = 1.0 - (double) (inWindow.y - fieldInside.getY()) / fieldInside.getHeight();
    const auto byte = [] (double x)
    { return (std::uint32_t) std::lround (x * 255.0); };
    return (byte (v) << 16) | (byte (v * (1.0 - s)) << 8) | byte (v * (1.0 - s));
}
} // namespace

TEST_F (ProgramWindow, AClickInThePickersColourFieldPicksTheColourShownThere)
{
    ASSERT_NO_FATAL_FAILURE (launch());
    afterRender ([&]
                 { click (segmentCrumple); });

    const auto swatchArea = juce::Rectangle<int> (backgroundSwatch.x - 4, backgroundSwatch.y - 4, 8, 8);
    ASSERT_TRUE (closeColours (readArea (swatchArea)[0], 0xffffff, 2)) << "the background swatch is not where it was";
    const auto noField = readArea (fieldInside);
    click (backgroundSwatch);
    ASSERT_FALSE (waitForArrival (fieldInside, noField).empty()) << "no colour field showed";
    saveScreenshotIfAsked ("program-picker-field");

    // Three quarters across, a quarter down: what the field shows there is the rule's colour.
    const juce::Point<int> at { fieldInside.getX() + 175, fieldInside.getY() + 43 };
    const auto expected = fieldColourAt (at);
    const auto shown = readArea ({ at.x, at.y, 1, 1 })[0];
    EXPECT_TRUE (closeColours (shown, expected, 3)) << std::hex << shown << " shown, " << expected << " by the rule";

    // The click picks it: the swatch shows it and the effect renders with it.
    const int rendersBefore = renders.load();
    click (at);
    EXPECT_TRUE (soon ([&]
                       { return closeColours (readArea (swatchArea)[0], expected, 2); }))
        << std::hex << readArea (swatchArea)[0] << " on the swatch, " << expected << " picked";
    EXPECT_TRUE (soon ([&]
                       { return renders.load() > rendersBefore; }))
        << "the picked colour was not reported (nothing rendered)";

    restPointer();
    session->pressKey ("Escape"); // closes the pop-over
    EXPECT_TRUE (soon ([&]
                       { return differingShare (noField, readArea (fieldInside)) < 0.5; }));
    quit();
}
