#pragma once

#include "widgets/base/SxComponent.h"
#include "widgets/colour/SxColorPicker.h"

#include <cstdint>

class SxCheckbox;
class SxLabelColorPicker;

//==============================================================================
/** The content of the application's preferences sheet (450 x 235): where save
   dialogs start, whether tooltips show, the picture view's background colour
   and a button that rebuilds the built-in presets. Every change is written to
   the application's settings and saved at once; there is no cancel. "Done"
   reaches the application component, which slides the sheet out. Given the
   keyboard focus, "Done" takes it; Tab moves among the sheet's own controls.
   Needs the application component. Message thread only.
*/
class SxPreferenceComponent : public SxComponent,
                              public juce::Button::Listener,
                              public SxControlChangedCallback,
                              public SxColorPickerCallback
{
public:
    /** Reads the settings once and builds the controls from them. */
    SxPreferenceComponent();
    ~SxPreferenceComponent() override;

    /** "savePreferenceDoneButton" / "cancelPreferenceButton": the application's
      controlChanged; "rebuildButton": the application's rebuildDefaultPresets.
  */
    void buttonClicked (juce::Button* button) override;

    /** Writes the changed setting, then saves the settings and repaints the
   * application. */
    void controlChanged (juce::Component* control) override;

    /** Escape and Return (without Shift, Ctrl or Alt) act as a click on "Done": every
        change is already saved, so the sheet's cancel is its Done.
    */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Colour changes arrive through controlChanged. */
    void colorPicked (juce::Component*, uint32_t) override {}

    uint32_t backgroundColour = 0;
    SxCheckbox* useImageLocationCheckbox = nullptr;
    SxCheckbox* useSaveLocationCheckbox = nullptr;
    SxCheckbox* showTooltipsCheckbox = nullptr;
    SxLabelColorPicker* colourRow = nullptr; // "backgroundColorChip"
    juce::ImageButton* rebuildButton = nullptr;
    juce::Button* doneButton = nullptr;
};
