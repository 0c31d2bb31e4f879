// The preset list at its real size in the strip (1024 x 155): real clicks, one-second
// presses, drags and hovering, with preset files in the temporary product folder.

#include "tests/panels/PresetTestSupport.h"

#include "widgets/layout/SxScroller.h"
#include "widgets/painted/SxBorderFills.h"

namespace
{
// Drives the preset list inside a PresetStripWindow with simulated pointer input and checks both
// the list's own state and what reaches the test application. Each test first creates a
// PresetFolder guard, then writes preset files, and builds the window last, because the list takes
// its content from disk and settings. The setup callback given to the window registers the "Fold"
// effect, whose folder the files go into. Photo-dependent behaviour starts with loadPhoto(), and
// edit mode is entered by a long press. Results arrive through messages and timers, so checks
// follow pumpMessages or pumpUntil.
void useFoldEffect (TestPresetApp& app)
{
    app.effects.push_back (std::make_unique<NamedTestEffect> ("Vantroke", "Fold"));
}

// Stores favourites in the form the list parses, where a name counts only if a semicolon follows
// it: "Fold 10;" is one favourite, "Fold 10" is none. The tests call this from the window's setup
// callback, so the value is in place when the list first sorts.
void setFavourites (TestPresetApp& app, const juce::String& text)
{
    app.getUserSettings()->setValue ("presetFavString", text);
}

// JUCE reports two flags, one for the component itself and one for its children. Only the first is
// returned, so a component that merely lets its children receive clicks yields false.
bool takesClicks (juce::Component& c)
{
    bool self = false, children = false;
    c.getInterceptsMouseClicks (self, children);
    return self;
}

// Scope guard for the files on disk. The constructor clears only the "Fold" folder, while the
// destructor removes the whole EffectPresets tree, including folders made by the application. It
// must be declared before the window: locals are destroyed in reverse order, so the window is gone
// before its files are deleted.
struct PresetFolder
{
    PresetFolder() { presetFolder ("Fold").deleteRecursively(); }
    ~PresetFolder() { getProductFolder().getChildFile ("EffectPresets").deleteRecursively(); }
};
} // namespace

TEST (PresetImageList, NamesSortNaturallyAndFavouritesComeFirst)
{
    const PresetFolder clean;

    // The names are written in plain text order, where "Fold 10" precedes "Fold 2". The expected
    // order 1, 2, 10 can therefore come neither from creation order nor from a
    // character-by-character sort.
    for (auto* name : { "Fold 1", "Fold 10", "Fold 2" })
        writePreset (presetFolder ("Fold"), name);

    {
        PresetStripWindow window (useFoldEffect);
        EXPECT_EQ (window.namesInOrder(), juce::StringArray ({ "Fold 1", "Fold 2", "Fold 10" }));

        // Each name stands under its thumbnail, in the kit's light text.
        auto* thumb = window.thumbnailFor ("Fold 2");
        ASSERT_NE (thumb, nullptr);
        ASSERT_NE (thumb->nameLabel, nullptr);
        EXPECT_EQ (thumb->nameLabel->getText(), "Fold 2");
        EXPECT_EQ (thumb->nameLabel->getBounds().getCentreX(), thumb->getBounds().getCentreX());
        EXPECT_EQ (thumb->getWidth(), 128 - 52);
    }

    {
        PresetStripWindow window ([] (TestPresetApp& app)
                                  {
                                      useFoldEffect (app);
                                      setFavourites (app, "Fold 10;"); });
        EXPECT_EQ (window.namesInOrder(), juce::StringArray ({ "Fold 10", "Fold 1", "Fold 2" }));

        // The star shows on the favourite only, and takes no clicks outside edit mode.
        auto& list = window.list();
        for (auto* star : list.favouriteButtons)
        {
            // A star carries the index of its preset in presetFiles as its component name, so the
            // name is parsed back to a number to find the file. The delete buttons follow the same
            // rule.
            const bool isFavourite = list.presetFiles[star->getName().getIntValue()].getFileNameWithoutExtension() == "Fold 10";
            EXPECT_EQ (star->isVisible(), isFavourite);
            EXPECT_FALSE (takesClicks (*star));
        }
    }

    {
        // "Fold 1" is a favourite; "Fold 10" only begins with the same text.
        PresetStripWindow window ([] (TestPresetApp& app)
                                  {
                                      useFoldEffect (app);
                                      setFavourites (app, "Fold 1;"); });
        // This order would also appear if no favourite were recognised at all, so it proves only
        // that "Fold 10" was not moved up. The star count below proves that "Fold 1" itself was
        // matched.
        EXPECT_EQ (window.namesInOrder(), juce::StringArray ({ "Fold 1", "Fold 2", "Fold 10" }));
        auto& list = window.list();
        int starsShown = 0;

        for (auto* star : list.favouriteButtons)
            starsShown += star->isVisible() ? 1 : 0;

        EXPECT_EQ (starsShown, 1);
    }
}

