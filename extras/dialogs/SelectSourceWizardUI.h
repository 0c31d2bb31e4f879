#pragma once

#include "widgets/base/SxComponent.h"

class SxCustomImageComponent;
class SxImageButton;
class SxScroller;

//==============================================================================
/** A fixed 253 x 456 side panel for choosing a source picture: a vertically scrolling
    column with an information button, a picture well (the kit's placeholder until the
    owner sets a picture) and the caption "Load Image". A click on the information button
    goes to callback as uiControlChanged with the button; the panel does nothing else by
    itself. The owner sets callback right after construction. Message thread.
*/
class SelectSourceWizardUI : public SxUIComponent,
                             public juce::Button::Listener
{
public:
    SelectSourceWizardUI();
    ~SelectSourceWizardUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    juce::Component* mainTab = nullptr;
    SxComponent* scrollerInside = nullptr; // owned by scroller
    SxScroller* scroller = nullptr;
    SxImageButton* infoButton = nullptr;
    SxCustomImageComponent* imageWell = nullptr;
    juce::Label* imageLabel = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectSourceWizardUI)
};
