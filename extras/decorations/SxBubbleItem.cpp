/*
 * Draws a text into a copy of a bubble picture and runs the editor for its text, font, colour and
 * alignment. The controls' callbacks store the new value in a field and call renderText, which
 * rebuilds renderedImage from the untouched picture and asks the host to redraw that area.
 * syncEditor and syncAlignment go the other way, from the fields to the controls. Most controls
 * are raw pointers set by buildEditorContent and cleared by releaseEditor; the font menu belongs
 * to the item and exists from its construction on.
 */
#include "extras/decorations/SxBubbleItem.h"

#include "core/base/SxRandom.h"
#include "core/geometry/SxRaster.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxPropertySet.h"
#include "effects/SxSettingsReading.h"
#include "effects/layers/SxLayerHost.h"
#include "extras/decorations/SxBubbleLookAndFeel.h"
#include "extras/decorations/SxDecorationSettings.h"
#include "resources/SxFunStuffCatalogue.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/popups/SxComboBox.h"

#include <cmath>

namespace
{
/** The component name an owner gives a button that closes the bubble's editor. */
const char* const closeButtonName = "SxBubbleItemCloseButton";

/** A picture of the decoration catalogue as a JUCE image (decoded once), or a null image. */
juce::Image funStuffPicture (const char* name)
{
    const void* data = nullptr;
    int size = 0;

    // An unknown name or empty data gives a null image, so the control only lacks its picture.
    if (! findFunStuffImage (name, data, size) || size <= 0)
        return {};

    return juce::ImageCache::getFromMemory (data, size);
}

/** A caption of the editor: 12 point, the kit's caption colour, left, not clickable. */
juce::Label* makeCaption (const char* name, const char* text, juce::Rectangle<int> bounds)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (kitCaptionFontHeight));
    label->setColour (juce::Label::textColourId, kitCaptionColour);
    label->setJustificationType (juce::Justification::centredLeft);
    label->setInterceptsMouseClicks (false, false);
    label->setBorderSize ({});
    label->setBounds (bounds);
    return label;
}

/** A picture shown inside a control without taking its clicks. */
juce::ImageComponent* makeIcon (const juce::Image& picture, juce::Rectangle<int> bounds)
{
    auto* icon = new juce::ImageComponent();
    icon->setImage (picture, juce::RectanglePlacement::centred);
    icon->setInterceptsMouseClicks (false, false);
    icon->setBounds (bounds);
    return icon;
}

/** The font the text is laid out from: at most the design's starting height, at most the
    box's height (a taller line would be cut), and small enough that the widest word fits
    the box's width (a wider word would be cut short with an ellipsis). */
juce::Font startingFont (const juce::Font& base, const juce::String& text, juce::Rectangle<float> box)
{
    // The width is measured at this height and then scaled in proportion. At height 60, a widest
    // word of 150 in a box 100 wide gives 60 * 0.98 * 100 / 150 = 39.2; the factor 0.98 leaves a
    // little spare room, and the height never falls below 1.
    auto font = base.withHeight (std::min (SxBubbleItem::renderFontHeight, box.getHeight()));
    float widest = 0.0f;

    // Only white space separates words, so a long word with hyphens is measured as one.
    for (const auto& word : juce::StringArray::fromTokens (text, " \t\r\n", {}))
        widest = std::max (widest, font.getStringWidthFloat (word));

    if (widest > box.getWidth())
        font.setHeight (std::max (1.0f, font.getHeight() * 0.98f * box.getWidth() / widest));

    return font;
}

juce::Justification justificationFor (int mode)
{
    // 0 is left, 2 is right and every other value is centred; the text starts at the top in each
    // case.
    return mode == 0 ? juce::Justification::topLeft : (mode == 2 ? juce::Justification::topRight : juce::Justification::centredTop);
}
} // namespace

//==============================================================================
juce::String getCannedBubbleText (int index)
{
    static const char* const texts[] = { "Aha!", "Yes!", "Huh?", "Hey", "Hi", "Whats Up?", "Cool Beans", "Sup?" };
    // The limit makes any index usable, including the 8 that the constructor would pass for a
    // random value of exactly 1.
    return texts[juce::jlimit (0, 7, index)];
}

juce::String formatBubbleDate (const juce::Time& time)
{
    // getMonth counts from 0, hence the + 1: 5 March 2024 gives "3-5-2024".
    return juce::String::formatted ("%d-%d-%d", time.getMonth() + 1, time.getDayOfMonth(), time.getYear());
}

