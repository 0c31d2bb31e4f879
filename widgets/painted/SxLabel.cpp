/*
 * Gives the kit its label with a text-width query, a caption style, and an image component filled
 * by file name. Both component classes delete their remaining children on destruction.
 */
#include "widgets/painted/SxLabel.h"

#include "core/image/SxImageRgbaBytes.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"

SxLabel::SxLabel (const juce::String& name, const juce::String& text)
{
    setName (name);
    setText (text, juce::dontSendNotification);
}

SxLabel::~SxLabel()
{
    // The text editor of a label being edited is juce::Label's own, which deletes it.
    if (auto* editor = getCurrentTextEditor())
        removeChildComponent (editor);

    // The editor has to be detached before this, or it would be deleted here and again by
    // juce::Label.
    deleteAllChildren();
}

int SxLabel::getTextWidth() const
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (getFont(), getText(), 0.0f, 0.0f);
    // The count of -1 takes in the whole line; a right edge of 40.7 and a left border of 5 return
    // 45.
    const auto width = glyphs.getNumGlyphs() > 0 ? glyphs.getBoundingBox (0, -1, true).getRight() : 0.0f;
    return (int) width + getBorderSize().getLeft();
}

void styleKitCaption (juce::Label& label, juce::Justification justification)
{
    label.setFont (juce::Font (kitCaptionFontHeight));
    label.setColour (juce::Label::textColourId, kitCaptionColour);
    label.setJustificationType (justification);
    label.setInterceptsMouseClicks (false, false);
}

//==============================================================================
SxImageComponent::SxImageComponent (const juce::String& name)
{
    setName (name);
}

SxImageComponent::~SxImageComponent()
{
    deleteAllChildren();
}

void SxImageComponent::setImageFile (const juce::String& fileName)
{
    // Stored before the lookup, so after a failed load this names a picture that is not the one
    // displayed.
    imageFileName = fileName;

    if (const auto image = loadKitJuceImage (fileName); image.isValid())
        setImage (image);
}
