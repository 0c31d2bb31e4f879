// The new-project wizard at 1024 x 601 over the real application component: what it reads
// from and stores in the settings, its tiles, fields, background choice, tips, drops and how
// it closes and deletes itself, with mouse and key events through the window's peer.

#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceArchiveWriter.h"
#include "core/resources/SxResourceNames.h"
#include "extras/newproject/SxNewProjectControls.h"
#include "extras/newproject/SxNewProjectWizard.h"
#include "tests/extras/ExtrasTestSupport.h"
#include "tests/widgets/FileChooserTestSupport.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/colour/SxColorRows.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/segments/SxLabelSegmentController.h"
#include "widgets/segments/SxSegmentController.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

namespace
{
struct WizardOwner : SxNewProjectWizardCallback
{
    void newProjectChosen (SxNewProjectSettings* s) override { chosen.emplace_back (s); }
    void newProjectWizardClosed (SxNewProjectWizard*) override { ++closed; }
    void openProjectChosen (SxNewProjectWizard*) override { ++openProject; }

    std::vector<std::unique_ptr<SxNewProjectSettings>> chosen;
    int closed = 0, openProject = 0;
};

const char* const wizardKeys[] = { "newProjectWizardBackgroundMode", "newProjectWizardCurrentSelectedSizeMode",
                                   "newProjectWizardCustomWidth", "newProjectWizardCustomHeight",
                                   "newProjectWizardImageColor.red", "newProjectWizardImageColor.green",
                                   "newProjectWizardImageColor.blue", "newProjectWizardTextureImage" };

/** Three background papers and their thumbnails, read while the object lives. */
struct PaperArchive
{
    PaperArchive()
    {
        SxResourceArchiveWriter writer;
        const std::pair<const char*, juce::Colour> papers[] = { { "sketch00", juce::Colours::white },
                                                                { "sketch01", juce::Colours::beige },
                                                                { "kraft02", juce::Colours::sandybrown } };

        for (const auto& [name, colour] : papers)
        {
            juce::MemoryOutputStream png;
            juce::PNGImageFormat().writeImageToStream (makePicture (8, 8, colour), png);
            writer.addEntry (resourceFolderBackgroundPapers, juce::String ("Papers\\") + name + ".png", png.getMemoryBlock());
            writer.addEntry (resourceFolderBackgroundPaperThumbnails, juce::String ("Thumbs\\") + name + ".png", png.getMemoryBlock());
        }

        EXPECT_TRUE (writer.writeToFile (file.getFile()).wasOk());
        setResourceArchiveFile (file.getFile());
    }

    ~PaperArchive() { setResourceArchiveFile ({}); }

    juce::TemporaryFile file { ".bin" };
};

// The window is wider than the wizard, so the picture view shows right of it.
struct WizardFixture : ::testing::Test
{
    WizardFixture()
    {
        window.loadPhoto();

        for (auto* key : wizardKeys)
            settings().removeValue (key);
    }

    juce::PropertiesFile& settings() { return *app->getUserSettings(); }

    SxNewProjectWizard* open (int tips = 5)
    {
        juce::Array<juce::Image> images;
        juce::StringArray texts;

        for (int i = 0; i < tips; ++i)
        {
            images.add (makePicture (40, 30, juce::Colour::fromHSV ((float) i / 5.0f, 0.8f, 0.9f, 1.0f)));
            texts.add ("Tip " + juce::String (i));
        }

        return openWith (images, texts);
    }

    SxNewProjectWizard* openWith (const juce::Array<juce::Image>& images, const juce::StringArray& texts)
    {
        wizard = new SxNewProjectWizard (&owner, images, "https://example.org/more", texts);
        app->addAndMakeVisible (wizard.getComponent());
        wizard->setBounds (0, 0, 1024, 601);
        wizard->show();
        pumpMessages();
        return wizard.getComponent();
    }

    juce::Point<float> centreOf (juce::Component& c) { return window.positionOf (c, c.getLocalBounds().getCentre()); }

