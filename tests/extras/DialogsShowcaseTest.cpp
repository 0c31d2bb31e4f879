// A picture of the auxiliary dialogs for people to look at (extras-dialogs-showcase.png in
// the build folder): above, the source-wizard panel, a colour selector with swatches and
// the palette list with its close marks; below, the slid-in image-list panel and the share
// pop-over with its recommended apps. The checks make sure they were drawn.

#include "app/VantrokeAppComponent.h"
#include "extras/colour/SxColorPaletteList.h"
#include "extras/colour/SxColourSelectorBase.h"
#include "extras/dialogs/SelectSourceWizardUI.h"
#include "extras/dialogs/SxGenericSlideLayoutComponent.h"
#include "extras/share/SxProShareController.h"
#include "tests/extras/ExtrasTestSupport.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/popups/SxCallOutBox.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
// Two scopes each build their own window, pose the components in it and leave one snapshot behind,
// in top and then in bottom. Both images are declared outside the scopes, so they outlive the
// windows, and are finally stacked on one sheet and saved as a PNG. Panels slide in and close
// through the message loop, so each step pumps messages until the expected state is reached before
// it goes on. The palettes come from files on disk, which the test writes itself and removes
// afterwards.
class ShowcaseSelector : public SxColourSelectorBase
{
public:
    ShowcaseSelector()
        : SxColourSelectorBase (showColourspace | showSliders | showColourAtTop, 4, 4)
    {
        setCurrentColour (juce::Colour (200, 120, 40), false);
    }

    int getNumSwatches() const override { return 10; }
    // Hue steps by a tenth, so swatch 5 gets 0.5; the last one stops at 0.9 because hue 1.0 would
    // repeat the red of swatch 0.
    juce::Colour getSwatchColour (int i) const override { return juce::Colour::fromHSV ((float) i / 10.0f, 0.8f, 0.9f, 1.0f); }
};

struct Chooser : SxColorPaletteListCallback
{
};

void savePalette (const juce::String& name, juce::Colour colour)
{
    SxPropertySet set;
    set.setValue ("totalColors", 1);
    // Red sits in the second-lowest byte and blue in the highest, over a fixed 0xFF: (190, 90, 30)
    // becomes 0x1E5ABEFF. This is not JUCE's ARGB order, so getARGB() cannot replace it.
    const std::vector<uint32_t> colours { 0xFFu | (uint32_t) colour.getRed() << 8 | (uint32_t) colour.getGreen() << 16 | (uint32_t) colour.getBlue() << 24 };
    // When no files can be resolved for the name, nothing is written and the test carries on
    // without that palette.
    if (const auto files = resolvePaletteFiles (name))
        writeColourPalette (*files, set, colours);
}

// Compares every fifth pixel with the top-left one, so details narrower than that can be missed.
// Keep the area inside the image: JUCE reads transparent black beyond the edge, which would count
// as a difference.
bool varied (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto first = image.getPixelAt (area.getX(), area.getY());

    for (int y = area.getY(); y < area.getBottom(); y += 5)
        for (int x = area.getX(); x < area.getRight(); x += 5)
            if (image.getPixelAt (x, y) != first)
                return true;

    return false;
}
} // namespace

