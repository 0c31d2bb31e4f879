/*
 * Collects the size, background and colour of a new project, remembers most choices in the user
 * settings and reports the result to its owner. show() resets the state, reads the settings and
 * then builds the children from them. Nearly all child controls report to controlChanged(), which
 * picks the action by component name and ends in commonTail() to refresh the tips and save. A
 * button, a dropped picture or a chosen picture leads to finish(), which notifies the owner and
 * calls close(). close() drops the child pointers and deletes the wizard later, so late reports
 * are stopped by the closing flag.
 */
#include "extras/newproject/SxNewProjectWizard.h"

#include "core/base/SxRandom.h"
#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceNames.h"
#include "extras/newproject/SxNewProjectControls.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/colour/SxColorRows.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/segments/SxLabelSegmentController.h"

namespace
{
const char* const keyBackgroundMode = "newProjectWizardBackgroundMode";
const char* const keySizeMode = "newProjectWizardCurrentSelectedSizeMode";
const char* const keyCustomWidth = "newProjectWizardCustomWidth";
const char* const keyCustomHeight = "newProjectWizardCustomHeight";
const char* const keyRed = "newProjectWizardImageColor.red";
const char* const keyGreen = "newProjectWizardImageColor.green";
const char* const keyBlue = "newProjectWizardImageColor.blue";
const char* const keyTexture = "newProjectWizardTextureImage";
const char* const defaultPaper = "sketch01";

// Limits in 64 bits before narrowing, so a very long number ends at the maximum instead of
// wrapping into some other int.
int clampSize (juce::int64 value) noexcept
{
    return (int) juce::jlimit ((juce::int64) newProjectMinimumSize, (juce::int64) newProjectMaximumSize, value);
}

/** A stored int, with its default when missing, not a number or outside int. */
juce::int64 readInt (const juce::PropertiesFile* settings, const char* key, int fallback)
{
    if (settings == nullptr || ! settings->containsKey (key))
        return fallback;

    const auto text = settings->getValue (key).trim();
    return text.containsOnly ("+-0123456789") && text.isNotEmpty() ? EditableNumber::readLeadingNumber (text) : fallback;
}

bool hasPictureSuffix (const juce::String& path)
{
    // The long spellings need their own entries: "photo.jpeg" does not end in "jpg", nor
    // "scan.tiff" in "tif". The match ignores case and looks at the name alone, so callers that
    // need a real file must check for it.
    for (const auto* suffix : { "JPG", "PNG", "JPEG", "TIF", "TIFF" })
        if (path.endsWithIgnoreCase (suffix))
            return true;

    return false;
}
} // namespace

// Mode 3, the custom size, has no preset and gives 0 x 0 here, so callers must treat it separately
// before using the result.
juce::Point<int> getNewProjectPresetSize (int sizeMode) noexcept
{
    switch (sizeMode)
    {
        case 0: return { 3000, 3000 };
        case 1: return { 2376, 3360 };
        case 2: return { 3360, 2376 };
        default: return {};
    }
}

//==============================================================================
SxNewProjectWizard::SxNewProjectWizard (SxNewProjectWizardCallback* o, const juce::Array<juce::Image>& images,
                                        const juce::String& url, const juce::StringArray& texts)
    : SxComponent ({}), owner (o), tipImages (images), tipTexts (texts), moreInfoURL (url)
{
    reset();
}

// The document view is not owned and may outlive the wizard, so it must not keep it as a mouse
// listener. The timer and the animations are stopped before the children go, as both could
// otherwise still act on them.
SxNewProjectWizard::~SxNewProjectWizard()
{
    if (auto* view = documentView.getComponent())
        view->removeMouseListener (this);

    stopTimer (doneTimerId);
    animator.cancelAllAnimations (false);

    if (pictureChooser != nullptr)
        pictureChooser->callbacks.clear();

    deleteAllChildren();
}

// The shorter list decides, so an index below this count is valid in both the images and the
// captions.
int SxNewProjectWizard::tipCount() const noexcept
{
    return juce::jmin (tipImages.size(), tipTexts.size());
}