    void clickTile (SxNewProjectImageSizeButton* tile)
    {
        window.waitPastDoubleClick();
        window.click (centreOf (*tile));
        pumpMessages();
    }

    /** Presses "Custom" and waits until its fields show. */
    bool chooseCustomSize (SxNewProjectWizard& w)
    {
        clickTile (w.customTile);
        return pumpUntil ([&w] { return w.customSizeGroup->isVisible(); });
    }

    void clickButton (juce::Component& button) { window.clickWithPointer (centreOf (button)); }

    /** Opens the field, types the text and ends with the key (Return) or leaves the key out. */
    void typeIntoField (SxNewProjectTextBoxItem& field, const juce::String& text)
    {
        window.waitPastDoubleClick();
        window.click (centreOf (field));
        ASSERT_TRUE (field.valueEditor->isVisible());
        ASSERT_TRUE (takeKeyboardFocus (window, *field.valueEditor));
        field.valueEditor->selectAll();
        typeInto (window, *field.valueEditor, text);
    }

    void pressReturn (SxNewProjectTextBoxItem& field)
    {
        pressKeyInto (window, *field.valueEditor, juce::KeyPress (juce::KeyPress::returnKey));
        pumpMessages (100);
    }

    int stored (const char* key) { return settings().getIntValue (key, -12345); }

    PaperArchive archive;
    RecordingAppComponent* app = new RecordingAppComponent();
    KitTestWindow window { 1300, 700, app };
    WizardOwner owner;
    juce::Component::SafePointer<SxNewProjectWizard> wizard;
};

juce::StringArray paperNames() { return getResourceArchiveEntryNames ("ScrapbookPapers", false); }
} // namespace

// No settings: "Color", "Wide" 3360 x 2376, paper "sketch01", white; the caption names the
// product.
TEST_F (WizardFixture, WithoutSettingsShowsColourWideAndWhite)
{
    auto* w = open();

    EXPECT_TRUE (w->isShown());
    EXPECT_EQ (w->backgroundMode, 1);
    EXPECT_EQ (findSelectedSegment (w->backgroundChoice->segmentController->segmentButtons), 1);
    EXPECT_TRUE (w->colourPicker->isVisible());
    EXPECT_FALSE (w->paperList->isVisible());
    EXPECT_FALSE (w->pictureChooser->isVisible());
    EXPECT_EQ (w->sizeMode, 2);
    EXPECT_TRUE (w->wideTile->selected);
    EXPECT_FALSE (w->squareTile->selected || w->tallTile->selected || w->customTile->selected);
    EXPECT_EQ (w->imageWidth, 3360);
    EXPECT_EQ (w->imageHeight, 2376);
    EXPECT_EQ (w->widthField->valueLabel->getText(), "3360");
    EXPECT_EQ (w->heightField->valueLabel->getText(), "2376");
    EXPECT_FALSE (w->customSizeGroup->isVisible());
    EXPECT_EQ (w->textureImage, "sketch01");
    EXPECT_EQ (w->imageColour, 0xFFFFFFFFu);

    auto* welcome = dynamic_cast<juce::Label*> (w->findChildWithID ("projectWizardMainLabel"));

    for (auto* child : w->getChildren())
        if (child->getName() == "projectWizardMainLabel")
            welcome = dynamic_cast<juce::Label*> (child);

    ASSERT_NE (welcome, nullptr);
    EXPECT_EQ (welcome->getText(), "Welcome to " + app->getProductName());

    EXPECT_EQ (w->doneButton->getBounds(), juce::Rectangle<int> (1024 - 150, 601 - 63, 90, 25));
    EXPECT_EQ (w->startGroup->getY(), 343);
    EXPECT_EQ (w->container->getBounds(), juce::Rectangle<int> (0, 0, 1024, 601));
}