TEST (ExtrasDialogsShowcase, PanelsSwatchesPalettesSlidePanelAndRecommendedApps)
{
    // Leftover palettes would otherwise appear in the list beside the three saved below.
    getColourPaletteFolder().deleteRecursively();
    juce::Image top, bottom;
    {
        KitTestWindow window (1000, 600);
        auto* source = new SelectSourceWizardUI();
        window.app->addAndMakeVisible (source);
        source->setTopLeftPosition (10, 10);
        ShowcaseSelector selector;
        window.app->addAndMakeVisible (selector);
        selector.setBounds (290, 10, 256, 320);

        savePalette ("Autumn", juce::Colour (190, 90, 30));
        savePalette ("Sea", juce::Colour (30, 110, 190));
        savePalette ("Moss", juce::Colour (70, 140, 60));
        Chooser chooser;
        auto* list = new SxColorPaletteList();
        list->show (chooser);
        // 744 is 1000 - 256, the place where the list's right edge meets the window's. Position
        // and animator are both checked, so the snapshot shows it at rest.
        ASSERT_TRUE (pumpUntil ([&]
                                { return list->getX() == 744 && ! list->animator.isAnimating (list); }));
        pumpMessages (100);
        top = window.createComponentSnapshot (window.getLocalBounds());
        EXPECT_TRUE (varied (top, { 10, 10, 253, 100 }));
        // Swatch bounds are relative to the selector; adding its origin (290, 10) turns them into
        // snapshot coordinates.
        EXPECT_TRUE (varied (top, selector.getSwatchComponent (0)->getBounds().getUnion (selector.getSwatchComponent (7)->getBounds()).translated (290, 10)));
        EXPECT_TRUE (varied (top, { 744, 0, 256, 200 }));
        list->inputCompletedWhenModal();
        // A SafePointer turns null when its component is deleted, so the wait ends only once the
        // list is gone, while chooser still exists.
        juce::Component::SafePointer<juce::Component> alive (list);
        ASSERT_TRUE (pumpUntil ([&]
                                { return alive == nullptr; }));
        delete source;
    }
    getColourPaletteFolder().deleteRecursively();

    {
        auto* app = new VantrokeAppComponent();
        KitTestWindow window (1000, 600, app);
        app->restorePanelState();
        ensurePresetStrip (*app);

        auto* slide = new SxGenericSlideLayoutComponent ("slideTab", "Papers");
        app->addAndMakeVisible (slide);
        slide->setBounds (560, 520, 150, 40);
        auto* column = new SxComponent ({}); // the panel deletes it with its tiles

        for (int i = 0; i < 6; ++i)
        {
            auto* tile = new juce::TextButton ("Paper " + juce::String (i + 1));
            tile->addListener (slide);
            column->addAndMakeVisible (tile);
            // Two columns and three rows: tile 5 lands at (118, 228) and ends at (218, 328),
            // inside the 230 x 340 column.
            tile->setBounds (8 + (i % 2) * 110, 8 + (i / 2) * 110, 100, 100);
        }

        column->setSize (230, 340);
        slide->imageList = column;
        slide->titleText = "Papers";
        slide->buildPanel();
        slide->clickTab();
        ASSERT_TRUE (pumpUntil ([&]
                                { return ! slide->animator.isAnimating (slide->getContainer()) && slide->getContainer()->getX() == 744; }));
        pumpMessages (100);
        const auto panelArea = slide->getContainer()->getBounds().withWidth (256);
        // Kept as a separate picture because the panel must be closed before the pop-over opens;
        // it is pasted back at the same place below.
        const auto panelShot = window.createComponentSnapshot (panelArea);

        auto* share = app->getShareController();
        ASSERT_NE (share, nullptr);
        share->recommendedApps = { { "Photo Sketch", makePicture (32, 32, juce::Colours::orange) },
                                   { "Paint Studio", makePicture (32, 32, juce::Colours::teal) },
                                   { "Frame Maker", makePicture (32, 32, juce::Colours::purple) } };
        juce::Component anchor;
        app->addAndMakeVisible (anchor);
        anchor.setBounds (200, 1, 50, 30);
        slide->closePanel(); // the pop-over and the panel are both modal: one at a time
        ASSERT_TRUE (pumpUntil ([&]
                                { return slide->getContainer()->getParentComponent() == nullptr; }));

        app->showShareMenu (&anchor);
        ASSERT_NE (app->getShareCallOut(), nullptr);
        share->getScroller()->setViewPosition (0, share->getContent()->getHeight());
        pumpMessages (100);
        bottom = window.createComponentSnapshot (window.getLocalBounds());
        {
            juce::Graphics g (bottom);
            g.drawImageAt (panelShot, panelArea.getX(), panelArea.getY());
        }
        EXPECT_TRUE (varied (bottom, { 744, 40, 256, 300 }));
        app->shareMenuClosed();
        pumpMessages (100);
        // The anchor lives on the stack, so it leaves the application component before the scope
        // ends.
        app->removeChildComponent (&anchor);
        delete slide;
    }

    juce::Image sheet (juce::Image::RGB, top.getWidth(), top.getHeight() + bottom.getHeight() + 8, true);
    {
        juce::Graphics g (sheet);
        g.fillAll (juce::Colour (24, 24, 24));
        g.drawImageAt (top, 0, 0);
        g.drawImageAt (bottom, 0, top.getHeight() + 8);
    }

    const auto target = juce::File (VANTROKE_BINARY_DIR).getChildFile ("extras-dialogs-showcase.png");
    // A JUCE FileOutputStream appends to an existing file, so without this the new picture would
    // follow the old one's bytes.
    target.deleteFile();
    juce::FileOutputStream out (target);
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (sheet, out));
}