void SxNewProjectWizard::reset()
{
    backgroundMode = 1;
    sizeMode = 2;
    imageColour = 0xFFFFFFFF;
    imageWidth = 4000;
    imageHeight = 2500;
    textureImage = "sketch00";
    const int n = tipCount();
    // The jmin covers a random value that reaches 1: with 5 tips, 0.99 gives 4, while 1.0 would
    // give 5, one past the end.
    tipIndex = n > 0 ? juce::jmin (n - 1, (int) (randomFloat() * (float) n)) : 0;
    clearChildPointers();
}

// Forgets the children without deleting them. They stay attached to their parents, which is what
// lets close() call this while a child's callback is still running.
void SxNewProjectWizard::clearChildPointers()
{
    separator = nullptr;
    container = nullptr;
    backgroundChoice = nullptr;
    pictureChooser = nullptr;
    colourPicker = nullptr;
    paperList = nullptr;
    tipCaption = nullptr;
    pageDots.clear();
    pageHolder = nullptr;
    tipPicture = nullptr;
    customSizeGroup = startGroup = nullptr;
    squareTile = tallTile = wideTile = customTile = nullptr;
    customSizeLabel = widthLabel = heightLabel = nullptr;
    rightArrow = leftArrow = nullptr;
    widthField = heightField = nullptr;
    doneButton = nullptr;
}

juce::PropertiesFile* SxNewProjectWizard::settings() const
{
    auto* app = getAppComponentAccess();
    return app != nullptr ? app->getUserSettings() : nullptr;
}

// Without an application or a settings file the value is dropped silently. Saving is a separate
// step, done in storeColourAndPaper().
void SxNewProjectWizard::store (const juce::String& key, const juce::var& value)
{
    if (auto* file = settings())
        file->setValue (key, value);
}

//==============================================================================
void SxNewProjectWizard::readSettings()
{
    const auto* file = settings();

    // Values out of range (an edited or damaged file) take the defaults of a missing key.
    const auto mode = readInt (file, keyBackgroundMode, 1);
    backgroundMode = mode >= 0 && mode <= 2 ? (int) mode : 1;
    const auto size = readInt (file, keySizeMode, 2);
    sizeMode = size >= 0 && size <= 3 ? (int) size : 2;

    // The stored custom size counts in mode 3 alone; in the other modes it is ignored in favour of
    // the preset.
    if (sizeMode == 3)
    {
        imageWidth = clampSize (readInt (file, keyCustomWidth, 2000));
        imageHeight = clampSize (readInt (file, keyCustomHeight, 2000));
    }
    else
    {
        const auto preset = getNewProjectPresetSize (sizeMode);
        imageWidth = preset.x;
        imageHeight = preset.y;
    }

    auto channel = [&] (const char* key) { return (uint32_t) juce::jlimit ((juce::int64) 0, (juce::int64) 255, readInt (file, key, 255)); };
    // The colour is packed with alpha in the lowest byte, then red, green and blue. Red 255, green
    // 128 and blue 0 give 0x0080FFFF. The channels are unsigned before the shift because 255 << 24
    // does not fit a signed int.
    imageColour = 0xFFu | (channel (keyRed) << 8) | (channel (keyGreen) << 16) | (channel (keyBlue) << 24);

    textureImage = file != nullptr ? file->getValue (keyTexture, defaultPaper) : juce::String (defaultPaper);

    // A stored name may belong to a paper the archive does not have; it is replaced here so that
    // the list and the finished settings get a known one.
    if (! getResourceArchiveEntryNames (resourceFolderBackgroundPapers, false).contains (textureImage))
        textureImage = defaultPaper;
}

void SxNewProjectWizard::show()
{
    auto* app = getAppComponentAccess();
    jassert (app != nullptr); // the wizard covers the application's window

    if (app == nullptr || isShown())
        return;

    // Must come before anything is built, since reset() also nulls the child pointers that the
    // build steps fill in.
    reset();
    closing = false;

    if (auto* document = app->getDocumentAccess())
    {
        documentView = &document->getDocumentComponent();
        documentView->addMouseListener (this, false);
    }

    // Added first, so the labels and controls added to the wizard afterwards lie above it. The
    // separator and the tip frame are its own children, so it must exist before buildTips().
    container = new SxRoundedComponent ("projectWizardContainer", 4.5f, false, false, true, true);
    container->bottomBandHeight = 40;
    container->updateShape();
    addAndMakeVisible (container);
    container->setBounds (0, 0, getWidth(), getHeight());

    // Has to precede the build steps: they take the chosen mode, size, colour and paper from the
    // fields set here.
    readSettings();

    addLabel (*this, "projectWizardMainLabel", "Welcome to " + app->getProductName(), 30.0f, juce::Justification::centred,
              "(parent.width / 2) - (300 / 2), 35, left + 300, top + 40");

    separator = new SxPaintComponent ("underScoreSeperatorComponent", this);
    container->addAndMakeVisible (separator);
    separator->setBounds ("60, 80, parent.width - 60, top + 10");

    buildTips();
    buildBackground();
    buildSizes();
    buildButtons();
    // Comes last because the dots are created by buildButtons().
    refreshPageDots();
}