// A preset tile stores its size under the custom keys, so "Custom" then shows it.
TEST_F (WizardFixture, SquareThenCustomShowsTheSquareSize)
{
    auto* w = open();

    clickTile (w->squareTile);
    EXPECT_EQ (stored ("newProjectWizardCurrentSelectedSizeMode"), 0);
    EXPECT_EQ (stored ("newProjectWizardCustomWidth"), 3000);
    EXPECT_EQ (stored ("newProjectWizardCustomHeight"), 3000);
    EXPECT_TRUE (w->squareTile->selected);
    EXPECT_FALSE (w->wideTile->selected);

    clickTile (w->customTile);
    EXPECT_EQ (w->sizeMode, 3);
    EXPECT_EQ (stored ("newProjectWizardCurrentSelectedSizeMode"), 3);
    EXPECT_EQ (w->widthField->valueLabel->getText(), "3000");
    EXPECT_EQ (w->heightField->valueLabel->getText(), "3000");
    EXPECT_TRUE (pumpUntil ([w] { return w->customSizeGroup->isVisible() && w->startGroup->getY() == 403; }));
}

// Return in a field switches to custom and stores both fields; a preset tile pressed while a
// field edits ends the edit without storing it.
TEST_F (WizardFixture, ReturnStoresTheFieldsAndATilePressDoesNot)
{
    auto* w = open();
    ASSERT_TRUE (chooseCustomSize (*w));
    clickTile (w->tallTile);
    ASSERT_TRUE (pumpUntil ([w] { return ! w->customSizeGroup->isVisible(); }));
    ASSERT_TRUE (chooseCustomSize (*w));
    EXPECT_EQ (w->widthField->valueLabel->getText(), "2376");

    typeIntoField (*w->widthField, "1234");
    pressReturn (*w->widthField);

    EXPECT_EQ (w->sizeMode, 3);
    EXPECT_EQ (w->imageWidth, 1234);
    EXPECT_EQ (stored ("newProjectWizardCustomWidth"), 1234);
    EXPECT_EQ (stored ("newProjectWizardCustomHeight"), 3360);

    typeIntoField (*w->heightField, "77");
    clickTile (w->squareTile);
    pumpUntil ([w] { return ! w->customSizeGroup->isVisible(); });
    pumpMessages (100);

    EXPECT_EQ (w->sizeMode, 0);
    EXPECT_EQ (stored ("newProjectWizardCurrentSelectedSizeMode"), 0);
    EXPECT_EQ (stored ("newProjectWizardCustomHeight"), 3000);
    EXPECT_EQ (w->imageHeight, 3000);
}

// Every size a field hands over lies in 1..9999, and the field shows what was kept.
TEST_F (WizardFixture, TypedSizesAreClampedAndShownSo)
{
    auto* w = open();
    ASSERT_TRUE (chooseCustomSize (*w));

    const std::pair<const char*, const char*> cases[] = { { "0", "1" }, { "-5", "1" }, { "+-", "1" }, { "9999", "9999" }, { "250", "250" } };

    for (const auto& [typed, shown] : cases)
    {
        typeIntoField (*w->widthField, typed);
        pressReturn (*w->widthField);
        EXPECT_EQ (w->widthField->valueLabel->getText(), shown) << typed;
        EXPECT_EQ (stored ("newProjectWizardCustomWidth"), juce::String (shown).getIntValue()) << typed;
    }
}

