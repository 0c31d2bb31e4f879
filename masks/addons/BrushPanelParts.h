#pragma once

#include "widgets/painted/SxLabel.h"

#include <initializer_list>
#include <utility>

class SxImageButton;
class SxLabelSliderPro;
class SxLayoutComponent;
class SxProBrushSizeSlider;

//==============================================================================
/** A tool strip picture that shows a layer's tools without owning them. The kit's image
    component deletes its children with itself, so the borrowed tools leave first.
    Message thread.
*/
class BorrowedToolStrip : public SxImageComponent
{
public:
    BorrowedToolStrip()
        : SxImageComponent ({}) {}

    ~BorrowedToolStrip() override;

    /** Shows the tool (not owned; null is skipped) at the bounds expression. */
    void showTool (juce::Component* tool, const char* bounds);

private:
    juce::Array<juce::Component::SafePointer<juce::Component>> borrowed;
};

/** A caption of the brush panels: 12-point plain, (250, 250, 250), left-justified, not
    taking mouse clicks. */
juce::Label* makeBrushPanelCaption (const juce::String& name, const juce::String& text);

/** "resetToolButton": "icon_Mtab_reset" normal and hover, "icon_Mtab_reset_active" down,
    reporting to listener (when given). */
SxImageButton* makeResetToolButton (juce::Button::Listener* listener, const juce::String& tooltip);

/** The "Brushes" caption and, overlapping its row, the strip showing the picture with
    the tools (each at its bounds expression) and the reset button. */
void addBrushToolStrip (SxLayoutComponent& panel, const char* picture, std::initializer_list<std::pair<juce::Component*, const char*>> tools, SxImageButton* reset, const char* resetBounds);

/** "Brush Size" (5..250, continuous) and "Brush Opacity" rows named with the suffix,
    bound to the values, reporting to listener; added to the page. */
std::pair<SxProBrushSizeSlider*, SxLabelSliderPro*> addBrushSliders (SxLayoutComponent& page, const juce::String& suffix, float* size, float* opacity, juce::Slider::Listener* listener, const juce::String& sizeTooltip);