// The bounds text gives left, top, right and bottom, so "left + 300" means a width of 300. Labels
// let clicks through to whatever lies beneath them.
juce::Label* SxNewProjectWizard::addLabel (juce::Component& parent, const juce::String& name, const juce::String& text, float height,
                                           juce::Justification justification, const juce::String& bounds)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (height));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (justification);
    label->setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (label);
    label->setBounds (bounds);
    return label;
}

namespace
{
/** A catalogue picture, stretched, that takes no clicks. */
SxImageComponent* addPicture (juce::Component& parent, const SxUiImageName& name, juce::Rectangle<int> bounds)
{
    auto* picture = new SxImageComponent ({});
    picture->setImage (getKitImage (name), juce::RectanglePlacement::stretchToFit);
    picture->setInterceptsMouseClicks (false, false);
    parent.addAndMakeVisible (picture);
    picture->setBounds (bounds);
    return picture;
}

/** The tip frame: the rounded panel drawn as a plain rectangle. */
struct SquareFrame : SxRoundedComponent
{
    SquareFrame() : SxRoundedComponent ("tipsContainer", 4.5f, false, true, false, false) { outlineThickness = 1.5f; }

    void updateShape() override
    {
        // The base runs first, so its outline is the one replaced; called last, it could put its
        // own shape back. The inset of 2 exceeds half the outline thickness of 1.5, which leaves
        // room for the line inside the bounds.
        SxRoundedComponent::updateShape();
        outlinePath.clear();
        outlinePath.addRectangle (getLocalBounds().toFloat().reduced (2.0f));
    }
};
} // namespace

void SxNewProjectWizard::buildTips()
{
    auto* frame = new SquareFrame();
    container->addAndMakeVisible (frame);
    frame->setBounds ("55, 100, left + 400, top + 300");

    tipPicture = new SxPaintComponent ("tipsPaintContainer", this);
    frame->addAndMakeVisible (tipPicture);
    tipPicture->setBounds ("3, 3, parent.width - 3, parent.height - 3");

    const int n = tipCount();
    // The caption is a child of the wizard rather than of the frame, so its position is in wizard
    // coordinates, just below the frame's bottom edge at 400.
    tipCaption = addLabel (*this, "tipsCaptionLabel", n > 0 ? tipTexts[tipIndex] : juce::String(), 14.0f,
                           juce::Justification::topLeft, "72, 405, left + 350, top + 80");
    // A minimum scale of 1 stops JUCE from squeezing the letters to make a long tip fit.
    tipCaption->setMinimumHorizontalScale (1.0f);
}

