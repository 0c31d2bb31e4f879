#pragma once

#include "core/geometry/SxGeometry.h"
#include "extras/decorations/SxFunItem.h"
#include "widgets/colour/SxColorPicker.h"
#include "widgets/segments/SxSegmentController.h"

#include <cstdint>
#include <memory>

class SxBubbleLookAndFeel;
class SxComboBox;
class SxThreeImageButton;

//==============================================================================
/**
    A speech bubble: a decoration whose picture gets a text drawn into it, with an editor
    (340 x 330) for the text, its font, colour and alignment. The text is laid out inside
    textBounds (the picture's whole box while that is empty), shrunk to fit in at most
    eight lines. Message thread only.
*/
class SxBubbleItem : public SxFunItem,
                     public juce::ComboBox::Listener,
                     public SxColorPickerCallback,
                     public juce::Button::Listener,
                     public SegmentControllerCallback,
                     public juce::TextEditor::Listener
{
public:
    /** A bubble with a random font of the shared font list and one of the canned texts,
        centred, in opaque black. */
    SxBubbleItem();
    ~SxBubbleItem() override;

    //==============================================================================
    /** The item's fields plus the alignment, font, colour, text, textBounds and a copy of
        the rendered picture: a clone looks like its source. */
    void copyFrom (const SxFunItem& other) override;
    std::unique_ptr<SxFunItem> createInstance() const override;

    /** 340 x 330. */
    juce::Point<int> getEditorSize() const override { return { 340, 330 }; }

    /** The text editor, the bar under it, the font menu, the colour picker, the date
        button and the alignment bar; the menu and the editor take the stored font. */
    void buildEditorContent (juce::Component& content) override;

    /** 200 x s high (s as for any item), as wide as the picture's aspect makes it; a
        square without a picture or with a picture of zero height. */
    SxStrokePoint getDefaultSize() const override;

    /** The date button inserts today's date. */
    void editorButtonClicked (juce::Button* button) override;

    /** Opens the edit pop-over after selecting the alignment segment (and drawing the text
        when it was never drawn). */
    void showEditor() override;

    /** A click on the bubble asks for its editor (posted, as requestEditMenu). */
    void clicked (const juce::MouseEvent&) override;

    /** The item's keys, then "currentSelectedFont", "alignmentMode" (0..2), "text" (at
        most 2,000 characters) and the four text colour keys (each 0..255); then the
        editor is brought in line and the text drawn again. */
    void loadItemSettings (const SxPropertySet& set) override;
    void saveItemSettings (SxPropertySet& set) const override;

    juce::String getTypeName() const override { return "BubbleItem"; }

    /** renderedImage when there is one, else image. */
    const SxImageRgbaBytes* getDisplayImage() const override;

    //==============================================================================
    /** Selects segment alignmentMode of the alignment bar. */
    virtual void syncAlignment();

    /** Draws the text into a copy of the picture (renderedImage): in the opaque text colour,
        in at most eight lines fitted into the box 5 % inside textBounds, aligned along its
        top; then asks the application to re-render the bubble's area. Without a picture
        nothing is drawn. */
    virtual void renderText();

    /** Refreshes and syncs the editor, then closes its pop-over. */
    virtual void closeEditor();

    /** Brings the editor's controls in line with the model (colour, font, text). */
    void syncEditor();

    /** Takes the font menu (which the bubble keeps) out of the panel, then as the item. */
    void releaseEditor() override;

    /** The font of the shared list at index (the default font when out of range). */
    static juce::Font fontAt (int index);

    //==============================================================================
    void comboBoxChanged (juce::ComboBox* box) override;
    void colorPicked (juce::Component* source, uint32_t colour) override;
    void buttonClicked (juce::Button* button) override { editorButtonClicked (button); }
    void segmentChanged (int index, juce::Component* controller) override;
    void textEditorTextChanged (juce::TextEditor& editor) override;

    //==============================================================================
    std::unique_ptr<SxBubbleLookAndFeel> bubbleLookAndFeel;
    std::unique_ptr<SxImageRgbaBytes> renderedImage;
    int currentSelectedFont = 0;
    int alignmentMode = 1;
    uint32_t textColor = 0x000000ffu; // opaque black, packed alpha-lowest
    juce::String text;
    SxBounds textBounds = SxBounds::empty(); // picture pixels; empty: the whole picture
    juce::TextEditor* textEditor = nullptr; // children of the edit panel
    std::unique_ptr<SxComboBox> fontComboBox;
    SxColorPicker* colorPicker = nullptr;
    SxThreeImageButton* dateButton = nullptr;
    SegmentController* alignmentBar = nullptr;

    /** The font height the editor shows the text in, and the one renderText starts from
        (at most the height of the text box, and small enough for the widest word to fit
        its width, so that no line or word is cut). */
    static constexpr float editorFontHeight = 40.0f;
    static constexpr float renderFontHeight = 225.0f;

private:
    void applyEditorFont();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxBubbleItem)
};

//==============================================================================
/** The texts a new bubble starts with, picked by trunc (8 x r) for a uniform r in 0..1. */
juce::String getCannedBubbleText (int index);

/** Today's date as the bubble's date button writes it: month, day and year joined with
    "-" ("3-7-2025"). */
juce::String formatBubbleDate (const juce::Time& time);
