// The real program driven as a user drives it (ProgramWindowFixture.h): opening, effects,
// presets and undo, saving, the share pop-over and Send To, the chooser, a slider and a crop.

#include "app/VantrokeAppComponent.h"
#include "core/base/SxRandom.h"
#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"
#include "tests/app/ProgramWindowFixture.h"
#include "tests/widgets/KitTestWindow.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace programwindow;

namespace
{
/** The product with its save chooser answered, for the reference render. */
struct ReferenceApp : VantrokeAppComponent
{
    juce::File chooseSaveFile (const juce::File&) override { return answer; }
    void reportSaveFailure (const juce::String& message) override { failures.add (message); }

    juce::File answer;
    juce::StringArray failures;
};
} // namespace

TEST_F (ProgramWindow, SegmentPresetAndUndoShowInTheViewAndCtrlSSavesTheFullSizeRender)
{
    ASSERT_NO_FATAL_FAILURE (launch());
    const auto fold = steadyView();

    // Another effect, then one of its presets: each shows a different picture.
    const auto crease = afterRender ([&]
                                     { click (segmentCrease); });
    EXPECT_GT (differingShare (fold, crease), 0.2);
    const auto creasePreset = afterRender ([&]
                                           { click (thumbnail (1)); });
    EXPECT_GT (differingShare (crease, creasePreset), 0.05);

    // Ctrl+Z brings back the picture seen before the preset.
    const auto undone = afterRender ([&]
                                     { pressControlKey ("z"); });
    EXPECT_LT (differingShare (crease, undone), 0.002);

    // The first effect with its third preset, saved through the chooser under a typed name.
    afterRender ([&]
                 { click (segmentFold); });
    const auto shown = afterRender ([&]
                                    { click (thumbnail (2)); });
    saveScreenshotIfAsked ("program-before-save");
    pressControlKey ("s");
    answerSaveChooser ("saved.png");

    const auto savedFile = root.getChildFile ("saved.png");
    const auto saved = waitForImageFile (savedFile);
    ASSERT_NE (saved, nullptr) << "nothing decodable was saved";
    // 1600 x 1200 is enlarged to 2000 wide, the height by the same spans (1199 x 1999 / 1599 + 1).
    EXPECT_EQ (saved->width, 2000);
    EXPECT_EQ (saved->height, 1499);

    // The window still shows the composite it showed before the save.
    const auto afterSave = steadyView();
    saveScreenshotIfAsked ("program-after-save");
    EXPECT_LT (differingShare (shown, afterSave), 0.002);
    quit();

    // The same photo and preset rendered off screen by the product's own component.
    const auto preset = productFolder.getChildFile ("EffectPresets").getChildFile ("Fold").getChildFile ("Fold 03.pre");
    ASSERT_TRUE (preset.existsAsFile());
    const ScopedProductFolder scope;
    seedAllRandomDraws (juce::String (seed).getLargeIntValue());
    auto* app = new ReferenceApp();
    KitTestWindow referenceWindow (1024, 768, app, true);
    const auto idle = [&]
    { return ! app->isRenderRunning() && app->controlsEnabled; };
    app->openImage (photo, false);
    ASSERT_TRUE (pumpUntil (idle, 60000));
    app->presetChosen (preset);
    ASSERT_TRUE (pumpUntil (idle, 60000));
    app->answer = root.getChildFile ("reference.png");
    app->savePhoto();
    ASSERT_TRUE (app->failures.isEmpty()) << app->failures.joinIntoString ("\n");
    const auto reference = loadImageFile (app->answer.getFullPathName());
    ASSERT_NE (reference, nullptr);
    ASSERT_EQ (reference->width, saved->width);
    ASSERT_EQ (reference->height, saved->height);

    std::vector<std::uint32_t> a, b;
    a.reserve ((size_t) saved->width * (size_t) saved->height);
    b.reserve (a.capacity());

    for (int y = 0; y < saved->height; ++y)
        for (int x = 0; x < saved->width; ++x)
        {
            // Alpha is the first byte of our pixels: the colour bytes are the upper three.
            a.push_back ((std::uint32_t) saved->getPixel (x, y) >> 8);
            b.push_back ((std::uint32_t) reference->getPixel (x, y) >> 8);
        }

    EXPECT_LT (differingShare (a, b, 3), 0.001) << "the saved file is not the full-size render of what the window showed";
}

