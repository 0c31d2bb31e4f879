// The real program's alerts and About box answer the keyboard (ProgramWindowFixture.h):
// "Cannot Open Photo" closes on Return and on Escape, the About box on Escape, each key
// sent through the X server to the program's window.

#include "tests/app/ProgramWindowFixture.h"

using namespace programwindow;

namespace
{
// A band across the view that the alert dropping from under the menu bar covers, and one
// that the About box (centred over the view) covers.
const juce::Rectangle<int> alertBand { 266, 110, 500, 70 };
const juce::Rectangle<int> aboutArea { 238, 200, 300, 100 };

// The Help menu's title, its first item (About) and an area its open menu covers.
constexpr juce::Point<int> helpMenu { 210, 11 }, aboutItem { 250, 37 };
const juce::Rectangle<int> helpMenuArea { 200, 26, 150, 24 };

/** Share of the pixels in the kit panels' dark fill (grey 32), which the alert's body is. */
double panelShare (const std::vector<std::uint32_t>& rgb)
{
    if (rgb.empty())
        return 0.0;
    const auto dark = std::count_if (rgb.begin(), rgb.end(), [] (std::uint32_t c)
                                     { return closeColours (c, 0x202020, 6); });
    return (double) dark / (double) rgb.size();
}
} // namespace

TEST_F (ProgramWindow, ReturnOrEscapeClosesCannotOpenPhotoAndEscapeClosesTheAboutBox)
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

        if (std::string (key) == "Escape")
        {
            // Help > About, then Escape: the box goes as a click beside it would take it.
            const auto noBox = readArea (aboutArea);
            const auto closedMenu = readArea (helpMenuArea);
            click (helpMenu);
            ASSERT_FALSE (waitForArrival (helpMenuArea, closedMenu).empty()) << "the Help menu did not open";
            juce::Thread::sleep (300); // a menu takes a release as a choice only after 250 ms
            click (aboutItem);
            ASSERT_FALSE (waitForArrival (aboutArea, noBox).empty()) << "the About box never showed";
            saveScreenshotIfAsked ("program-about");
            restPointer();
            session->pressKey ("Escape");
            EXPECT_TRUE (waitForReturn (aboutArea, noBox)) << "Escape left the About box open";
        }

        quit();
    }
}
