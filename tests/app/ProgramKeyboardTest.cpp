// The real program's keyboard (ProgramWindowFixture.h): shortcuts after every kind of click,
// a caret in the name box however its dialog opens, Escape on the sheets, Tab, and the
// window coming back where it was.

#include "tests/app/ProgramWindowFixture.h"

using namespace programwindow;

namespace
{
// The File menu's title in the menu bar, two of its items and an area its open menu covers.
constexpr juce::Point<int> fileMenu { 24, 11 }, savePresetItem { 70, 91 }, preferencesItem { 60, 123 };
const juce::Rectangle<int> fileMenuArea { 10, 30, 230, 130 };

// The sub-tool bar's "Light Tool" tab, and a stretch of the effect panel (it slides out on Tab).
constexpr juce::Point<int> lightToolTab { 187, 72 };
const juce::Rectangle<int> effectPanelArea { 782, 150, 220, 300 };

/** The rectangle of a saved window state ("x y width height"), empty when it is not one. */
juce::Rectangle<int> boundsOfState (const juce::String& state)
{
    juce::StringArray tokens;
    tokens.addTokens (state, false);
    tokens.removeEmptyStrings();
    return tokens.size() < 4 ? juce::Rectangle<int>() : juce::Rectangle<int> (tokens[0].getIntValue(), tokens[1].getIntValue(), tokens[2].getIntValue(), tokens[3].getIntValue());
}

juce::Rectangle<int> boundsOf (const XScreenRect& r)
{
    return { r.x, r.y, r.width, r.height };
}
} // namespace

TEST_F (ProgramWindow, CtrlZUndoesOneStepAfterAClickOnEachKindOfControl)
{
    ASSERT_NO_FATAL_FAILURE (launch());
    const auto fold = steadyView();
    const auto undo = [&]
    { return afterRender ([&]
                          { pressControlKey ("z"); }); };

    // Every effect segment: its own picture, and Ctrl+Z brings back the one before it.
    for (const auto segment : { segmentCrease, segmentCrumple })
    {
        const auto other = afterRender ([&]
                                        { click (segment); });
        EXPECT_GT (differingShare (fold, other), 0.2);
        EXPECT_LT (differingShare (fold, undo()), 0.002) << "after the segment at x " << segment.x;
    }

    const auto crease = afterRender ([&]
                                     { click (segmentCrease); });
    afterRender ([&]
                 { click (segmentFold); });
    EXPECT_LT (differingShare (crease, undo()), 0.002) << "after the first segment";
    afterRender ([&]
                 { click (segmentFold); });

    // Two preset cells: one Ctrl+Z takes back the second only (the key is handled once).
    const auto first = afterRender ([&]
                                    { click (thumbnail (1)); });
    afterRender ([&]
                 { click (thumbnail (2)); });
    EXPECT_LT (differingShare (first, undo()), 0.002) << "after a preset cell";

    // A slider, dragged and released.
    afterRender ([&]
                 {
                     const auto from = onScreen (sliderThumb), to = onScreen (sliderMoved);
                     session->drag (from.x, from.y, to.x, to.y);
                     restPointer(); });
    EXPECT_LT (differingShare (first, undo()), 0.002) << "after a slider";

    // A tab of the tool bar, clicked after a change: the change is what Ctrl+Z takes back.
    afterRender ([&]
                 { click (thumbnail (3)); });
    click (lightToolTab);
    EXPECT_LT (differingShare (first, undo()), 0.002) << "after a tab";

    // The crop button, its pop-over closed with Escape.
    afterRender ([&]
                 { click (thumbnail (4)); });
    const auto viewBefore = readArea (wholeView);
    click (cropButton);
    ASSERT_FALSE (waitForArrival (wholeView, viewBefore).empty()) << "the crop pop-over did not open";
    session->pressKey ("Escape");
    EXPECT_TRUE (waitForReturn (wholeView, viewBefore)) << "Escape did not close the crop pop-over";
    EXPECT_LT (differingShare (first, undo()), 0.002) << "after the crop button";
    quit();
}

