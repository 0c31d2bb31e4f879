#pragma once

#include "core/resources/SxUiImageNames.h"
#include "widgets/base/SxComponent.h"

//==============================================================================
/** A strip of three catalogue pictures: the caps drawn at half their width at either end,
    the middle stretched between them, all over the full height.
*/
class HorizontalTileComponent : public juce::Component
{
public:
    HorizontalTileComponent (const SxUiImageName& left, const SxUiImageName& middle, const SxUiImageName& right);

    void paint (juce::Graphics&) override;

    juce::Image leftImage, middleImage, rightImage;
};

//==============================================================================
/** The kit's framed panel: an optional 27-pixel title bar with a centred title, a dark
    body in an inset frame and a 27-pixel bottom bar, all following the panel's size.
    buildPanel makes the chrome, once, after the title and size are known.
*/
class SxPanelComponent : public SxComponent
{
public:
    /** noTitleBar: the body starts at the top. extraBottomSpace: the inset body ends 10
        pixels higher.
    */
    SxPanelComponent (bool noTitleBar, bool extraBottomSpace);
    ~SxPanelComponent() override;

    /** Stores the title; shows it at once when the title label exists. */
    void setTitle (const juce::String& text);

    /** Builds the chrome under any controls added later. Call once. */
    virtual void buildPanel();

    /** The title strip in the container and the title label on the panel (the label exists
        without a title bar, unshown, so setTitle still has a target).
    */
    virtual void buildTitleBar (juce::Component* container);

    bool noTitleBar, extraBottomSpace;
    juce::String title;
    juce::Label* titleLabel = nullptr;

private:
    std::unique_ptr<juce::Label> hiddenTitleLabel; // without a title bar
};

//==============================================================================
/** The base of the kit's modal dialogs: a panel with title bar and bottom bar. */
class SxDialogPanelComponent : public SxPanelComponent
{
public:
    SxDialogPanelComponent();

    /** Lays a flat strip over the title area. */
    virtual void addTitleStrip();
};