TEST (PresetImageList, SideThumbnailWinsOverTheEmbeddedOne)
{
    const PresetFolder clean;
    const auto folder = presetFolder ("Fold");
    writeBytes (folder.getChildFile ("Both.pre"), makeVer3Preset (makeJpeg (juce::Colours::blue)));
    writeBytes (folder.getChildFile ("Both.jpg"), makeJpeg (juce::Colours::red));
    writeBytes (folder.getChildFile ("Embedded.pre"), makeVer3Preset (makeJpeg (juce::Colours::blue)));
    // 1 << 30 is 1073741824, far beyond the end of this small file, so the stored offset must be
    // rejected before anything is read through it.
    writeBytes (folder.getChildFile ("Forged.pre"), makeVer3Preset (makeJpeg (juce::Colours::blue), 1 << 30));
    writePreset (folder, "Plain");

    PresetStripWindow window (useFoldEffect);
    ASSERT_EQ (window.list().thumbnails.size(), 4u);

    // Samples the source image of a thumbnail, not its drawing on screen. A missing button or
    // invalid image gives transparent black, whose channels are all 0; that would satisfy a "less
    // than 60" check, so each picture is also tested for a strong channel above 200. The limits
    // are loose because JPEG does not keep colours exactly.
    auto colourOf = [&] (const char* name)
    {
        auto* thumb = window.thumbnailFor (name);
        return thumb != nullptr && thumb->getNormalImage().isValid() ? thumb->getNormalImage().getPixelAt (20, 20) : juce::Colours::transparentBlack;
    };

    EXPECT_GT (colourOf ("Both").getRed(), 200);
    EXPECT_LT (colourOf ("Both").getBlue(), 60);
    EXPECT_GT (colourOf ("Embedded").getBlue(), 200);

    // An offset outside the file, or no picture at all, shows an empty button.
    EXPECT_FALSE (window.thumbnailFor ("Forged")->getNormalImage().isValid());
    EXPECT_FALSE (window.thumbnailFor ("Plain")->getNormalImage().isValid());

    // The picture covers the square button, drawn at opacity 0.9.
    auto* both = window.thumbnailFor ("Both");
    // This reads the drawn button rather than its image. At opacity 0.9 full red contributes about
    // 230 of 255 and the background the rest, so the limits leave room for both blending and JPEG
    // loss.
    const auto shown = KitTestWindow::pixelOf (*both, both->getWidth() / 2, both->getHeight() / 2);
    EXPECT_GT (shown.getRed(), 150);
    EXPECT_LT (shown.getGreen(), 60);
}

TEST (PresetImageList, ClickAppliesOnlyOnceAPhotoIsOpen)
{
    const PresetFolder clean;

    for (auto* name : { "Fold 1", "Fold 2" })
        writePreset (presetFolder ("Fold"), name);

    PresetStripWindow window (useFoldEffect);
    auto* thumb = window.thumbnailFor ("Fold 2");
    ASSERT_NE (thumb, nullptr);

    window.clickWithPointer (window.centreOf (*thumb));
    // Pending messages are delivered before the check, so that a preset applied asynchronously
    // would be noticed too.
    pumpMessages();
    EXPECT_TRUE (window.testApp->chosen.isEmpty());

    window.loadPhoto();
    window.clickWithPointer (window.centreOf (*thumb));
    pumpMessages();
    ASSERT_EQ (window.testApp->chosen.size(), 1);
    EXPECT_EQ (window.testApp->chosen[0], presetFolder ("Fold").getChildFile ("Fold 2.pre"));

    // The selection frame moved onto the clicked thumbnail and fades in: white outside,
    // turquoise (78, 191, 208) inside.
    auto* frame = window.list().selectionFrame;
    ASSERT_NE (frame, nullptr);
    EXPECT_EQ (frame->getPosition(), thumb->getPosition());
    // The colours below are compared exactly, which works only at full opacity; while the frame is
    // still fading in, they would be mixed with the thumbnail beneath.
    ASSERT_TRUE (pumpUntil ([&]
                            { return frame->getAlpha() >= 1.0f; }));
    // Both samples lie on the middle of the top edge: row 0 falls in the outer white line and row
    // 3 in the turquoise line within it.
    const auto outer = KitTestWindow::pixelOf (*frame, frame->getWidth() / 2, 0);
    const auto inner = KitTestWindow::pixelOf (*frame, frame->getWidth() / 2, 3);
    EXPECT_EQ (outer, juce::Colours::white);
    EXPECT_EQ (inner, juce::Colour (78, 191, 208));
}