TEST_F (ProgramWindow, SharePopoverSavesAndSendsACompletePngToAnInstalledProgram)
{
    // A program of the maker's: it records its arguments and copies the picture it was given
    // the moment it starts, so the copy shows whether the file was complete by then.
    const auto tester = makers.getChildFile ("Tester");
    const auto arguments = root.getChildFile ("arguments.txt");
    const auto received = root.getChildFile ("received.png");
    tester.replaceWithText ("#!/bin/sh\ncp \"$1\" '" + received.getFullPathName() + "'\nprintf '%s\\n' \"$#\" \"$@\" > '"
                                + arguments.getFullPathName() + ".tmp'\nmv '" + arguments.getFullPathName() + ".tmp' '"
                                + arguments.getFullPathName() + "'\n",
                            false,
                            false,
                            "\n");
    ASSERT_EQ (::chmod (tester.getFullPathName().toRawUTF8(), 0755), 0);

    ASSERT_NO_FATAL_FAILURE (launch());
    const auto closed = readArea (popoverArea);

    // The pop-over hangs from the save button; its last section lists the program by name.
    std::vector<std::uint32_t> shown;
    const auto open = [&]
    {
        click (saveButton);
        shown = waitForArrival (popoverArea, closed);
        EXPECT_FALSE (shown.empty()) << "the pop-over did not open";
    };
    // The area lies inside the pop-over: once it closed, the view shows there instead.
    const auto shut = [&] (const char* how)
    {
        EXPECT_TRUE (soon ([&]
                           { return differingShare (shown, readArea (popoverArea)) > 0.3; }))
            << how << " did not close the pop-over";
    };
    open();
    saveScreenshotIfAsked ("program-share-popover");
    EXPECT_GT (lightPixels (readArea (testerRowLabel)), 20) << "no program row under \"Send To...\"";

    // Escape closes it; the key goes to the window under the pointer, the pop-over's.
    const auto overPopover = onScreen (popoverArea.getCentre());
    session->movePointer (overPopover.x, overPopover.y);
    session->pressKey ("Escape");
    restPointer();
    shut ("Escape");

    // So does a click outside.
    open();
    click (emptyTopBar);
    shut ("a click outside");

    // "Save" takes the save road: the chooser, a typed name, the full-size file.
    open();
    click (saveRow);
    answerSaveChooser ("from-popover.png");
    const auto saved = waitForImageFile (root.getChildFile ("from-popover.png"));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->width, 2000);
    EXPECT_EQ (saved->height, 1499);

    // The program's row writes the picture and starts the program with its path alone.
    open();
    click (testerRow);
    ASSERT_TRUE (soon ([&]
                       { return arguments.existsAsFile(); }))
        << "the program was not started; it wrote:\n"
        << programOutput() << "pictures: " << root.getChildFile ("Pictures").findChildFiles (juce::File::findFiles, true).size();
    const auto sent = root.getChildFile ("Pictures").getChildFile ("Orlomet").getChildFile ("photo.png");
    juce::StringArray lines;
    arguments.readLines (lines);
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 2) << lines.joinIntoString ("|");
    EXPECT_EQ (lines[0], "1");
    EXPECT_EQ (lines[1], sent.getFullPathName());

    // What the program found at its start was the whole full-size picture.
    const auto copy = loadImageFile (received.getFullPathName());
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->width, 2000);
    EXPECT_EQ (copy->height, 1499);
    EXPECT_EQ (received.getSize(), sent.getSize());
    quit();
}