juce::Font SxBubbleItem::fontAt (int index)
{
    const auto& fonts = getBubbleFonts();
    // An index outside the list gives the default font. This covers an empty list, a menu without
    // a selection (-1) and a saved index beyond the fonts at hand.
    return index >= 0 && index < fonts.size() ? fonts.getReference (index) : juce::Font();
}

//==============================================================================
SxBubbleItem::SxBubbleItem()
{
    const auto& fonts = getBubbleFonts();

    // Scaling by size - 1 keeps the index inside the list even for a random value of 1.
    if (! fonts.isEmpty())
        currentSelectedFont = (int) (randomFloat() * (float) (fonts.size() - 1));

    // Made here and not with the editor, because syncEditor uses the menu without testing for null
    // and also runs while no editor exists, for instance on loading.
    fontComboBox = std::make_unique<SxComboBox> ("textFontComboBox", 0, false);
    fontComboBox->setSize (250, 26);

    // Item ids are the font index plus 1, since a combo box keeps id 0 for "nothing selected".
    // comboBoxChanged takes the 1 off again.
    for (int i = 0; i < fonts.size(); ++i)
        fontComboBox->addItem (fonts.getReference (i).getTypefaceName(), i + 1);

    fontComboBox->setSelectedId (currentSelectedFont + 1, juce::dontSendNotification);
    text = getCannedBubbleText ((int) (8.0f * randomFloat()));
}

SxBubbleItem::~SxBubbleItem()
{
    // The controls report to this object: the pop-over and the panel go while it is whole.
    releaseEditor();
    // The menu may still use bubbleLookAndFeel, which this item owns as well, and has to let go of
    // it before that is destroyed.
    fontComboBox->setLookAndFeel (nullptr);
}

// Takes the font menu out of the panel first, then forgets the other controls, and only then lets
// the base class release the panel. In another order the panel would delete the menu that
// fontComboBox still owns.
void SxBubbleItem::releaseEditor()
{
    // The menu is this object's, not the panel's (the panel deletes its children).
    if (auto* parent = fontComboBox->getParentComponent())
        parent->removeChildComponent (fontComboBox.get());

    fontComboBox->removeListener (this);
    textEditor = nullptr;
    colorPicker = nullptr;
    dateButton = nullptr;
    alignmentBar = nullptr;
    SxFunItem::releaseEditor();
}

//==============================================================================
void SxBubbleItem::copyFrom (const SxFunItem& other)
{
    if (&other == this)
        return;

    // A different kind of item hands over only what the base class copies; the text and its look
    // stay as they are.
    if (auto* bubble = dynamic_cast<const SxBubbleItem*> (&other))
    {
        alignmentMode = bubble->alignmentMode;
        currentSelectedFont = bubble->currentSelectedFont;
        textColor = bubble->textColor;
        text = bubble->text;
        textBounds = bubble->textBounds;
        // A copy of its own, so that drawing one bubble's text again leaves the other's picture
        // alone.
        renderedImage = bubble->renderedImage != nullptr ? bubble->renderedImage->clone() : nullptr;
    }

    SxFunItem::copyFrom (other);
}

std::unique_ptr<SxFunItem> SxBubbleItem::createInstance() const
{
    // The new bubble starts with a random font and text from the constructor; copyFrom replaces
    // both when it is to match this one.
    return std::make_unique<SxBubbleItem>();
}

SxStrokePoint SxBubbleItem::getDefaultSize() const
{
    const auto size = const_cast<SxBubbleItem*> (this)->getDocumentImageSize();
    // The height is 200 per 1024 pixels of the document's longer side: a document of 2048 by 1536
    // gives 400, and a picture of 300 by 150 then gets a width of 800. Without a usable picture
    // the size is square.
    const float height = 200.0f * std::max (size.x, size.y) / 1024.0f;
    const bool hasAspect = image != nullptr && image->width > 0 && image->height > 0;
    return { hasAspect ? height * (float) image->width / (float) image->height : height, height, 1.0f };
}

const SxImageRgbaBytes* SxBubbleItem::getDisplayImage() const
{
    // Falls back to the plain picture until renderText has made one with the text.
    return renderedImage != nullptr ? renderedImage.get() : image;
}