TEST_F (ProgramWindow, TheNameTypedIntoSavePresetReachesTheFileWhetherTheMenuOrItsKeysOpenedIt)
{
    ASSERT_NO_FATAL_FAILURE (launch());
    const auto folder = productFolder.getChildFile ("EffectPresets").getChildFile ("Fold");

    struct Road
    {
        const char* name;
        std::function<void()> open;
        bool returnOnTheEmptyBoxFirst;
    };

    // File > Save Preset, then Ctrl+Shift+S with the focus wherever the closed sheet left
    // it: the name box has the caret at once; Return acts once the sheet is in, and only on
    // a name (on the empty box it is refused, the sheet stays and takes the name typed next).
    const Road roads[] = { { "From Menu", [&]
                             {
                                 chooseMenuItem (fileMenu, fileMenuArea, savePresetItem);
                             },
                             false },
                           { "From Keys", [&]
                             {
                                 restPointer();
                                 session->pressKey ("s", true, true);
                             },
                             true } };

    for (const auto& road : roads)
    {
        const auto before = readArea (namingSheetArea);
        road.open();

        if (road.returnOnTheEmptyBoxFirst)
        {
            ASSERT_FALSE (waitForArrival (namingSheetArea, before).empty()) << road.name << ": no naming dialog showed";
            session->pressKey ("Return");
            saveScreenshotIfAsked ("program-save-preset-empty-return");
        }

        session->typeText (road.name);
        ASSERT_FALSE (waitForArrival (namingSheetArea, before).empty()) << road.name << ": no naming dialog showed";
        saveScreenshotIfAsked ((juce::String ("program-save-preset-") + road.name).replace (" ", "-").toRawUTF8());
        session->pressKey ("Return");
        EXPECT_TRUE (soon ([&]
                           { return folder.getChildFile (juce::String (road.name) + ".pre").existsAsFile(); }))
            << road.name << ": nothing saved under the typed name";
    }

    quit();
}

TEST_F (ProgramWindow, EscapeClosesANamingDialogWithoutSavingAndThePreferencesSheet)
{
    ASSERT_NO_FATAL_FAILURE (launch());

    const auto noDialog = readArea (namingSheetArea);
    restPointer();
    session->pressKey ("s", true, true);
    session->typeText ("Escaped");
    ASSERT_FALSE (waitForArrival (namingSheetArea, noDialog).empty()) << "Ctrl+Shift+S opened no naming dialog";
    session->pressKey ("Escape");
    EXPECT_TRUE (waitForReturn (namingSheetArea, noDialog)) << "Escape left the naming dialog open";

    const auto noSheet = readArea (preferencesSheetArea);
    ASSERT_NO_FATAL_FAILURE (chooseMenuItem (fileMenu, fileMenuArea, preferencesItem));
    ASSERT_FALSE (waitForArrival (preferencesSheetArea, noSheet).empty()) << "the preferences sheet never showed";
    saveScreenshotIfAsked ("program-preferences");
    session->pressKey ("Escape");
    EXPECT_TRUE (waitForReturn (preferencesSheetArea, noSheet)) << "Escape left the preferences open";

    // The keys are the commands' again: Ctrl+Q ends the program, and nothing was saved.
    quit();
    EXPECT_FALSE (productFolder.getChildFile ("EffectPresets").getChildFile ("Fold").getChildFile ("Escaped.pre").exists());
}

TEST_F (ProgramWindow, TabMovesTheFocusInsideADialogAndHidesThePanelsOnTheMainScreen)
{
    ASSERT_NO_FATAL_FAILURE (launch());

    // On the main screen, after a segment replaced the panel, Tab hides the panels and
    // shows them again.
    afterRender ([&]
                 { click (segmentCrumple); });
    const auto panel = readArea (effectPanelArea);
    session->pressKey ("Tab");
    EXPECT_FALSE (waitForArrival (effectPanelArea, panel).empty()) << "Tab did not hide the panels";
    session->pressKey ("Tab");
    EXPECT_TRUE (soon ([&]
                       { return differingShare (panel, readArea (effectPanelArea)) < 0.01; }))
        << "Tab did not show the panels again";

    // In the naming dialog Tab leaves the name box for the buttons and Shift+Tab comes
    // back: "c" typed on a button is not in the name. The panels behind stay.
    const auto noDialog = readArea (namingSheetArea);
    session->pressKey ("s", true, true);
    session->typeText ("Ab");
    session->pressKey ("Tab");
    session->typeText ("c");
    session->pressKey ("Tab", false, true);
    session->typeText ("d");
    ASSERT_FALSE (waitForArrival (namingSheetArea, noDialog).empty()) << "Ctrl+Shift+S opened no naming dialog";
    session->pressKey ("Return");
    const auto folder = productFolder.getChildFile ("EffectPresets").getChildFile ("Crumple");
    EXPECT_TRUE (soon ([&]
                       { return folder.getChildFile ("Abd.pre").existsAsFile(); }))
        << "no preset \"Abd\"; the folder holds: " << folder.findChildFiles (juce::File::findFiles, false, "A*").size() << " names from A";
    EXPECT_LT (differingShare (panel, readArea (effectPanelArea)), 0.01) << "Tab in the dialog reached the panels";
    quit();
}