TEST_F (ProgramWindow, APresetSavedThroughItsDialogBringsItsSettingsBack)
{
    ASSERT_NO_FATAL_FAILURE (launch());
    const auto opened = steadyView();

    // The strip's star opens the naming dialog, whose box has the keys at once; Return saves.
    const auto firstThumbnail = juce::Rectangle<int> (10, -110, 60, 50);
    const auto stripBefore = readArea (firstThumbnail);
    const auto sheetBefore = readArea (namingSheetArea);
    click (addPresetButton);
    session->typeText ("A Mine");
    // Return acts once the sheet has slid in (keys during the slide are ignored).
    ASSERT_FALSE (waitForArrival (namingSheetArea, sheetBefore).empty()) << "the naming dialog never showed";
    session->pressKey ("Return");
    const auto preset = productFolder.getChildFile ("EffectPresets").getChildFile ("Fold").getChildFile ("A Mine.pre");
    ASSERT_TRUE (soon ([&]
                       { return preset.existsAsFile(); }))
        << "the dialog saved nothing";

    // The strip reloads with the new preset first (names in order), the built-ins after it.
    ASSERT_TRUE (soon ([&]
                       { return differingShare (stripBefore, readArea (firstThumbnail)) > 0.3; }))
        << "the strip never showed the new preset";

    // Other settings, another effect and back: the other settings show.
    const auto other = afterRender ([&]
                                    { click (thumbnail (3)); });
    EXPECT_GT (differingShare (opened, other), 0.05);
    afterRender ([&]
                 { click (segmentCrumple); });
    const auto back = afterRender ([&]
                                   { click (segmentFold); });
    EXPECT_LT (differingShare (other, back), 0.002);

    // The new preset brings back the picture it was saved with.
    const auto mine = afterRender ([&]
                                   { click (thumbnail (0)); });
    EXPECT_LT (differingShare (opened, mine), 0.002);
    quit();
}

TEST_F (ProgramWindow, APhotoTypedIntoTheChooserShowsPlainThenRenderedAndFollowsASliderAndASquareCrop)
{
    // Without a photo the window carries the program's name over an empty view.
    ASSERT_NO_FATAL_FAILURE (start ({}));
    ASSERT_NO_FATAL_FAILURE (waitForWindow ("Vantroke"));
    EXPECT_LT (plainPhotoShare (steadyView()), 0.05);

    // JUCE's own chooser (no desktop dialog helper on the test's server): a typed path and
    // Return show its folder with the name in the box, a second Return opens it.
    click (getPhotoButton);
    ASSERT_NO_FATAL_FAILURE (typeIntoChooser ("Image Selection", photo.getFullPathName()));
    session->pressKey ("Return");
    session->pressKey ("Return");

    // Until the first render completes the view shows the plain photo (read as often as
    // the server answers: a fast render leaves it on screen briefly).
    bool plainShown = false;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) patience;

    while (renders.load() == 0 && juce::Time::getMillisecondCounter() < end)
        plainShown = plainPhotoShare (readArea (upperBand)) > 0.9 || plainShown;

    ASSERT_GT (renders.load(), 0) << "the chosen photo was never rendered";
    const auto opened = steadyView();
    saveScreenshotIfAsked ("program-opened-by-chooser");
    EXPECT_TRUE (plainShown) << "the plain photo did not show before the render";
    EXPECT_LT (plainPhotoShare (readArea (upperBand)), 0.3) << "the view does not show the rendered picture";
    EXPECT_TRUE (session->findWindow (photo.getFileName().toStdString(), window)) << "the title does not name the photo";

    // A slider of the effect panel reports once, on its release: nothing renders while it
    // is held, its release renders once and the picture changes.
    const auto from = onScreen (sliderThumb), to = onScreen (sliderMoved);
    const int beforeDrag = renders.load();
    session->pressButton (from.x, from.y);
    session->moveHeld (from.x, from.y, to.x, to.y);
    const auto held = steadyView();
    EXPECT_EQ (renders.load(), beforeDrag) << "a render ran while the slider was held";
    EXPECT_LT (differingShare (opened, held), 0.002);
    const auto released = afterRender ([&]
                                       {
                                           session->releaseButton();
                                           restPointer(); });
    EXPECT_EQ (renders.load(), beforeDrag + 1);
    EXPECT_GT (differingShare (opened, released), 0.05) << "the release did not change the picture";

    // "Square" in the crop pop-over, then Apply: the document becomes square.
    const auto viewBefore = readArea (wholeView);
    const auto before = pictureSize (viewBefore, wholeView.getWidth());
    EXPECT_NEAR ((double) before.x / before.y, (double) photoWidth / photoHeight, 0.02) << before.x << " x " << before.y;
    click (cropButton);
    EXPECT_TRUE (soon ([&]
                       { return differingShare (viewBefore, readArea (wholeView)) > 0.2; }))
        << "the crop pop-over did not open";
    saveScreenshotIfAsked ("program-crop-popover");
    click (squareSegment);
    saveScreenshotIfAsked ("program-crop-square");
    afterRender ([&]
                 { click (cropApply); });
    const auto after = pictureSize (readArea (wholeView), wholeView.getWidth());
    EXPECT_LE (std::abs (after.x - after.y), 1) << after.x << " x " << after.y;
    quit();
}