void SxNewProjectWizard::buildBackground()
{
    addLabel (*this, "createProjectLabel", "Create a New Project", 20.0f, juce::Justification::centred, "468, 100, left + 190, top + 23");
    addPicture (*this, uiImageOpenCircle1, { 468, 150, 41, 41 });

    // The control is given the address of backgroundMode, and backgroundChoiceChanged() later
    // reads that field instead of asking the control for its index. The colour picker shares
    // imageColour in the same way.
    backgroundChoice = new SxLabelSegmentController ("backgroundImageSegmentControl", "Choose a Background Style", &backgroundMode, false, false);
    backgroundChoice->addItem ("Image");
    backgroundChoice->addItem ("Color");
    backgroundChoice->addItem ("Paper");
    backgroundChoice->changeCallback = this;
    backgroundChoice->setTooltip ({});
    addAndMakeVisible (backgroundChoice);
    backgroundChoice->setBounds (521, 140, 225, 53);
    backgroundChoice->buildButtons();
    backgroundChoice->setSelectedIndex (backgroundMode);

    if (auto* caption = backgroundChoice->label)
    {
        caption->setFont (caption->getFont().withHeight (14.0f));
        caption->setTopLeftPosition (0, -4);
    }

    pictureChooser = new SxCustomImageComponent ("customImageComponent", {});
    pictureChooser->setName ("customImageComponent");
    pictureChooser->callbacks.push_back (this);
    addChildComponent (pictureChooser);
    pictureChooser->setBounds ("757, 145, left + 53, top + 53");

    if (pictureChooser->captionLabel != nullptr)
        pictureChooser->captionLabel->setVisible (false);

    if (pictureChooser->imageButton != nullptr)
        pictureChooser->imageButton->setBounds ("0, 0, left + parent.width, top + parent.height");

    colourPicker = new SxColorPickerStandAlone ("backgroundColorPicker", {}, &imageColour, false);
    colourPicker->changeCallback = this;
    addChildComponent (colourPicker);
    colourPicker->setBounds ("757, 145, left + 53, top + 53");

    if (colourPicker->picker != nullptr)
        colourPicker->picker->outlineColour = juce::Colours::white;

    colourPicker->update();

    paperList = new GenericImageList (false, true, "473, 115, left + 360, top + 350", false);
    paperList->setName ("imageList");
    addChildComponent (paperList);
    // The list shows the thumbnail folder, but imageListItemSelected() looks its index up in the
    // papers folder. The two must therefore hold the same items in the same order, under names
    // that selectItemNamed() can match.
    paperList->setSource (resourceFolderBackgroundPaperThumbnails, {});
    paperList->popsOut = true;
    paperList->columns = 4;
    paperList->thumbnailSize = 65;
    paperList->showItemNumbers = false;
    paperList->showSelectionFrame = true;
    paperList->title = "Background";
    paperList->setSize (50, 50);
    paperList->setBounds ("757, 145, left + 53, top + 53");
    paperList->rebuild();
    // Attached after rebuild(), so nothing the list might report while filling itself reaches the
    // wizard.
    paperList->callback = this;
    paperList->selectItemNamed (textureImage);

    // The three choosers occupy the same 53 x 53 square and were added hidden, so exactly one is
    // shown for the current mode.
    if (backgroundMode == 1)
        colourPicker->setVisible (true);
    else if (backgroundMode == 2)
        paperList->setVisible (true);
    else
        pictureChooser->setVisible (true);
}

void SxNewProjectWizard::buildSizes()
{
    addPicture (*this, uiImageOpenCircle2, { 468, 250, 41, 41 });
    addLabel (*this, "projectSizeLabel", "Choose Project Size (or Drag Image Here)", 14.0f, juce::Justification::left,
              "518, 220, left + 290, top + 23");

    auto addTile = [this] (const juce::String& name, const juce::String& caption, const juce::String& bounds)
    {
        auto* tile = new SxNewProjectImageSizeButton (caption, this);
        // The name is more than a label: controlChanged() compares it to find the action, so
        // renaming a tile here disconnects it. The same goes for the size fields and the buttons.
        tile->setName (name);
        addAndMakeVisible (tile);
        tile->setBounds (bounds);
        return tile;
    };

    squareTile = addTile ("squareImageSizeButton", "Square", "528, 250, left + 55, top + 55");
    tallTile = addTile ("tallImageSizeButton", "Tall", "593, 245, left + 55, top + 75");
    wideTile = addTile ("wideImageSizeButton", "Wide", "658, 250, left + 75, top + 55");
    customTile = addTile ("customImageSizeButton", "Custom", "745, 250, left + 65, top + 60");

    startGroup = new SxComponent ({});
    startGroup->setInterceptsMouseClicks (false, true);
    addAndMakeVisible (startGroup);
    // In custom mode the row starts 60 pixels lower, at 403, which clears the size fields that end
    // at 391. moveStartGroup() uses the same two heights.
    startGroup->setBounds (sizeMode == 3 ? "462, 403, parent.width, top + 45" : "462, 343, parent.width, top + 45");
    addPicture (*startGroup, uiImageOpenCircle3, { 5, 3, 41, 41 });
    addLabel (*startGroup, "startNewProjectLabel", "Click the New Project button to start ... ", 14.0f, juce::Justification::left,
              "55, 10, left + 290, top + 23");

    customSizeGroup = new SxComponent ({});
    // This group covers the whole wizard and lies above the tiles. It must pass clicks through
    // itself and let its children take them, or the tiles below could not be pressed while it is
    // visible.
    customSizeGroup->setInterceptsMouseClicks (false, true);
    addAndMakeVisible (customSizeGroup);
    customSizeGroup->setBounds ("0, 0, left + parent.width, top + parent.height");
    customSizeLabel = addLabel (*customSizeGroup, "customSizeLabel", "Image Size", 12.0f, juce::Justification::left, "518, 340, left + 190, top + 23");
    widthLabel = addLabel (*customSizeGroup, "widthLabel", "Width : ", 12.0f, juce::Justification::left, "528, 370, left + 190, top + 23");
    widthField = addSizeField ("widthTextEditor", imageWidth, "573, 371, left + 90, top + 20");
    heightLabel = addLabel (*customSizeGroup, "heightLabel", "Height : ", 12.0f, juce::Justification::left, "668, 370, left + 190, top + 23");
    heightField = addSizeField ("heightTextEditor", imageHeight, "718, 371, left + 90, top + 20");

    selectTile (sizeMode == 0 ? squareTile : sizeMode == 1 ? tallTile : sizeMode == 2 ? wideTile : customTile);
    customSizeGroup->setVisible (sizeMode == 3);
}