TEST (PresetImageList, NinePixelDragScrollsWithoutApplying)
{
    const PresetFolder clean;

    // Twenty thumbnails of 76 pixels take 1520 pixels even without gaps, more than the 1024 of the
    // strip, so there is room to scroll.
    for (int i = 1; i <= 20; ++i)
        writePreset (presetFolder ("Fold"), "Fold " + juce::String (i));

    PresetStripWindow window (useFoldEffect);
    window.loadPhoto();
    auto& list = window.list();
    ASSERT_GT (list.insideComponent->getWidth(), list.getWidth()); // wide enough to scroll

    auto* thumb = window.thumbnailFor ("Fold 5");
    // The start point is read once and kept. The thumbnail moves with the content during the drag,
    // so asking for its centre again would give a shifted position and a wrong distance.
    const auto start = window.centreOf (*thumb);
    window.waitPastDoubleClick();
    window.press (start);
    window.waitPastDoubleClick(); // a slow drag: the list does not keep gliding
    window.dragTo (start.translated (-9.0f, 0.0f));
    window.release (start.translated (-9.0f, 0.0f));
    pumpMessages (1200); // past the long-press time

    // The content follows the pointer one to one: moving it 9 pixels left raises the view position
    // from 0 to 9. Any glide after the release would make this number larger.
    EXPECT_EQ (list.scroller->getViewPositionX(), 9);
    EXPECT_TRUE (window.testApp->chosen.isEmpty());
    EXPECT_FALSE (list.isEditModeShowing());
}

TEST (PresetImageList, OneSecondPressEntersEditModeOnlyWithAPhoto)
{
    const PresetFolder clean;

    for (auto* name : { "Fold 1", "Fold 2" })
        writePreset (presetFolder ("Fold"), name);

    PresetStripWindow window (useFoldEffect);
    auto& list = window.list();
    const auto at = window.centreOf (*window.thumbnailFor ("Fold 1"));

    // 1100 ms is longer than the one-second press, so only the absence of a photo can keep edit
    // mode from starting.
    window.holdPress (at, 1100);
    EXPECT_FALSE (list.isEditModeShowing());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    window.loadPhoto();
    // Taken before the press begins, so the difference covers the whole hold. The counter is
    // unsigned, which keeps the subtraction right even if it wraps between the two readings.
    const auto pressed = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (window.longPressIntoEditMode (at));
    EXPECT_GE (juce::Time::getMillisecondCounter() - pressed, 1000u);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &list);
    EXPECT_TRUE (window.testApp->chosen.isEmpty()); // the long press applied nothing

    for (auto* b : list.deleteButtons)
        EXPECT_TRUE (b->isVisible() && takesClicks (*b));

    // In edit mode every star shows, whether or not its preset is a favourite, because a hidden
    // star could not be clicked to add one.
    for (auto* star : list.favouriteButtons)
        EXPECT_TRUE (star->isVisible());

    // A click outside the list ends it.
    window.clickWithPointer (window.documentPoint (200, 200));
    pumpMessages();
    EXPECT_FALSE (list.isEditModeShowing());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (PresetImageList, StarMovesAPresetToTheFrontAfterEditMode)
{
    const PresetFolder clean;

    for (auto* name : { "Fold 1", "Fold 2", "Fold 3" })
        writePreset (presetFolder ("Fold"), name);

    PresetStripWindow window (useFoldEffect);
    window.loadPhoto();
    auto& list = window.list();
    ASSERT_TRUE (window.longPressIntoEditMode (window.centreOf (*window.thumbnailFor ("Fold 1"))));
    // Waits for the list's animator to finish, so that the position read for the star below is its
    // resting place.
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! list.animator.isAnimating(); }));

    juce::Button* star = nullptr;
    for (auto* s : list.favouriteButtons)
        if (list.presetFiles[s->getName().getIntValue()].getFileNameWithoutExtension() == "Fold 3")
            star = s;

    ASSERT_NE (star, nullptr);
    window.clickWithPointer (window.centreOf (*star));
    pumpMessages();
    // The stored text ends with a semicolon even for a single name; without it the parser would
    // not take "Fold 3" on the next load.
    EXPECT_EQ (window.testApp->getUserSettings()->getValue ("presetFavString"), "Fold 3;");
    EXPECT_EQ (window.namesInOrder(), juce::StringArray ({ "Fold 1", "Fold 2", "Fold 3" })); // not yet

    // Leaving edit mode (a click on the list's background) reloads the list 350 ms later.
    window.clickWithPointer (window.positionOf (list, { list.getWidth() - 20, list.getHeight() - 10 }));
    // Only the first name is awaited, since the reload is delayed; the complete order is checked
    // once it has happened.
    ASSERT_TRUE (pumpUntil ([&]
                            { return window.namesInOrder()[0] == "Fold 3"; }));
    EXPECT_EQ (window.namesInOrder(), juce::StringArray ({ "Fold 3", "Fold 1", "Fold 2" }));
    EXPECT_FALSE (list.isEditModeShowing());
}

