/*
 * Builds shared pieces of the brush panels: a caption, a reset button, a strip of tools and a pair
 * of sliders. addBrushToolStrip assembles the first three: it lays a BorrowedToolStrip over the
 * caption's row, shows the caller's tools in it and adds the reset button as the strip's own
 * child. Tools stay the layer's property, so the strip must let go of them before its base class
 * deletes its children.
 */
#include "masks/addons/BrushPanelParts.h"

#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/layout/SxLayoutComponent.h"

BorrowedToolStrip::~BorrowedToolStrip()
{
    // This body runs before the base destructor, while the tools are still children. A tool the
    // layer has already deleted reads as null here, and one that has since moved to another parent
    // is ignored by removeChildComponent.
    for (auto& tool : borrowed)
        if (tool != nullptr)
            removeChildComponent (tool.getComponent());
}

void BorrowedToolStrip::showTool (juce::Component* tool, const char* bounds)
{
    if (tool == nullptr)
        return;

    // Recorded before it becomes a child, so each tool shown here is also detached by the
    // destructor.
    borrowed.add (tool);
    addAndMakeVisible (tool);
    tool->setBounds (bounds);
}

juce::Label* makeBrushPanelCaption (const juce::String& name, const juce::String& text)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centredLeft);
    // Clicks pass through to whatever lies beneath, which matters because the strip overlaps the
    // caption's row.
    label->setInterceptsMouseClicks (false, false);
    return label;
}

SxImageButton* makeResetToolButton (juce::Button::Listener* listener, const juce::String& tooltip)
{
    auto* reset = new SxImageButton ("resetToolButton");
    const auto picture = getKitImage ("icon_Mtab_reset");
    // The button keeps its size while the pictures scale inside it in proportion. The empty
    // colours add no tint.
    reset->setImages (false, true, true, picture, 1.0f, {}, picture, 1.0f, {}, getKitImage ("icon_Mtab_reset_active"), 1.0f, {});
    reset->setTooltip (tooltip);

    if (listener != nullptr)
        reset->addListener (listener);

    return reset;
}

void addBrushToolStrip (SxLayoutComponent& panel, const char* picture, std::initializer_list<std::pair<juce::Component*, const char*>> tools, SxImageButton* reset, const char* resetBounds)
{
    auto* caption = makeBrushPanelCaption ("toolsLabel", "Brushes");
    panel.addRow (caption, false);
    caption->setBounds (2, 0, 190, 23);
    panel.setSpaceAfter (caption, -22); // the strip moves up under the caption

    auto* strip = new BorrowedToolStrip();
    strip->setImage (getKitImage (picture), juce::RectanglePlacement::stretchToFit);
    // Left, top, right and bottom: 251 wide and 47 high from (-3, 15), so the right edge is at 248
    // and the bottom at 62.
    strip->setBounds ("-3, 15, left + 251, top + 47");

    for (const auto& [tool, bounds] : tools)
        strip->showTool (tool, bounds);

    // Unlike the tools, the button is not borrowed: it is deleted with the strip. It must not be
    // null, since it is used unchecked.
    strip->addAndMakeVisible (reset);
    reset->setBounds (resetBounds);
    panel.addRow (strip, true);
    panel.setSpaceBefore (strip, 14);
}

std::pair<SxProBrushSizeSlider*, SxLabelSliderPro*> addBrushSliders (SxLayoutComponent& page, const juce::String& suffix, float* size, float* opacity, juce::Slider::Listener* listener, const juce::String& sizeTooltip)
{
    auto* sizeRow = new SxProBrushSizeSlider ("manualBrushSizeSlider" + suffix, nullptr, "Brush Size");
    sizeRow->setRange (5.0, 250.0, 0.0);
    sizeRow->setValuePointer (size);
    sizeRow->addSliderListener (listener);
    sizeRow->slider->setTooltip (sizeTooltip);
    page.addRow (sizeRow, false);

    auto* opacityRow = new SxLabelSliderPro ("manualBrushOpacitySlider" + suffix, nullptr, "Brush Opacity");
    opacityRow->setValuePointer (opacity);
    opacityRow->addSliderListener (listener);
    opacityRow->slider->setTooltip ("Adjust the strength of the brush strokes");
    page.addRow (opacityRow, false);
    return { sizeRow, opacityRow };
}