// Needs customSizeGroup to exist already. The owner pointer lets the field see presetSizeClicked,
// by which it tells an edit ended by a preset tile from an ordinary loss of focus.
SxNewProjectTextBoxItem* SxNewProjectWizard::addSizeField (const juce::String& name, int value, const juce::String& bounds)
{
    auto* field = new SxNewProjectTextBoxItem (juce::String (value), this);
    field->setName (name);
    field->owner = this;
    customSizeGroup->addAndMakeVisible (field);
    field->setBounds (bounds);
    field->build();
    field->canMoveFocusToSibling = false;
    field->valueEditor->canMoveFocusToSibling = false;
    return field;
}

void SxNewProjectWizard::buildButtons()
{
    const int n = tipCount();
    // Dots are 9 wide and start every 19 pixels, so the last one needs no gap after it: 3 dots
    // take 19 * 3 - 10 = 47. Without tips the formula gives -10, which is raised to 0.
    const juce::String holderWidth (juce::jmax (0, 19 * n - 10));
    pageHolder = new SxComponent ("wizardPageHolderComp");
    addAndMakeVisible (pageHolder);
    pageHolder->setBounds ("(parent.width / 2) - (" + holderWidth + " / 2) - 180, parent.height - 65, left + " + holderWidth + ", top + 35");

    for (int i = 0; i < n; ++i)
    {
        auto* dot = new SxImageComponent ("PageButton" + juce::String (i));
        dot->setInterceptsMouseClicks (false, false);
        pageHolder->addAndMakeVisible (dot);
        dot->setBounds (juce::String (19 * i) + ", (parent.height / 2) - (9/2) - 2, left + 9, top + 9");
        pageDots.push_back (dot);
    }

    auto addArrow = [this] (const juce::String& name, const SxUiImageName& normal, const SxUiImageName& down, const juce::String& bounds)
    {
        auto* arrow = new SxImageButton (name);
        const auto downImage = getKitImage (down);
        arrow->setKitImages (true, true, true, getKitImage (normal), 1.0f, {}, downImage, 0.8f, {}, downImage, 1.0f, {});
        addAndMakeVisible (arrow);
        arrow->setBounds (bounds);
        arrow->addListener (this);
        return arrow;
    };

    rightArrow = addArrow ("rightButton", uiImageUiArrowRight, uiImageUiArrowRightDown, "390, parent.height - 65, left + 41, top + 30");
    leftArrow = addArrow ("leftButton", uiImageUiArrowLeft, uiImageUiArrowLeftDown, "60, parent.height - 65, left + 41, top + 30");
    leftArrow->setEnabled (tipIndex > 0);
    // With no tips n - 1 is -1, and with one tip it is 0, so in both cases the two arrows are
    // disabled.
    rightArrow->setEnabled (tipIndex < n - 1);

    auto addButton = [this] (const juce::String& name, const juce::String& caption, bool active, const juce::String& bounds)
    {
        auto* button = new SxThreeImageButton (name, caption, active);
        addAndMakeVisible (button);
        button->setBounds (bounds);
        button->addListener (this);
        return button;
    };

    doneButton = addButton ("projectWizardDoneButton", "New Project", true, "parent.width - 150, parent.height - 63, left + 90, top + 25");
    addButton ("urlButton", "More Info...", false, "parent.width - 400, parent.height - 63, left + 90, top + 25");
    addButton ("openProjectButton", "Open Project", false, "parent.width - 253, parent.height - 63, left + 90, top + 25");
}