// Stored values out of range take the defaults (modes), are clamped (sizes, channels) or
// must name a paper the archive has.
TEST_F (WizardFixture, StoredValuesOutOfRangeStayInRange)
{
    ASSERT_TRUE (paperNames().contains ("sketch00"));

    struct Case { const char* key; juce::var value; };
    const std::vector<std::vector<Case>> cases = {
        { { "newProjectWizardCurrentSelectedSizeMode", 3 }, { "newProjectWizardCustomWidth", 2147483647 }, { "newProjectWizardCustomHeight", -7 } },
        { { "newProjectWizardCurrentSelectedSizeMode", 3 }, { "newProjectWizardCustomWidth", "12abc" }, { "newProjectWizardCustomHeight", 0 } },
        { { "newProjectWizardBackgroundMode", 7 }, { "newProjectWizardCurrentSelectedSizeMode", -1 },
          { "newProjectWizardImageColor.red", 300 }, { "newProjectWizardImageColor.green", -4 }, { "newProjectWizardImageColor.blue", 2147483647 },
          { "newProjectWizardTextureImage", "../../etc/passwd" } },
        { { "newProjectWizardBackgroundMode", 2 }, { "newProjectWizardTextureImage", "sketch00" }, { "newProjectWizardImageColor.green", 16 } },
    };

    struct Expected { int background, size, width, height; uint32_t colour; const char* paper; };
    const Expected expected[] = {
        { 1, 3, 9999, 1, 0xFFFFFFFF, "sketch01" },
        { 1, 3, 2000, 1, 0xFFFFFFFF, "sketch01" },
        { 1, 2, 3360, 2376, 0xFF00FFFF, "sketch01" },
        { 2, 2, 3360, 2376, 0xFF10FFFF, "sketch00" },
    };

    for (size_t i = 0; i < cases.size(); ++i)
    {
        SCOPED_TRACE (i);

        for (auto* key : wizardKeys)
            settings().removeValue (key);

        for (const auto& c : cases[i])
            settings().setValue (c.key, c.value);

        auto* w = open();
        EXPECT_EQ (w->backgroundMode, expected[i].background);
        EXPECT_EQ (w->sizeMode, expected[i].size);
        EXPECT_EQ (w->imageWidth, expected[i].width);
        EXPECT_EQ (w->imageHeight, expected[i].height);
        EXPECT_EQ (w->imageColour, expected[i].colour);
        EXPECT_EQ (w->textureImage, expected[i].paper);
        EXPECT_EQ (w->widthField->valueLabel->getText(), juce::String (expected[i].width));
        w->close();
        pumpMessages();
    }
}

// "Image" with no picture opens the chooser; cancelling it returns to "Color" and stores 1.
TEST_F (WizardFixture, ImageWithoutPictureOpensTheChooserAndCancelStoresColour)
{
    auto* w = open();
    settings().setValue ("newProjectWizardBackgroundMode", 2);
    SxCustomImageComponent::useNativeFileChooser = false;

    const FileChooserDismisser chooser;
    auto& buttons = w->backgroundChoice->segmentController->segmentButtons;
    ASSERT_EQ (buttons.size(), 3u);
    window.clickWithPointer (centreOf (*buttons[0]));
    EXPECT_TRUE (pumpUntil ([&chooser] { return chooser.isDone(); }));
    SxCustomImageComponent::useNativeFileChooser = true;
    pumpMessages();

    EXPECT_EQ (w->backgroundMode, 1);
    EXPECT_EQ (findSelectedSegment (w->backgroundChoice->segmentController->segmentButtons), 1);
    EXPECT_EQ (stored ("newProjectWizardBackgroundMode"), 1);
    EXPECT_TRUE (w->colourPicker->isVisible());
    EXPECT_FALSE (w->pictureChooser->isVisible());
    EXPECT_EQ (owner.closed, 0);
}