TEST_F (ProgramWindow, TheWindowComesBackAtItsSavedBoundsThroughThreeRestarts)
{
    const auto plist = productFolder.getChildFile ("Vantroke.plist");
    const auto savedState = [&]
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        return juce::PropertiesFile (plist, options).getValue ("windowSavedState");
    };

    // The first start writes the bounds it shows (10 s after the window settled).
    ASSERT_NO_FATAL_FAILURE (start ({}));
    ASSERT_NO_FATAL_FAILURE (waitForWindow ("Vantroke"));
    const auto shown = boundsOf (window);
    ASSERT_TRUE (soon ([&]
                       { return boundsOfState (savedState()) == shown; }))
        << "saved \"" << savedState() << "\" for a window at " << shown.toString();
    quit();

    // Bounds the window did not start with, lower than the user may drag it, come back
    // exactly each time; Ctrl+Q, the first key of each start, ends each.
    const auto moved = shown.translated (40, 30).withSize (1100, 610);
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile file (plist, options);
        file.setValue ("windowSavedState", moved.toString()); // "x y width height"
        ASSERT_TRUE (file.save());
    }

    for (int run = 1; run <= 3; ++run)
    {
        ASSERT_NO_FATAL_FAILURE (start ({}));
        ASSERT_NO_FATAL_FAILURE (waitForWindow ("Vantroke"));
        EXPECT_EQ (boundsOf (window), moved) << "start " << run;
        quit();
        EXPECT_EQ (boundsOfState (savedState()), moved) << "start " << run;
    }
}

TEST_F (ProgramWindow, PlainPlusEqualsAndMinusZoomUnlessTheNameBoxHoldsTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE (launch());
    steadyView();

    // The width of the picture in the view once it holds still.
    const auto pictureWidth = [&]
    {
        std::vector<std::uint32_t> shown;
        soon ([&]
              {
                  const auto earlier = readArea (wholeView);
                  juce::Thread::sleep (150);
                  shown = readArea (wholeView);
                  return shown == earlier; });
        return pictureSize (shown, wholeView.getWidth()).x;
    };

    restPointer();
    int width = pictureWidth();
    ASSERT_GT (width, 100) << "no picture in the view";

    // From the fitted zoom down the ladder twice and up three times, each key a step:
    // "-", keypad "-", "=", "+" (typed with Shift) and keypad "+".
    struct Step
    {
        const char* key;
        bool typed; // typed as text (with Shift where the layout needs it)
        int direction;
    };

    for (const auto& step : { Step { "minus", false, -1 }, Step { "KP_Subtract", false, -1 }, Step { "equal", false, 1 }, Step { "+", true, 1 }, Step { "KP_Add", false, 1 } })
    {
        if (step.typed)
            session->typeText (step.key);
        else
            session->pressKey (step.key);

        const int before = width;
        EXPECT_TRUE (soon ([&]
                           {
                               width = pictureWidth();
                               return step.direction < 0 ? width < before : width > before; }))
            << step.key << " did not zoom " << (step.direction < 0 ? "out" : "in") << " from a picture " << before << " wide";
    }

    saveScreenshotIfAsked ("program-zoomed-by-keys");

    // In the naming dialog's box the same keys are the box's: it keeps "-" in a name (and
    // drops "+" and "=", which names may not hold), and the zoom stays.
    const auto noDialog = readArea (namingSheetArea);
    session->pressKey ("s", true, true);
    session->typeText ("Zoom+=-");
    ASSERT_FALSE (waitForArrival (namingSheetArea, noDialog).empty()) << "Ctrl+Shift+S opened no naming dialog";
    session->pressKey ("KP_Add");
    session->pressKey ("KP_Subtract");
    session->pressKey ("Return");
    const auto folder = productFolder.getChildFile ("EffectPresets").getChildFile ("Fold");
    EXPECT_TRUE (soon ([&]
                       { return folder.getChildFile ("Zoom--.pre").existsAsFile(); }))
        << "no preset named \"Zoom--\"; the folder holds " << folder.findChildFiles (juce::File::findFiles, false, "Z*").size() << " names from Z";
    EXPECT_TRUE (waitForReturn (namingSheetArea, noDialog));
    EXPECT_EQ (pictureWidth(), width);
    quit();
}