//==============================================================================
void SxNewProjectWizard::refreshPageDots()
{
    for (size_t i = 0; i < pageDots.size(); ++i)
        pageDots[i]->setImage (getKitImage ((int) i == tipIndex ? uiImageBlueButton : uiImageBlueButtonDisabled),
                               juce::RectanglePlacement::stretchToFit);
}

// The focus sits in a field's inner editor, so the check has to include children. The result is
// false when neither field had the focus and nothing was moved.
bool SxNewProjectWizard::focusOtherSizeField()
{
    if (widthField == nullptr || heightField == nullptr)
        return false;

    if (widthField->hasKeyboardFocus (true))
        heightField->startEditing();
    else if (heightField->hasKeyboardFocus (true))
        widthField->startEditing();
    else
        return false;

    return true;
}

// A clicked tile has already marked itself selected; this pass clears the other tiles, which would
// otherwise go on ignoring the mouse. Null tiles are skipped.
void SxNewProjectWizard::selectTile (SxNewProjectImageSizeButton* chosen)
{
    for (auto* tile : { squareTile, tallTile, wideTile, customTile })
        if (tile != nullptr)
            tile->setSelected (tile == chosen, true);
}

void SxNewProjectWizard::moveStartGroup (int y)
{
    animator.animateComponent (startGroup, { startGroup->getX(), y, getWidth(), 45 }, 1.0f, 300, false, 0.5, 0.5, 0);
}

void SxNewProjectWizard::presetTileChosen (int mode)
{
    // Must be set before the fade below. Hiding the size fields ends an open edit, and without the
    // flag that edit would be reported as a custom size and switch the wizard straight back to
    // "Custom".
    presetSizeClicked = true;
    selectTile (mode == 0 ? squareTile : mode == 1 ? tallTile : wideTile);
    sizeMode = mode;
    store (keySizeMode, sizeMode);
    const auto size = getNewProjectPresetSize (mode);
    imageWidth = size.x;
    imageHeight = size.y;
    // The preset is also written as the custom size, so "Custom" starts from the last preset:
    // after "Square" the fields show 3000 and 3000, and a later run in custom mode reads the same
    // numbers.
    store (keyCustomWidth, imageWidth);
    store (keyCustomHeight, imageHeight);
    animator.fadeOut (customSizeGroup, 400);
    moveStartGroup (343);
}

void SxNewProjectWizard::customTileChosen()
{
    selectTile (customTile);
    sizeMode = 3;
    store (keySizeMode, sizeMode);
    animator.fadeIn (customSizeGroup, 400);
    widthField->showValue (imageWidth);
    heightField->showValue (imageHeight);
    moveStartGroup (403);
}

// Both fields are read whichever one reported, so the width and height stay a pair. Ending in
// customTileChosen() writes the limited numbers back into the fields: what is shown is what the
// project gets.
void SxNewProjectWizard::sizeFieldsChanged()
{
    // Only four characters of digits and signs can be typed: "0", "-5" or "+-" are
    // clamped into the sizes a project can have, and shown so.
    imageWidth = clampSize (EditableNumber::readLeadingNumber (widthField->valueLabel->getText()));
    imageHeight = clampSize (EditableNumber::readLeadingNumber (heightField->valueLabel->getText()));
    store (keyCustomWidth, imageWidth);
    store (keyCustomHeight, imageHeight);
    customTileChosen();
}