// A drop finishes the wizard with the first existing picture file (suffix in any case);
// GIFs alone are refused.
TEST_F (WizardFixture, DropsFinishWithTheFirstExistingPicture)
{
    const juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto tif = folder.getFile().getChildFile ("x.TIF");
    const auto gif = folder.getFile().getChildFile ("a.gif");
    const auto jpg = folder.getFile().getChildFile ("b.jpg");

    for (const auto& f : { tif, gif, jpg })
        f.replaceWithText ("x");

    auto* w = open();
    EXPECT_FALSE (w->isInterestedInFileDrag ({ gif.getFullPathName() }));
    EXPECT_TRUE (w->isInterestedInFileDrag ({ gif.getFullPathName(), jpg.getFullPathName() }));

    // Missing files and other kinds are passed over.
    w->filesDropped ({ folder.getFile().getChildFile ("gone.png").getFullPathName(), gif.getFullPathName(), jpg.getFullPathName() }, 10, 10);
    ASSERT_EQ (owner.chosen.size(), 1u);
    EXPECT_EQ (owner.chosen[0]->customImageFile, jpg);
    EXPECT_EQ (owner.chosen[0]->backgroundMode, 0);
    EXPECT_EQ (owner.closed, 1);
    pumpMessages();
    EXPECT_EQ (wizard.getComponent(), nullptr);

    auto* second = open();
    second->filesDropped ({ tif.getFullPathName() }, 1, 1);
    ASSERT_EQ (owner.chosen.size(), 2u);
    EXPECT_EQ (owner.chosen[1]->customImageFile, tif);
    EXPECT_EQ (owner.chosen[1]->imageWidth, 3360);

    folder.getFile().deleteRecursively();
}

// 5 tips: the holder is 19 x 5 - 10 = 85 wide with dots every 19 pixels; the left arrow is
// disabled at the first tip and the right one at the last.
TEST_F (WizardFixture, TipsPageThroughTheirDots)
{
    auto* w = open (5);
    EXPECT_EQ (w->pageHolder->getWidth(), 85);
    EXPECT_EQ (w->pageHolder->getX(), 289); // 1024 / 2 - 85 / 2 - 180 = 289.5
    ASSERT_EQ (w->pageDots.size(), 5u);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (w->pageDots[(size_t) i]->getBounds(), juce::Rectangle<int> (19 * i, 35 / 2 - 9 / 2 - 2, 9, 9)) << i;

    while (w->tipIndex > 0)
    {
        const int before = w->tipIndex;
        clickButton (*w->leftArrow);
        ASSERT_EQ (w->tipIndex, before - 1);
    }

    EXPECT_FALSE (w->leftArrow->isEnabled());
    EXPECT_TRUE (w->rightArrow->isEnabled());
    EXPECT_EQ (w->tipCaption->getText(), "Tip 0");
    w->controlChanged (w->leftArrow); // pressed anyway: nothing
    EXPECT_EQ (w->tipIndex, 0);

    clickButton (*w->rightArrow);
    EXPECT_EQ (w->tipIndex, 1);
    EXPECT_EQ (w->tipCaption->getText(), "Tip 1");
    EXPECT_TRUE (w->leftArrow->isEnabled());
    EXPECT_EQ (w->pageDots[1]->getImage().getPixelAt (15, 15), getKitImage (uiImageBlueButton).getPixelAt (15, 15));

    // The tip picture fills its frame.
    auto& picture = *w->tipPicture;
    EXPECT_EQ (KitTestWindow::pixelOf (picture, picture.getWidth() / 2, picture.getHeight() / 2),
               juce::Colour::fromHSV (0.2f, 0.8f, 0.9f, 1.0f));
}