//==============================================================================
void SxBubbleItem::buildEditorContent (juce::Component& content)
{
    // The controls made with new are handed to the content, which ends up deleting them. The
    // pointers kept in members are only for access and must be cleared in releaseEditor.
    auto* editor = new juce::TextEditor ("SxBubbleItemTextEditor");
    editor->setMultiLine (true, true);
    editor->setReturnKeyStartsNewLine (true);
    editor->setTextToShowWhenEmpty ("Bubble Text....", juce::Colour (140, 140, 140));
    editor->setEscapeAndReturnKeysConsumed (false); // Escape reaches the pop-over, which closes
    editor->setBounds (8, 10, 304, 176);
    // Filled in before the listener is added and with false, so opening the editor does not count
    // as an edit.
    editor->setText (text, false);
    editor->addListener (this);
    content.addAndMakeVisible (editor);
    textEditor = editor;

    // Added before the colour, date and alignment controls, which lie on top of it; children added
    // later are drawn above earlier ones.
    auto* bar = new SxImageComponent ({});
    bar->setImage (getKitImage (uiImageUiButnBar), juce::RectanglePlacement::stretchToFit);
    bar->setInterceptsMouseClicks (false, false);
    bar->setBounds (0, 194, 320, 44);
    content.addAndMakeVisible (bar);

    content.addAndMakeVisible (makeCaption ("textFontLabel", "Text Font : ", { 5, 245, 72, 17 }));

    // Kept in a member after the panel is gone, because the font menu goes on referring to it
    // between two editors.
    if (bubbleLookAndFeel == nullptr)
        bubbleLookAndFeel = std::make_unique<SxBubbleLookAndFeel>();

    fontComboBox->setLookAndFeel (bubbleLookAndFeel.get());
    fontComboBox->setBounds (74, 240, 240, 26);
    fontComboBox->addListener (this);
    content.addAndMakeVisible (fontComboBox.get());

    content.addAndMakeVisible (makeCaption ("SxLabelColorPickerLabel", "Text Color : ", { 5, 205, 80, 17 }));

    auto* picker = new SxColorPicker ("SxBubbleItemColorPicker", juce::Colour (135, 206, 250), juce::Colours::white, false, false);
    picker->setBounds (74, 201, 26, 25);
    picker->colorPickerCallback = this;
    content.addAndMakeVisible (picker);
    colorPicker = picker;

    auto* date = new SxThreeImageButton ("SxBubbleItemDateButton", {}, false);
    date->setBounds (134, 201, 59, 25);
    date->addListener (this);
    date->addAndMakeVisible (makeIcon (funStuffPicture ("butn_calender").rescaled (25, 20, juce::Graphics::highResamplingQuality), { 17, 2, 25, 20 }));
    content.addAndMakeVisible (date);
    dateButton = date;

    auto* bar3 = new SegmentController (true);
    bar3->setName ("componentSegController");
    bar3->setBounds (223, 200, 95, 27);
    bar3->addItems (" ", 3);
    bar3->buildButtons();
    bar3->callback = this;
    content.addAndMakeVisible (bar3);
    alignmentBar = bar3;

    const char* const icons[] = { "align_left", "align_center", "align_right" };

    // Stops at the shorter of the two lists, so a bar with fewer than three segments is not read
    // past its end.
    for (size_t i = 0; i < alignmentBar->segmentButtons.size() && i < 3; ++i)
    {
        auto* segment = alignmentBar->segmentButtons[i];
        const auto picture = funStuffPicture (icons[i]).rescaled (20, 20, juce::Graphics::highResamplingQuality);
        segment->addAndMakeVisible (makeIcon (picture, juce::Rectangle<int> (20, 20).withCentre (segment->getLocalBounds().getCentre())));
    }

    // The stored font: a clone or a loaded bubble keeps its look.
    fontComboBox->setSelectedId (currentSelectedFont + 1, juce::dontSendNotification);
    applyEditorFont();
    syncEditor();
    syncAlignment();
}

void SxBubbleItem::applyEditorFont()
{
    if (textEditor == nullptr)
        return;

    const auto font = fontAt (currentSelectedFont).withHeight (editorFontHeight);
    // setFont covers what is typed from now on, applyFontToAllText what is already there. The
    // height is the editor's own; renderText picks its size separately in startingFont.
    textEditor->setFont (font);
    textEditor->applyFontToAllText (font);
}