// Returns true when the caller should go on to commonTail(). "Image" returns false and is not
// stored, so the next show starts with the last stored colour or paper mode.
bool SxNewProjectWizard::backgroundChoiceChanged()
{
    colourPicker->setVisible (false);
    paperList->setVisible (false);
    pictureChooser->setVisible (false);

    if (backgroundMode == 0)
    {
        pictureChooser->setVisible (true);

        // A cancelled chooser switches back to "Color" through customImageChooserCancelled.
        if (! pictureChooser->hasImage)
            pictureChooser->chooseImage();

        return false;
    }

    store (keyBackgroundMode, backgroundMode);
    (backgroundMode == 1 ? static_cast<juce::Component*> (colourPicker) : paperList)->setVisible (true);
    return true;
}

void SxNewProjectWizard::controlChanged (juce::Component* control)
{
    // Once close() has run, the child pointers used below are null, so a report that arrives late
    // has to stop here.
    if (control == nullptr || ! isShown() || closing)
        return;

    const int n = tipCount();
    tipIndex = juce::jlimit (0, juce::jmax (0, n - 1), tipIndex);
    const auto name = control->getName();

    if (name == "rightButton" || name == "leftButton")
    {
        const int step = name == "rightButton" ? 1 : -1;

        // A step past either end is ignored instead of wrapping round: at tip 0 the left arrow
        // asks for -1 and nothing changes.
        if (! juce::isPositiveAndBelow (tipIndex + step, n))
            return;

        tipIndex += step;
        tipCaption->setText (tipTexts[tipIndex], juce::dontSendNotification);
    }
    else if (name == "openProjectButton")
    {
        if (owner != nullptr)
            owner->openProjectChosen (this);

        return;
    }
    else if (name == "urlButton")
    {
        if (auto* app = dynamic_cast<SxAdvertisementCallback*> (getAppComponentAccess()))
            app->openURL (moreInfoURL);

        return;
    }
    else if (name == "squareImageSizeButton" || name == "tallImageSizeButton" || name == "wideImageSizeButton")
    {
        presetTileChosen (name == "squareImageSizeButton" ? 0 : name == "tallImageSizeButton" ? 1 : 2);
    }
    else if (name == "customImageSizeButton")
    {
        customTileChosen();
    }
    else if (name == "widthTextEditor" || name == "heightTextEditor")
    {
        sizeFieldsChanged();
    }
    else if (name == "backgroundImageSegmentControl")
    {
        if (! backgroundChoiceChanged() || ! isShown())
            return;
    }
    else if (name == "projectWizardDoneButton")
    {
        finish();
        // finish() has closed the wizard and nulled its child pointers, so running on into
        // commonTail() would use a null arrow.
        return;
    }

    // A control that matches none of the names still gets here. The colour picker depends on this:
    // it has no branch of its own, and its new colour is saved by commonTail().
    commonTail();
}

void SxNewProjectWizard::commonTail()
{
    const int n = tipCount();
    leftArrow->setEnabled (tipIndex > 0);
    rightArrow->setEnabled (tipIndex < n - 1);
    tipPicture->repaint();
    storeColourAndPaper();
    refreshPageDots();
}

// Splits the colour in the byte order readSettings() joins it. Alpha is not stored and comes back
// as 255. The save at the end also covers the sizes and modes handed to store() earlier in the
// same action.
void SxNewProjectWizard::storeColourAndPaper()
{
    store (keyRed, (int) ((imageColour >> 8) & 0xFF));
    store (keyGreen, (int) ((imageColour >> 16) & 0xFF));
    store (keyBlue, (int) ((imageColour >> 24) & 0xFF));
    store (keyTexture, textureImage);

    if (auto* app = getAppComponentAccess())
        app->saveUserSettings();
}

void SxNewProjectWizard::finish()
{
    // The settings object is a plain new that nothing here deletes, so it passes to the receiver.
    // The owner gets the project before it hears, through close(), that the wizard has closed.
    if (owner != nullptr)
        owner->newProjectChosen (new SxNewProjectSettings { imageWidth, imageHeight, backgroundMode, imageColour, textureImage, customImageFile });

    close();
}

//==============================================================================
void SxNewProjectWizard::imageListItemSelected (GenericImageList*, int index)
{
    const auto names = getResourceArchiveEntryNames (resourceFolderBackgroundPapers, false);

    // An index past the names (a list and an archive that disagree) chooses nothing.
    if (! juce::isPositiveAndBelow (index, names.size()))
        return;

    textureImage = names[index];
    // The list reports here and not through controlChanged(), so the new paper has to be saved
    // directly.
    storeColourAndPaper();
}