// Tip lists of different lengths use the shorter; none leaves the tip area empty.
TEST_F (WizardFixture, UnequalOrEmptyTipListsAreSafe)
{
    auto* w = openWith ({ makePicture (4, 4, juce::Colours::red), makePicture (4, 4, juce::Colours::blue) }, { "only" });
    EXPECT_EQ (w->tipIndex, 0);
    EXPECT_EQ (w->pageDots.size(), 1u);
    EXPECT_EQ (w->tipCaption->getText(), "only");
    EXPECT_FALSE (w->leftArrow->isEnabled());
    EXPECT_FALSE (w->rightArrow->isEnabled());
    w->close();
    pumpMessages();

    auto* empty = openWith ({}, {});
    EXPECT_TRUE (empty->pageDots.empty());
    EXPECT_EQ (empty->tipCaption->getText(), "");
    clickButton (*empty->rightArrow);
    EXPECT_EQ (empty->tipIndex, 0);
    const auto shot = empty->tipPicture->createComponentSnapshot (empty->tipPicture->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (shot.getPixelAt (20, 20).getAlpha(), 0); // nothing painted
}

// "New Project" hands over the record, then closes; the wizard deletes itself after the
// click has returned. "Open Project" and "More Info..." leave it open.
TEST_F (WizardFixture, NewProjectHandsOverTheChoiceAndTheWizardGoes)
{
    auto* w = open();
    clickButton (*w->doneButton);

    ASSERT_EQ (owner.chosen.size(), 1u);
    const auto& s = *owner.chosen[0];
    EXPECT_EQ (s.imageWidth, 3360);
    EXPECT_EQ (s.imageHeight, 2376);
    EXPECT_EQ (s.backgroundMode, 1);
    EXPECT_EQ (s.imageColour, 0xFFFFFFFFu);
    EXPECT_EQ (s.textureImage, "sketch01");
    EXPECT_EQ (owner.closed, 1);
    EXPECT_TRUE (pumpUntil ([this] { return wizard.getComponent() == nullptr; }));
    EXPECT_EQ (stored ("newProjectWizardImageColor.red"), -12345); // nothing handled, nothing stored
}

TEST_F (WizardFixture, OpenProjectAndMoreInfoKeepItOpen)
{
    auto* w = open();

    for (auto* child : w->getChildren())
        if (child->getName() == "openProjectButton" || child->getName() == "urlButton")
            clickButton (*child);

    pumpMessages();
    EXPECT_EQ (owner.openProject, 1);
    EXPECT_EQ (app->openedLinks, juce::StringArray ("https://example.org/more"));
    EXPECT_NE (wizard.getComponent(), nullptr);
    EXPECT_TRUE (w->isShown());
    EXPECT_EQ (owner.closed, 0);
}

// A release on the picture view closes the wizard without a record; its own releases do not.
TEST_F (WizardFixture, AClickOnThePictureViewClosesWithoutARecord)
{
    auto* w = open();
    window.click (window.positionOf (*w, { 500, 20 }));
    pumpMessages();
    EXPECT_EQ (owner.closed, 0);

    window.waitPastDoubleClick();
    window.click (window.documentPoint (1030, 650));
    EXPECT_EQ (owner.closed, 1);
    EXPECT_TRUE (owner.chosen.empty());
    EXPECT_TRUE (pumpUntil ([this] { return wizard.getComponent() == nullptr; }));

    window.waitPastDoubleClick();
    window.click (window.documentPoint (1030, 650)); // no longer listening
    EXPECT_EQ (owner.closed, 1);
}

// The paper list's choice names an archive paper; an index past the names is ignored.
TEST_F (WizardFixture, PaperChoiceIsStoredAndBadIndicesIgnored)
{
    auto* w = open();
    const auto names = paperNames();
    ASSERT_GE (names.size(), 2);

    w->imageListItemSelected (w->paperList, 1);
    EXPECT_EQ (w->textureImage, names[1]);
    EXPECT_EQ (settings().getValue ("newProjectWizardTextureImage"), names[1]);
    EXPECT_EQ (stored ("newProjectWizardImageColor.red"), 255);

    w->imageListItemSelected (w->paperList, names.size());
    w->imageListItemSelected (w->paperList, -1);
    EXPECT_EQ (w->textureImage, names[1]);
}

// The screen as it shows: the chosen tile in cyan, the separator grey; a picture of it lands
// in the build folder.
TEST_F (WizardFixture, SnapshotShowsTheScreen)
{
    auto* w = open();
    clickTile (w->customTile);
    ASSERT_TRUE (pumpUntil ([w] { return w->customSizeGroup->isVisible() && w->customSizeGroup->getAlpha() == 1.0f && w->startGroup->getY() == 403; }));

    const auto shot = w->createComponentSnapshot (w->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (shot.getPixelAt (745 + 6, 250 + 50), juce::Colour (81, 196, 212));
    EXPECT_EQ (shot.getPixelAt (300, 80), juce::Colour::greyLevel (0.83f));

    juce::PNGImageFormat png;
    juce::FileOutputStream out (juce::File (VANTROKE_BINARY_DIR).getChildFile ("extras-newproject-showcase.png"));
    out.setPosition (0);
    out.truncate();
    png.writeImageToStream (shot, out);
}

// A colour from the picker is kept in the wizard and stored channel by channel.
TEST_F (WizardFixture, ColourChoiceIsStored)
{
    auto* w = open();
    ASSERT_NE (w->colourPicker->picker, nullptr);
    w->colourPicker->colorPicked (w->colourPicker->picker, 0xFF3020A0); // packed: alpha lowest, then red, green, blue

    EXPECT_EQ (w->imageColour, 0xFF3020A0u);
    EXPECT_EQ (stored ("newProjectWizardImageColor.red"), 0x20);
    EXPECT_EQ (stored ("newProjectWizardImageColor.green"), 0x30);
    EXPECT_EQ (stored ("newProjectWizardImageColor.blue"), 0xFF);
    EXPECT_EQ (settings().getValue ("newProjectWizardTextureImage"), "sketch01");
}

// Editing moves between the two size fields; with neither focused nothing happens.
TEST_F (WizardFixture, FocusMovesBetweenTheSizeFields)
{
    auto* w = open();
    ASSERT_TRUE (chooseCustomSize (*w));
    EXPECT_FALSE (w->focusOtherSizeField());

    typeIntoField (*w->widthField, "5");
    EXPECT_TRUE (w->focusOtherSizeField());
    EXPECT_TRUE (w->heightField->valueEditor->isVisible());
    ASSERT_TRUE (pumpUntil ([w] { return w->heightField->valueEditor->hasKeyboardFocus (false); }));
    EXPECT_TRUE (w->focusOtherSizeField());
    EXPECT_TRUE (pumpUntil ([w] { return w->widthField->valueEditor->hasKeyboardFocus (false); }));
}

// The main screen hands the keys to the picture a moment after it shows; a field the user
// is already typing into by then keeps them, and the edit ends only when the user ends it.
TEST_F (WizardFixture, TheScreensLateFocusForThePictureLeavesAFieldBeingTypedInto)
{
    auto* w = open();
    ASSERT_TRUE (chooseCustomSize (*w));
    typeIntoField (*w->widthField, "77");
    ASSERT_TRUE (w->widthField->valueEditor->hasKeyboardFocus (false));

    app->timerCallback (GenericAppComponent::documentFocusTimerId);
    pumpMessages (100);

    EXPECT_TRUE (w->widthField->valueEditor->hasKeyboardFocus (false));
    EXPECT_TRUE (w->widthField->valueEditor->isVisible());
    EXPECT_NE (stored ("newProjectWizardCustomWidth"), 77); // nothing committed behind the user's back

    pressReturn (*w->widthField);
    EXPECT_EQ (stored ("newProjectWizardCustomWidth"), 77);
}

// A user's press and release come apart in time: the press leaves the focus in the field
// (the wizard holds both), and the tile still ends the edit without storing it.
TEST_F (WizardFixture, ASlowTilePressEndingAnEditDoesNotStoreIt)
{
    auto* w = open();
    ASSERT_TRUE (chooseCustomSize (*w));
    typeIntoField (*w->widthField, "77");

    window.waitPastDoubleClick();
    window.press (centreOf (*w->wideTile));
    pumpMessages (100);
    EXPECT_TRUE (w->widthField->valueEditor->isVisible()); // still editing while held
    window.release (centreOf (*w->wideTile));
    pumpUntil ([w] { return ! w->customSizeGroup->isVisible(); });
    pumpMessages (100);

    EXPECT_EQ (w->sizeMode, 2);
    EXPECT_EQ (stored ("newProjectWizardCurrentSelectedSizeMode"), 2);
    EXPECT_EQ (stored ("newProjectWizardCustomWidth"), 3360);
    EXPECT_EQ (w->imageWidth, 3360);
    EXPECT_FALSE (w->presetSizeClicked);
}