// Writes the fields into the controls. It may be called at any time: the picker and the text field
// are skipped when there is no editor, and the menu always exists.
void SxBubbleItem::syncEditor()
{
    // Alpha is forced to 255 here as in renderText, so the editor shows the text as solid as the
    // picture does.
    const auto colour = colourFromPackedKit (textColor).withAlpha ((juce::uint8) 255);

    if (colorPicker != nullptr)
    {
        colorPicker->setColour (packedKitFromColour (colour));
        colorPicker->repaint();
    }

    fontComboBox->setSelectedId (currentSelectedFont + 1, juce::dontSendNotification);

    if (textEditor == nullptr)
        return;

    // The text shows in its own colour, on a ground it can be read on.
    const bool light = colour.getPerceivedBrightness() > 0.6f;
    textEditor->setColour (juce::TextEditor::backgroundColourId, light ? juce::Colour (40, 40, 40) : juce::Colour (246, 246, 246));
    textEditor->setColour (juce::TextEditor::textColourId, colour);
    textEditor->setColour (juce::CaretComponent::caretColourId, light ? juce::Colours::white : juce::Colours::black);
    textEditor->setJustification (justificationFor (alignmentMode));

    // With false no change is reported, which matters because textEditorTextChanged calls this
    // method and would otherwise be entered again.
    if (textEditor->getText() != text)
        textEditor->setText (text, false);

    applyEditorFont();
}

void SxBubbleItem::syncAlignment()
{
    // The limit protects the bar from a mode outside its three segments.
    if (alignmentBar != nullptr)
        alignmentBar->setSelectedIndex (juce::jlimit (0, 2, alignmentMode));
}

//==============================================================================
void SxBubbleItem::comboBoxChanged (juce::ComboBox* box)
{
    if (box != fontComboBox.get())
        return;

    // Without a selection the id is 0 and the index -1, for which fontAt gives the default font.
    currentSelectedFont = box->getSelectedId() - 1;
    applyEditorFont();
    renderText();
}

void SxBubbleItem::colorPicked (juce::Component*, uint32_t colour)
{
    // Picking the present colour again skips the redraw.
    if (colour == textColor)
        return;

    textColor = colour;
    syncEditor();
    renderText();
}

void SxBubbleItem::segmentChanged (int index, juce::Component* controller)
{
    // Compared with the member, so a segment bar other than this editor's own changes nothing.
    if (controller != alignmentBar)
        return;

    alignmentMode = juce::jlimit (0, 2, index);

    if (textEditor != nullptr)
        textEditor->setJustification (justificationFor (alignmentMode));

    renderText();
}

void SxBubbleItem::textEditorTextChanged (juce::TextEditor& editor)
{
    // The text is stored without line breaks, so after Return it differs from the field's content,
    // and syncEditor below writes the stored form back into the field.
    text = editor.getText().removeCharacters ("\r\n");
    renderText();
    refreshEditor();
    syncEditor();
}

void SxBubbleItem::editorButtonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button == dateButton)
    {
        if (textEditor != nullptr)
        {
            // text is not set here: the insertion is reported to textEditorTextChanged, which
            // stores and draws it like typed text.
            textEditor->insertTextAtCaret (formatBubbleDate (juce::Time::getCurrentTime()));
            textEditor->repaint();
        }

        return;
    }

    // The button is known by its name alone, as it is made by the owner and not in
    // buildEditorContent.
    if (button->getName() == closeButtonName)
        closeEditor();
}

void SxBubbleItem::showEditor()
{
    // Needs a built editor, and a second call while the pop-over is open does nothing.
    if (! editorBuilt || getEditBox() != nullptr)
        return;

    // The owner may have changed the text, font or colour since the editor was built.
    syncEditor();
    syncAlignment();

    // Only a bubble that was never drawn, or had no picture then, is drawn now; the edits that
    // follow draw for themselves.
    if (renderedImage == nullptr)
        renderText();

    showPanelInCallOut();

    // A dialog with a text field takes the keyboard for it.
    if (getEditBox() != nullptr && textEditor != nullptr)
        textEditor->grabKeyboardFocus();
}

// Posted as a message, so the menu opens after this mouse callback has returned.
void SxBubbleItem::clicked (const juce::MouseEvent&)
{
    (new OpenEditMenuMessage (*this, true))->post();
}

void SxBubbleItem::closeEditor()
{
    refreshEditor();
    syncEditor();
    editMenuClosed();
    closeEditBox();
}

