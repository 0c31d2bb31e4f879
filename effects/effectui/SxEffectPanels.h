#pragma once

#include "widgets/base/SxComponent.h"
#include "widgets/colour/SxColorPicker.h"
#include "widgets/imagelists/GenericImageList.h"

#include <initializer_list>

class SxImageComponent;
class SxLabelSlider;
class SxLabelSliderPro;
class SxLabelSegmentController;

//==============================================================================
// The settings panels of the paper effects' "Adjust" page: one main panel per effect
// and the background panel every effect builds for itself. The panels hold no model:
// the effect binds every control to one of its own values and sets itself as the
// panel's callback; a panel only passes a committed change on (a slider once per
// gesture, when the mouse is released or a typed number is committed). Message thread.

/** One pro slider row of a main panel: its name, caption, bounds expression and range. */
struct EffectSliderRow
{
    const char* name;
    const char* caption;
    const char* bounds;
    double minimum, maximum, step;
};

/** What the three main panels share: the "mainTab" holder, the optional divider, the
    paper texture row ("label2", "paperTextureSlider", "textureImageList") and the pro
    sliders. Reports a slider only when its name is one of the panel's own.
*/
class EffectMainUI : public SxUIComponent,
                     public juce::Slider::Listener,
                     public GenericImageListCallback
{
public:
    ~EffectMainUI() override;

    /** A slider of this panel (by component name) reports uiControlChanged with the
        slider; any other slider sharing the listener is ignored.
    */
    void sliderValueChanged (juce::Slider* slider) override;

    /** Passed on unchanged as uiImageListItemSelected (the effect tells the lists apart
        by their names).
    */
    void imageListItemSelected (GenericImageList* list, int index) override;

    /** "mainTab" covers the whole panel; the controls keep their fixed boxes. */
    void resized() override;

    /** The pro slider row of that name, or null. */
    SxLabelSliderPro* findProSlider (const juce::String& name) const;

    juce::Component* mainTab = nullptr;
    SxImageComponent* dividerBar = nullptr; // the fold panel only
    juce::Label* label2 = nullptr;
    SxLabelSlider* paperTextureSlider = nullptr;
    GenericImageList* textureImageList = nullptr;
    juce::Array<SxLabelSliderPro*> proSliders; // table order

protected:
    /** An unnamed panel with its "mainTab" of that height (235 wide). */
    explicit EffectMainUI (int mainTabHeight);

    /** The divider bar along the top. */
    void addDivider();

    /** The "Texture" caption, the strength slider and the texture list at y = top (the
        caption 5 pixels lower).
    */
    void addTextureRow (int top);

    /** The pro slider rows of the table, in order. */
    void addProSliders (std::initializer_list<EffectSliderRow> rows);

private:
    juce::StringArray sliderNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EffectMainUI)
};

//==============================================================================
/** The automatic fold effect's panel (235 x 384): columns, rows, perspective, variation,
    fold neatness and width, image size, depth, crinkle and the paper texture.
*/
class AutoFoldMainUI : public EffectMainUI
{
public:
    AutoFoldMainUI();

    SxLabelSliderPro *columnsSlider, *rowsSlider, *perspectiveSlider, *variationSlider, *foldNeatnessSlider,
        *foldWidthSlider, *imageSizeSlider, *depthSlider, *crinkleSlider, *textureScaleSlider;
};

/** The crease effect's panel (235 x 190): perspective, variation, image size and the
    paper texture.
*/
class CreaseMainUI : public EffectMainUI
{
public:
    CreaseMainUI();

    SxLabelSliderPro *perspectiveSlider, *variationSlider, *imageSizeSlider, *textureScaleSlider;
};

/** The crumpled paper effect's panel (235 x 294): crumple scale, perspective, variation,
    image size, depth, crinkle and the paper texture.
*/
class CrumpleMainUI : public EffectMainUI
{
public:
    CrumpleMainUI();

    SxLabelSliderPro *crumpleScaleSlider, *perspectiveSlider, *variationSlider, *imageSizeSlider, *depthSlider,
        *crinkleSlider, *textureScaleSlider;
};

//==============================================================================
/**
    The background panel (256 x 90): the style ("Image", "Color", "Paper"), the colour
    with its strength, and the background paper with its tint colour and strength. Once
    the effect has given it the style (styleMode), update shows only the controls of that
    style; until then every control shows.
*/
class BackgroundUI : public SxUIComponent,
                     public SxControlChangedCallback,
                     public GenericImageListCallback,
                     public juce::Slider::Listener,
                     public SxColorPickerCallback
{
public:
    BackgroundUI();
    ~BackgroundUI() override;

    /** The style bar reports uiControlChanged; every control reaching here then refreshes
        the panel.
    */
    void controlChanged (juce::Component* control) override;

    /** The two strength sliders report uiControlChanged; other sliders are ignored. */
    void sliderValueChanged (juce::Slider* slider) override;

    /** Passed on as uiControlChanged with the picker. */
    void colorPicked (juce::Component* source, uint32_t colour) override;

    /** Passed on as uiImageListItemSelected. */
    void imageListItemSelected (GenericImageList* list, int index) override;

    /** Refreshes every control from its bound value, then shows the controls of the
        current style (when styleMode is set).
    */
    void update() override;

    /** "mainTab" at (6, 4) with the panel's size; the controls keep their fixed boxes. */
    void resized() override;

    int* styleMode = nullptr; // the effect's "backgroundStyleMode"
    juce::Component* mainTab = nullptr;
    SxLabelSegmentController* imageStyleSegmentController = nullptr;
    GenericImageList* backgroundPaperImageList = nullptr;
    SxLabelSlider* backgroundColorStrengthSlider = nullptr;
    SxLabelSlider* imageBackgroundColorSlider = nullptr;
    SxColorPicker* tileBackgroundColorPicker2 = nullptr;
    SxColorPicker* paperTintColorPicker = nullptr;

private:
    void showStyle (int style);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundUI)
};