TEST (PresetImageList, DeletingTheLastPresetLeavesAnEmptyListThatIsNotModal)
{
    const PresetFolder clean;
    const auto folder = presetFolder ("Fold");
    const auto onlyPreset = writeBytes (folder.getChildFile ("Only.pre"), makeVer3Preset (makeJpeg (juce::Colours::green)));
    writeBytes (folder.getChildFile ("Only.jpg"), makeJpeg (juce::Colours::red));

    PresetStripWindow window (useFoldEffect);
    window.loadPhoto();
    auto& list = window.list();
    ASSERT_TRUE (window.longPressIntoEditMode (window.centreOf (*list.thumbnails.front())));
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! list.animator.isAnimating(); }));

    window.clickWithPointer (window.centreOf (*list.deleteButtons.getFirst()));
    pumpMessages();

    EXPECT_FALSE (onlyPreset.exists());
    EXPECT_FALSE (folder.getChildFile ("Only.jpg").exists()); // its side picture goes too
    EXPECT_EQ (window.testApp->listChanges, 1);
    EXPECT_TRUE (list.thumbnails.empty());
    // An empty list has no content component at all, so code that reaches for insideComponent must
    // allow for null after the last deletion.
    EXPECT_EQ (list.insideComponent, nullptr);
    // A modal component blocks input to the rest of the window. With no presets left to edit, a
    // list that stayed modal would hold that block for nothing.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (PresetImageList, RebuildDefaultPresetsBringsADeletedBuiltInPresetBack)
{
    const PresetFolder clean;

    PresetStripWindow window ([] (TestPresetApp& app)
                              {
                                  useFoldEffect (app);
                                  app.builtInNames = { "Gold Light", "Fold 07 Down" }; });
    // Writes the two built-in presets while the window already exists, so the list has to pick
    // them up by itself; the assertion below confirms that it did, in sorted order.
    window.testApp->rebuildDefaultPresets();
    window.loadPhoto();
    auto& list = window.list();
    ASSERT_EQ (window.namesInOrder(), juce::StringArray ({ "Fold 07 Down", "Gold Light" }));

    // Delete "Gold Light" through edit mode, then leave it.
    ASSERT_TRUE (window.longPressIntoEditMode (window.centreOf (*window.thumbnailFor ("Gold Light"))));
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! list.animator.isAnimating(); }));
    for (auto* b : list.deleteButtons)
        if (list.presetFiles[b->getName().getIntValue()].getFileNameWithoutExtension() == "Gold Light")
            window.clickWithPointer (window.centreOf (*b));

    pumpMessages();
    EXPECT_EQ (window.namesInOrder(), juce::StringArray ({ "Fold 07 Down" }));
    EXPECT_TRUE (list.isEditModeShowing()); // rebuilt in edit mode, still modal
    // Ends the modal state before the preferences sheet opens, as the list would otherwise keep
    // the pointer from reaching the sheet's button.
    list.toggleEditMode();

    // "Rebuild Default Presets" on the preferences sheet.
    window.testApp->showPreferences();
    auto* sheet = window.testApp->getPreferencesSheet();
    ASSERT_NE (sheet, nullptr);
    juce::Component* rebuildButton = nullptr;

    // Depth-first search that returns the first component with the wanted name, or null when a
    // branch has none. It is held in a std::function because a lambda stored with auto cannot call
    // itself by name.
    std::function<juce::Component*(juce::Component&)> findNamed = [&] (juce::Component& c) -> juce::Component*
    {
        if (c.getName() == "rebuildButton")
            return &c;

        for (auto* child : c.getChildren())
            if (auto* found = findNamed (*child))
                return found;

        return nullptr;
    };

    // The predicate also assigns rebuildButton on each pass, so the search repeats until the
    // button exists. The application's animator must be idle as well, so that the click lands
    // where the button comes to rest.
    ASSERT_TRUE (pumpUntil ([&]
                            { return (rebuildButton = findNamed (*sheet)) != nullptr && ! window.app->animator.isAnimating(); }));
    window.clickWithPointer (window.centreOf (*rebuildButton));
    ASSERT_TRUE (pumpUntil ([&]
                            { return window.namesInOrder().size() == 2; }));
    EXPECT_EQ (window.namesInOrder(), juce::StringArray ({ "Fold 07 Down", "Gold Light" }));
}