//==============================================================================
void SxBubbleItem::renderText()
{
    // Dropped first, so a bubble without a picture does not keep showing text drawn on an earlier
    // one.
    renderedImage.reset();

    if (image == nullptr || image->isEmpty())
        return;

    juce::Image canvas;
    // The text goes onto this canvas and never onto image, so each drawing starts from a clean
    // picture.
    image->toJuceImage (canvas);

    // The text box: textBounds inside the picture, or the whole picture while it is empty.
    SxBounds box { 0.0f, 0.0f, (float) image->width - 1.0f, (float) image->height - 1.0f };

    if (! textBounds.isEmpty())
    {
        auto wanted = textBounds;

        // The clipped bounds are used when clipTo returns false; otherwise the whole picture stays
        // the box.
        if (! wanted.clipTo (box))
            box = wanted;
    }

    // The right and bottom edges belong to the box, hence the + 1: a picture 200 wide has the
    // edges 0 and 199 and gives w = 200.
    const float w = std::trunc (box.right - box.left + 1.0f), h = std::trunc (box.bottom - box.top + 1.0f);

    if (w > 0.0f && h > 0.0f && text.isNotEmpty())
    {
        // A margin of 5% on each side: with w = 200 from 0, the text has 180 pixels starting at
        // 10.
        const juce::Rectangle<float> area (box.left + 0.05f * w, box.top + 0.05f * h, 0.9f * w, 0.9f * h);
        juce::GlyphArrangement glyphs;
        // At most 8 lines; the minimum horizontal scale of 1 means that text too long for the box
        // gets smaller as a whole and is not squeezed sideways.
        glyphs.addFittedText (startingFont (fontAt (currentSelectedFont), text, area), text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justificationFor (alignmentMode), 8, 1.0f);

        juce::Graphics g (canvas);
        // Rounded inwards to whole pixels, so nothing is painted outside the text area: 5.5 to
        // 50.5 becomes 6 to 50.
        g.reduceClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (area.getX()), (int) std::ceil (area.getY()), (int) std::floor (area.getRight()), (int) std::floor (area.getBottom())));
        g.setColour (colourFromPackedKit (textColor).withAlpha ((juce::uint8) 255));
        glyphs.draw (g);
    }

    // Made for an empty text too, as a plain copy of the picture.
    renderedImage = std::make_unique<SxImageRgbaBytes> (canvas);

    // Without the services the new picture is kept, but no redraw is requested.
    if (auto* services = getLayerAppServices())
    {
        updateCorners();
        SxBounds area;
        getBoundingBox (area);
        services->renderRegion (area, false);
    }
}

//==============================================================================
void SxBubbleItem::loadItemSettings (const SxPropertySet& set)
{
    SxFunItem::loadItemSettings (set);
    // Stored without a limit, since fontAt copes with an index outside the list; the alignment
    // below is limited at once.
    currentSelectedFont = readIntSetting (set, "currentSelectedFont", 0);
    alignmentMode = juce::jlimit (0, 2, readIntSetting (set, "alignmentMode", 0));
    // A missing entry keeps the present text, and an overlong one is cut to maxSavedTextLength
    // characters.
    text = set.getValue ("text", text).substring (0, maxSavedTextLength);

    const auto byte = [&set] (const char* key)
    { return readByteSetting (set, key); };
    // Alpha is the lowest byte, then red, green and blue: alpha 255, red 0, green 128 and blue 255
    // give 0xFF8000FF. Each part must fit in one byte or it would spill into the next.
    textColor = byte ("textColorAlpha") | (byte ("textColorRed") << 8) | (byte ("textColorGreen") << 16) | (byte ("textColorBlue") << 24);

    syncEditor();
    refreshEditor();
    // Comes last, because it draws with the font, alignment, text and colour read above.
    renderText();
}

void SxBubbleItem::saveItemSettings (SxPropertySet& set) const
{
    SxFunItem::saveItemSettings (set);
    setPropertyInt (set, "currentSelectedFont", currentSelectedFont);
    setPropertyInt (set, "alignmentMode", alignmentMode);
    setPropertyString (set, "text", text);
    // Takes the bytes apart in the order in which loadItemSettings packs them: 0xFF8000FF gives
    // red 0, green 128, blue 255 and alpha 255. The two must change together.
    setPropertyInt (set, "textColorRed", (int32_t) ((textColor >> 8) & 0xff));
    setPropertyInt (set, "textColorGreen", (int32_t) ((textColor >> 16) & 0xff));
    setPropertyInt (set, "textColorBlue", (int32_t) ((textColor >> 24) & 0xff));
    setPropertyInt (set, "textColorAlpha", (int32_t) (textColor & 0xff));
}