void SxNewProjectWizard::customImageChosen (SxImageRgbaBytes*, juce::File file)
{
    // The row reports an empty file when it was cleared: that finishes nothing.
    if (file == juce::File() || closing)
        return;

    backgroundMode = 0;
    customImageFile = file;
    // finish() is put off to the timer so that the chooser's callback returns before the wizard
    // starts to close. Hiding it at once makes the choice look immediate.
    startTimer (doneTimerId, 1);
    setVisible (false);
}

void SxNewProjectWizard::customImageChooserCancelled()
{
    // Cancelling while a picture is already chosen keeps that picture; without one, the choice
    // falls back to "Color".
    if (pictureChooser != nullptr && ! pictureChooser->hasImage)
        customImageRemoved();
}

void SxNewProjectWizard::customImageRemoved()
{
    if (backgroundChoice == nullptr || closing)
        return;

    backgroundMode = 1;
    backgroundChoice->setSelectedIndex (1);
    // Called directly so that the fallback takes the same path as a user's click: the picker is
    // shown, mode 1 is stored and the settings are saved.
    controlChanged (backgroundChoice);
}

// One picture name among the dragged files is enough. Whether the file exists is left to
// filesDropped(), so a drag can be accepted and its drop still do nothing.
bool SxNewProjectWizard::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (hasPictureSuffix (path))
            return true;

    return false;
}

void SxNewProjectWizard::filesDropped (const juce::StringArray& files, int, int)
{
    if (closing)
        return;

    // The first regular file that exists and is named as a picture; other drops are ignored.
    for (const auto& path : files)
    {
        // Relative paths are skipped first because juce::File expects an absolute one. A folder
        // named like a picture passes this test but fails existsAsFile() below.
        if (! juce::File::isAbsolutePath (path) || ! hasPictureSuffix (path))
            continue;

        const juce::File file (path);

        if (file.existsAsFile())
        {
            backgroundMode = 0;
            customImageFile = file;
            finish();
            return;
        }
    }
}

void SxNewProjectWizard::timerCallback (int timerId)
{
    if (timerId != doneTimerId)
        return;

    // JUCE timers repeat until stopped, so this turns the delay into a single shot.
    stopTimer (doneTimerId);
    finish();
}

void SxNewProjectWizard::mouseUp (const juce::MouseEvent& e)
{
    // Releases on the wizard itself also arrive here, so the name is what singles out the document
    // behind it. A click there closes the wizard without creating a project.
    if (e.eventComponent != nullptr && e.eventComponent->getName() == "GenericAppDocument")
        close();
}

void SxNewProjectWizard::paintComponent (SxPaintComponent& component, juce::Graphics& g)
{
    if (component.getName() == "underScoreSeperatorComponent")
    {
        g.setOpacity (1.0f);
        g.setColour (juce::Colour::greyLevel (0.83f));
        g.drawLine (0.0f, 0.0f, (float) getWidth(), 0.0f, 3.0f);
    }
    else if (component.getName() == "tipsPaintContainer" && juce::isPositiveAndBelow (tipIndex, tipCount()))
    {
        g.drawImage (tipImages[tipIndex], component.getLocalBounds().toFloat());
    }
}

//==============================================================================
void SxNewProjectWizard::close()
{
    if (closing)
        return;

    // Set before the owner is called, so a second close() made from within that callback returns
    // at once and the owner is told a single time.
    closing = true;
    stopTimer (doneTimerId);

    if (auto* view = documentView.getComponent())
        view->removeMouseListener (this);

    documentView = nullptr;

    if (owner != nullptr)
        owner->newProjectWizardClosed (this);

    // The children may be the ones whose callback is running: they go with the wizard,
    // once that callback has returned.
    setVisible (false);
    animator.cancelAllAnimations (false);
    clearChildPointers();
    // The wizard deletes itself, so it must have been created with new. If someone else deletes it
    // first, the SafePointer is null by then and the delete does nothing.
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<juce::Component> (this)]
                                     {
                                         delete self.getComponent();
                                     });
}