TEST (PresetImageList, RenderedPreviewReplacesTheStoredPicture)
{
    const PresetFolder clean;
    const auto preset = writeBytes (presetFolder ("Fold").getChildFile ("Fold 1.pre"), makeVer3Preset (makeJpeg (juce::Colours::blue)));

    PresetStripWindow window (useFoldEffect);
    // The 30-pixel width tells this preview from the 40-pixel picture embedded in the preset, so
    // the width alone shows which of the two a thumbnail holds.
    SxImageRgbaBytes rendered (30, 20);
    rendered.fill (0x0000ffffu); // packed: alpha in the lowest byte, then red
    window.strip->addRenderedPreview (preset, &rendered);

    auto* thumb = window.thumbnailFor ("Fold 1");
    ASSERT_NE (thumb, nullptr);
    EXPECT_EQ (thumb->getNormalImage().getWidth(), 30);
    // A cached component image is a buffered drawing of the button and could go on showing the
    // stored picture after the new one is set.
    EXPECT_EQ (thumb->getCachedComponentImage(), nullptr);

    // Kept across a rebuild, and dropped by a new photo.
    window.list().rebuild();
    // The thumbnail is looked up by name again, because a pointer obtained before the rebuild may
    // no longer refer to a button in the list.
    EXPECT_EQ (window.thumbnailFor ("Fold 1")->getNormalImage().getWidth(), 30);
    window.strip->clearRenderedPreviews();
    window.list().rebuild();
    EXPECT_EQ (window.thumbnailFor ("Fold 1")->getNormalImage().getWidth(), 40);
}

TEST (PresetImageList, TwoLineCaptionsKeepClearOfTheScrollBar)
{
    const PresetFolder clean;
    writePreset (presetFolder ("Fold"), "Deep Paper Folding");

    // Together with the long name this makes 14 presets, and 14 x 76 = 1064 pixels already exceeds
    // the strip's 1024.
    for (int i = 1; i <= 13; ++i) // wider than the strip: its scroll bar shows
        writePreset (presetFolder ("Fold"), "Fold " + juce::String (i));

    PresetStripWindow window (useFoldEffect);
    auto& list = window.list();
    ASSERT_TRUE (list.scroller->getHorizontalScrollBar().isVisible());
    // The bar takes the lowest 10 pixels of the list. This list coordinate is compared directly
    // with label positions below, which holds as long as the scrolled content starts at the list's
    // top edge.
    const int barTop = list.getHeight() - 10;

    auto* thumb = window.thumbnailFor ("Deep Paper Folding");
    ASSERT_NE (thumb, nullptr);
    auto* label = thumb->nameLabel;
    ASSERT_NE (label, nullptr);

    // The label keeps its place: 85 x 39, centred under the 76-pixel thumbnail.
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (thumb->getBounds().getCentreX() - 42, 5 + 76 + 19 - 19, 85, 39));

    // Its text area holds two lines of the 13-pixel font and ends 4 pixels above the bar.
    const auto text = label->getBorderSize().subtractedFrom (label->getBounds());
    EXPECT_GE (text.getHeight(), 2 * 13);
    EXPECT_EQ (text.getBottom(), barTop - 4);

    // Drawn: light text on both lines, none between the text area and the bar.
    const auto shot = window.app->createComponentSnapshot (window.app->getLocalArea (label->getParentComponent(), label->getBounds()));
    // Returns the number of light pixels in the rows from fromY up to, but not including, toY; it
    // does not count rows.
    const auto lightRows = [&] (int fromY, int toY) // label coordinates
    {
        int light = 0;

        for (int y = fromY; y < toY; ++y)
            for (int x = 0; x < shot.getWidth(); ++x)
                light += shot.getPixelAt (x, y).getBrightness() > 0.8f ? 1 : 0;

        return light;
    };
    // Text positions are relative to the label's parent, so the label's top is subtracted to get
    // snapshot rows. The middle separates the first caption line from the second.
    const int middle = text.getCentreY() - label->getY();
    EXPECT_GT (lightRows (text.getY() - label->getY(), middle), 20);
    EXPECT_GT (lightRows (middle, text.getBottom() - label->getY()), 20);
    EXPECT_EQ (lightRows (text.getBottom() - label->getY(), barTop - label->getY()), 0);
}
