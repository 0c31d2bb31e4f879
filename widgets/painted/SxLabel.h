#pragma once

#include "widgets/base/SxKitInterfaces.h"

#include "core/resources/SxUiImageNames.h"

//==============================================================================
/** The kit's label: a juce::Label named at construction, with a text-width query. */
class SxLabel : public juce::Label
{
public:
    /** A label with the name and the text (set without notification). */
    SxLabel (const juce::String& name, const juce::String& text);
    ~SxLabel() override;

    /** A hook for subclasses; does nothing. */
    virtual void labelHook() {}

    /** The width of the current text on one line in the label's font (glyph box including
        trailing blanks), truncated, plus the horizontal border (5 unless changed); so an
        empty label measures 5. Message thread.
    */
    virtual int getTextWidth() const;
};

/** Makes a caption label as the kit's controls carry them: font height 12, text colour
    250, 250, 250, not intercepting clicks.
*/
void styleKitCaption (juce::Label& label, juce::Justification justification);

//==============================================================================
/** The kit's image component, refreshed by update (which does nothing). */
class SxImageComponent : public juce::ImageComponent,
                         public SxUpdateComponent
{
public:
    explicit SxImageComponent (const juce::String& name);
    ~SxImageComponent() override;

    /** Shows the user-interface picture of that file name (looked up under the kit's folder
        prefix with loadImageResource); when nothing is found the component keeps its image.
        Message thread.
    */
    void setImageFile (const juce::String& fileName);

    juce::String imageFileName;
};
