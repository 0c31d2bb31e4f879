// The colour selector's swatch rows and their menu, in a window, pressed through its peer.

#include "extras/colour/SxColourSelectorBase.h"
#include "tests/app/MenuTestSupport.h"
#include "tests/widgets/KitTestWindow.h"

#include <gtest/gtest.h>

namespace
{
/** A selector that offers swatches of its own. */
class SwatchSelector : public SxColourSelectorBase
{
public:
    explicit SwatchSelector (int count)
        : SxColourSelectorBase (showColourspace | showSliders | showColourAtTop, 4, 4)
    {
        for (int i = 0; i < count; ++i)
            colours.push_back (juce::Colour ((juce::uint8) (20 * i), (juce::uint8) 100, (juce::uint8) (200 - 10 * i)));
    }

    int getNumSwatches() const override { return (int) colours.size(); }
    juce::Colour getSwatchColour (int i) const override { return colours[(size_t) i]; }

    void setSwatchColour (int i, const juce::Colour& c) override
    {
        colours[(size_t) i] = c;
        ++stores;
    }

    std::vector<juce::Colour> colours;
    int stores = 0;
};

struct Counter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** Presses the swatch and picks the menu row (0 the first item, 2 the one after the
    separator) as a user's press and release would. False when no menu showed.
*/
bool chooseFromSwatchMenu (GuiTestWindow& window, juce::Component& swatch, int row)
{
    window.waitPastDoubleClick();
    window.press (window.positionOf (swatch, swatch.getLocalBounds().getCentre()));
    window.release (window.positionOf (swatch, swatch.getLocalBounds().getCentre()));

    if (! pumpUntil ([]
                     { return findMenuWindow() != nullptr; }, 2000))
        return false;

    auto* menu = findMenuWindow();

    if (row >= menu->getNumChildComponents())
        return false;

    auto& item = *menu->getChildComponent (row);
    // A menu follows the pointer itself and takes a release as a choice only from 250 ms
    // after it opened (strictly later: a release at 250 ms is ignored).
    juce::Desktop::setMousePosition (item.localPointToGlobal (item.getLocalBounds().getCentre()));
    pumpMessages (400);
    sendMouseThroughPeer (item, item.getLocalBounds().getCentre(), {});
    pumpMessages (50);
    sendMouseThroughPeer (item, item.getLocalBounds().getCentre(), juce::ModifierKeys::leftButtonModifier);
    sendMouseThroughPeer (item, item.getLocalBounds().getCentre(), {});
    return pumpUntil ([]
                      { return findMenuWindow() == nullptr; });
}
} // namespace

TEST (ColourSelectorSwatches, TenSwatchesLayOutEightAndTwoUnderTheSliders)
{
    SwatchSelector selector (10);
    selector.setSize (300, 300);

    // Two rows: 4 + 22 x 2. Three sliders of 23 from 300 - 4 - 70 - 48 = 178; the swatches
    // start a gap below them, at 178 + 69 + 4 = 251; each (300 - 16) / 8 = 35 wide.
    EXPECT_EQ (selector.getSwatchSpace(), 4 + 44);
    EXPECT_EQ (selector.getSlider (0)->getY(), 178);
    ASSERT_EQ (selector.getNumSwatchComponents(), 10);
    EXPECT_EQ (selector.getSwatchComponent (0)->getBounds(), juce::Rectangle<int> (10, 253, 31, 18));
    EXPECT_EQ (selector.getSwatchComponent (7)->getBounds(), juce::Rectangle<int> (8 + 7 * 35 + 2, 253, 31, 18));
    EXPECT_EQ (selector.getSwatchComponent (8)->getBounds(), juce::Rectangle<int> (10, 275, 31, 18));
    EXPECT_EQ (selector.getSwatchComponent (9)->getBounds(), juce::Rectangle<int> (45, 275, 31, 18));

    // Eight fill one row; none take no room and make no component.
    SwatchSelector eight (8);
    eight.setSize (300, 300);
    EXPECT_EQ (eight.getSwatchSpace(), 4 + 22);
    EXPECT_EQ (eight.getSwatchComponent (7)->getY(), eight.getSwatchComponent (0)->getY());
    SwatchSelector none (0);
    none.setSize (300, 300);
    EXPECT_EQ (none.getSwatchSpace(), 0);
    EXPECT_EQ (none.getNumSwatchComponents(), 0);
    EXPECT_EQ (none.getSlider (0)->getY(), 226);
}

TEST (ColourSelectorSwatches, TheMenuTakesTheSwatchQuietlyAndStoresOnlyADifferentColour)
{
    KitTestWindow window (900, 600);
    SwatchSelector selector (10);
    window.app->getEffectControlComponent()->addAndMakeVisible (selector);
    selector.setBounds (0, 0, 256, 300);
    Counter counter;
    selector.addChangeListener (&counter);

    // The swatch shows its colour.
    auto& third = *selector.getSwatchComponent (3);
    EXPECT_EQ (KitTestWindow::pixelOf (third, 3, 3), selector.colours[3]);

    ASSERT_TRUE (chooseFromSwatchMenu (window, third, 0));
    EXPECT_EQ (selector.getCurrentColour(), selector.colours[3]);
    pumpMessages (50);
    EXPECT_EQ (counter.count, 0);

    selector.setCurrentColour (juce::Colour (1, 2, 3), false);
    auto& fifth = *selector.getSwatchComponent (4);
    ASSERT_TRUE (chooseFromSwatchMenu (window, fifth, 2));
    EXPECT_EQ (selector.colours[4], juce::Colour (1, 2, 3));
    EXPECT_EQ (selector.stores, 1);
    EXPECT_TRUE (pumpUntil ([&]
                            { return KitTestWindow::pixelOf (fifth, 3, 3) == juce::Colour (1, 2, 3); }));

    // The same colour again: nothing stored.
    ASSERT_TRUE (chooseFromSwatchMenu (window, fifth, 2));
    EXPECT_EQ (selector.stores, 1);

    // A swatch deleted while its menu is open: the menu goes quietly, nothing is stored.
    window.press (window.positionOf (fifth, { 5, 5 }));
    window.release (window.positionOf (fifth, { 5, 5 }));
    ASSERT_TRUE (pumpUntil ([]
                            { return findMenuWindow() != nullptr; }));
    selector.colours.resize (9);
    selector.resized(); // the swatches are made again
    closeMenus();
    EXPECT_EQ (selector.stores, 1);
    selector.removeChangeListener (&counter);
}
