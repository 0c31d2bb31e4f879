/*
 * Builds the settings panels of the fold, crease and crumple effects and the background panel, and
 * passes their events on to an owner. Each panel places its controls by fixed coordinates in a
 * holder, mainTab, and reports changes through a callback pointer; while that is null, events are
 * dropped. The three effect panels share one base, which records its rows in proSliders and the
 * names it accepts in sliderNames as they are added. The panels hold no effect values themselves:
 * the owner binds the sliders after construction, as CrumpleEffect::buildSettingsUI does.
 */
#include "effects/effectui/SxEffectPanels.h"

#include "core/resources/SxResourceNames.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/segments/SxLabelSegmentController.h"
#include "widgets/sliders/SxLabelSliders.h"

namespace
{
/** A paper list as the panels show it: a 30 x 30 button that opens a three-column grid. */
GenericImageList* makePaperList (const juce::String& name, const juce::String& folder, const juce::String& title, GenericImageListCallback* owner)
{
    auto* list = new GenericImageList (false, false, {}, false);
    list->setName (name);
    list->setSource (folder, {});
    list->columns = 3;
    list->rows = 0;
    list->thumbnailSize = 65;
    list->popsOut = true;
    list->showItemNumbers = true;
    list->showSelectionFrame = true;
    list->title = title;
    list->callback = owner;
    list->setSize (30, 30);
    // Comes after the source and the layout fields are set, so the list is built from their final
    // values.
    list->rebuild();
    return list;
}

/** A 0..1 slider with its caption beside it, reporting to listener on release. */
SxLabelSlider* makeBesideSlider (const juce::String& name, const juce::String& caption, juce::Slider::Listener* listener)
{
    auto* row = new SxLabelSlider (name, nullptr, caption, true);
    row->slider->setRange (0.0, 1.0, 0.01);
    row->slider->setTooltip ({});
    // The listener is a panel, which recognises the slider by name in its sliderValueChanged; a
    // renamed slider has to be renamed there too, or its changes go unreported.
    row->addSliderListener (listener);
    return row;
}

/** The background colour swatches: white, no outline flag, the call-out form. */
SxColorPicker* makeBackgroundPicker (const juce::String& name, SxColorPickerCallback* owner)
{
    auto* picker = new SxColorPicker (name, juce::Colours::white, juce::Colours::white, false, false);
    picker->colorPickerCallback = owner;
    return picker;
}

// Adds the control to the parent, sets its bounds and returns the same pointer with its own type,
// so a call can create, place and store a control in one expression. The bounds read x, y, right,
// bottom, the last two measured from the control's own left and top: "0, 21, left + 235, top + 24"
// is 235 x 24 pixels at y 21.
template <typename Control>
Control* place (juce::Component& parent, Control* control, const char* bounds)
{
    parent.addAndMakeVisible (control);
    control->setBounds (bounds);
    return control;
}
} // namespace

//==============================================================================
EffectMainUI::EffectMainUI (int mainTabHeight)
    : SxUIComponent ({})
{
    // The holder deletes the controls inside it; the panel deletes the holder.
    mainTab = new SxDeleteChildrenComponent ("mainTab");
    addAndMakeVisible (mainTab);
    // A starting height: the setSize that ends each derived constructor runs resized(), which fits
    // the holder to the panel.
    mainTab->setBounds ("0, 0, left + 235, top + " + juce::String (mainTabHeight));
}

EffectMainUI::~EffectMainUI() = default;

void EffectMainUI::addDivider()
{
    dividerBar = new SxImageComponent ("dividerBar");
    dividerBar->setImage (getKitImage ("ui_divider-line"), juce::RectanglePlacement::stretchToFit);
    // The bar is decoration, so mouse clicks pass through it to whatever lies beneath.
    dividerBar->setInterceptsMouseClicks (false, false);
    place (*mainTab, dividerBar, "1, 1, left + 235, top + 2");
}

// Adds the caption, strength slider and paper list in one line, with top as the y of the slider
// and the list. The slider is 40 pixels high, so the next row may start at top + 40 at the
// earliest: the crease panel passes 121 and puts Texture Scale at 161.
void EffectMainUI::addTextureRow (int top)
{
    const juce::String y (top);

    label2 = new juce::Label ("label2", "Texture");
    label2->setFont (juce::Font (12.0f, juce::Font::plain));
    label2->setJustificationType (juce::Justification::centredRight);
    label2->setEditable (false, false, false);
    label2->setColour (juce::Label::textColourId, juce::Colours::white);
    label2->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    label2->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    mainTab->addAndMakeVisible (label2);
    // Five pixels lower than the slider and the list: top 213 puts the caption at y 218.
    label2->setBounds ("1, " + juce::String (top + 5) + ", left + 78, top + 24");

    paperTextureSlider = makeBesideSlider ("paperTextureSlider", {}, this);
    mainTab->addAndMakeVisible (paperTextureSlider);
    paperTextureSlider->setBounds ("74, " + y + ", left + 118, top + 40");
    // Registers the name so that sliderValueChanged lets this slider through. The slider does not
    // go into proSliders, so the indices the constructors use still start at 0 when this row is
    // added first.
    sliderNames.add (paperTextureSlider->getName());

    textureImageList = makePaperList ("textureImageList", resourceFolderPaperTextureThumbnails, "Paper Texture", this);
    mainTab->addAndMakeVisible (textureImageList);
    textureImageList->setBounds ("202, " + y + ", left + 30, top + 30");
}

// Creates one slider per table entry and appends it to proSliders in table order. The derived
// constructors pick their sliders out by index, so that order is part of the contract.
void EffectMainUI::addProSliders (std::initializer_list<EffectSliderRow> rows)
{
    for (const auto& setting : rows)
    {
        auto* row = new SxLabelSliderPro (setting.name, nullptr, setting.caption);
        row->setRange (setting.minimum, setting.maximum, setting.step);
        // The rows move continuously whatever their step: the fold and crumple effects
        // take fractional counts and truncate them when they render.
        row->setNumberRange (setting.minimum, setting.maximum, setting.maximum <= 1.0);
        row->slider->setTooltip ({});
        row->addSliderListener (this);
        place (*mainTab, row, setting.bounds);
        proSliders.add (row);
        // Without this entry sliderValueChanged would ignore the row.
        sliderNames.add (row->getName());
    }
}

// The first row with exactly this name, or null when there is none. The paper texture slider is
// not among the rows searched.
SxLabelSliderPro* EffectMainUI::findProSlider (const juce::String& name) const
{
    for (auto* row : proSliders)
        if (row->getName() == name)
            return row;

    return nullptr;
}

// Filters by name rather than by pointer, because the event carries the inner juce::Slider and not
// the row that was registered. The slider therefore has to report the same name as its row to
// reach the owner.
void EffectMainUI::sliderValueChanged (juce::Slider* slider)
{
    if (callback != nullptr && slider != nullptr && sliderNames.contains (slider->getName()))
        callback->uiControlChanged (slider);
}

// Forwarded without a name check: the owner tells its lists apart by the list pointer.
void EffectMainUI::imageListItemSelected (GenericImageList* list, int index)
{
    if (callback != nullptr)
        callback->uiImageListItemSelected (list, index);
}

void EffectMainUI::resized()
{
    // Replaces the height given to the constructor: the crumple panel starts its holder at 295,
    // and setSize (235, 289) then makes it 289.
    if (mainTab != nullptr)
        mainTab->setBounds (getLocalBounds());
}

//==============================================================================
AutoFoldMainUI::AutoFoldMainUI()
    : EffectMainUI (392)
{
    addDivider();
    addTextureRow (312);
    // Rows are fixed by position: a row inserted or moved here shifts the proSliders indices
    // below. The gap between Crinkle, ending at 306, and Texture Scale at 353 holds the texture
    // row at 312.
    addProSliders ({ { "columnsSlider", "Columns", "0, 26, left + 235, top + 24", 0.0, 10.0, 1.0 },
                     { "rowsSlider", "Rows", "0, 56, left + 235, top + 24", 0.0, 10.0, 0.01 },
                     { "perspectiveSlider", "Perspective", "0, 87, left + 235, top + 24", 0.0, 1.0, 0.01 },
                     { "variationSlider", "Variation", "0, 120, left + 235, top + 24", 0.0, 1.0, 0.01 },
                     { "foldNeatnessSlider", "Fold Neatness", "0, 153, left + 235, top + 24", 0.0, 1.0, 0.01 },
                     { "foldWidthSlider", "Fold Width", "0, 183, left + 235, top + 24", 0.0, 1.0, 0.01 },
                     { "imageSizeSlider", "Image Size", "0, 214, left + 235, top + 24", 0.0, 1.0, 0.01 },
                     { "depthSlider", "Depth", "0, 247, left + 235, top + 24", 0.0, 1.0, 0.01 },
                     { "crinkleSlider", "Crinkle", "0, 282, left + 235, top + 24", 0.0, 1.0, 0.01 },
                     { "textureScaleSlider", "Texture Scale", "0, 353, left + 235, top + 24", 0.0, 1.0, 0.01 } });

    columnsSlider = proSliders[0];
    rowsSlider = proSliders[1];
    perspectiveSlider = proSliders[2];
    variationSlider = proSliders[3];
    foldNeatnessSlider = proSliders[4];
    foldWidthSlider = proSliders[5];
    imageSizeSlider = proSliders[6];
    depthSlider = proSliders[7];
    crinkleSlider = proSliders[8];
    textureScaleSlider = proSliders[9];
    setSize (235, 384);
}

CreaseMainUI::CreaseMainUI()
    : EffectMainUI (200)
{
    addTextureRow (121);
    addProSliders ({ { "perspectiveSlider", "Perspective", "0, 21, left + 235, top + 24", 0.0, 1.0, 0.01 },
                     { "variationSlider", "Variation", "0, 54, left + 235, top + 24", 0.0, 1.0, 0.01 },
                     { "imageSizeSlider", "Image Size", "0, 89, left + 235, top + 24", 0.0, 1.0, 0.01 },
                     { "textureScaleSlider", "Texture Scale", "0, 161, left + 235, top + 24", 0.0, 1.0, 0.01 } });

    // The indices follow the table above, top to bottom.
    perspectiveSlider = proSliders[0];
    variationSlider = proSliders[1];
    imageSizeSlider = proSliders[2];
    textureScaleSlider = proSliders[3];
    setSize (235, 190);
}

CrumpleMainUI::CrumpleMainUI()
    : EffectMainUI (295)
{
    // The first panel of its page: no divider above the first row, which starts at the
    // same height as the crease panel's.
    addTextureRow (213);
    // The 0 to 10 range matches CrumpleEffect::maxCrumpleScale, which limits loaded values and the
    // network, so the two must change together. At render scale 1 it gives cells of 30 to 230
    // pixels.
    addProSliders ({ { "crumpleScaleSlider", "Crumple Scale", "0, 21, left + 235, top + 24", 0.0, 10.0, 1.0 },
                     { "perspectiveSlider", "Perspective", "0, 49, left + 235, top + 24", 0.0, 1.0, 0.01 },
                     { "variationSlider", "Variation", "0, 82, left + 235, top + 24", 0.0, 1.0, 0.01 },
                     { "imageSizeSlider", "Image Size", "0, 115, left + 235, top + 24", 0.0, 1.0, 0.01 },
                     { "depthSlider", "Depth", "0, 148, left + 235, top + 24", 0.0, 1.0, 0.01 },
                     { "crinkleSlider", "Crinkle", "0, 183, left + 235, top + 24", 0.0, 1.0, 0.01 },
                     { "textureScaleSlider", "Texture Scale", "0, 256, left + 235, top + 24", 0.0, 1.0, 0.01 } });

    // Same order as the table above; CrumpleEffect binds its values through these members, so a
    // wrong index would tie a slider to another setting.
    crumpleScaleSlider = proSliders[0];
    perspectiveSlider = proSliders[1];
    variationSlider = proSliders[2];
    imageSizeSlider = proSliders[3];
    depthSlider = proSliders[4];
    crinkleSlider = proSliders[5];
    textureScaleSlider = proSliders[6];
    setSize (235, 289);
}

//==============================================================================
BackgroundUI::BackgroundUI()
    : SxUIComponent ({})
{
    mainTab = new SxDeleteChildrenComponent ("mainTab");
    addAndMakeVisible (mainTab);
    mainTab->setBounds ("6, 4, left + 235, top + 87");

    imageStyleSegmentController = new SxLabelSegmentController ("imageStyleSegmentController", "Choose a Background Style", nullptr, false, false);
    place (*mainTab, imageStyleSegmentController, "3, 2, left + 186, top + 51");
    // The bar divides its width among the segments when it builds them: size it first.
    for (const auto* item : { "Image", "Color", "Paper" })
        imageStyleSegmentController->addItem (item);
    imageStyleSegmentController->buildButtons();
    imageStyleSegmentController->changeCallback = this;

    backgroundPaperImageList = makePaperList ("backgroundPaperImageList", resourceFolderBackgroundPaperThumbnails, "Papers", this);
    place (*mainTab, backgroundPaperImageList, "197, 20, left + 30, top + 30");

    // The two sliders share one place, and so do the two colour pickers below: the first of each
    // pair belongs to the Color style, the second to Paper. showStyle() decides which is visible,
    // so a change to one position applies to its twin as well.
    backgroundColorStrengthSlider = place (*mainTab, makeBesideSlider ("backgroundColorStrengthSlider", "Strength", this), "5, 51, left + 184, top + 40");
    imageBackgroundColorSlider = place (*mainTab, makeBesideSlider ("imageBackgroundColorSlider", "Paper Tint", this), "5, 51, left + 184, top + 40");
    tileBackgroundColorPicker2 = place (*mainTab, makeBackgroundPicker ("tileBackgroundColorPicker2", this), "200, 56, left + 24, top + 24");
    paperTintColorPicker = place (*mainTab, makeBackgroundPicker ("paperTintColorPicker", this), "200, 56, left + 24, top + 24");

    setSize (256, 90);
}

BackgroundUI::~BackgroundUI() = default;

// The owner hears of a style change first and update() follows, so the refresh sees whatever the
// owner has done to the style. The refresh runs for other controls and without a callback too.
void BackgroundUI::controlChanged (juce::Component* control)
{
    if (callback != nullptr && control != nullptr && control->getName() == "imageStyleSegmentController")
        callback->uiControlChanged (control);

    update();
}

void BackgroundUI::sliderValueChanged (juce::Slider* slider)
{
    if (callback == nullptr || slider == nullptr)
        return;

    const auto name = slider->getName();

    if (name == "backgroundColorStrengthSlider" || name == "imageBackgroundColorSlider")
        callback->uiControlChanged (slider);
}

// The colour itself is not passed on: the owner receives the picker that changed.
void BackgroundUI::colorPicked (juce::Component* source, uint32_t)
{
    if (callback != nullptr)
        callback->uiControlChanged (source);
}

void BackgroundUI::imageListItemSelected (GenericImageList* list, int index)
{
    if (callback != nullptr)
        callback->uiImageListItemSelected (list, index);
}

// Rows are switched when styleMode points at the owner's style value; while it is null, visibility
// stays as it was.
void BackgroundUI::update()
{
    SxUIComponent::update();

    if (styleMode != nullptr)
        showStyle (*styleMode);
}

// Style 1 shows the strength slider and its swatch, style 2 the paper list, tint slider and tint
// swatch. Any other value counts as Image and hides all five. The numbers follow the order in
// which the constructor adds the segments: Image 0, Color 1, Paper 2.
void BackgroundUI::showStyle (int style)
{
    const bool colour = style == 1;
    const bool paper = style == 2;

    backgroundColorStrengthSlider->setVisible (colour);
    tileBackgroundColorPicker2->setVisible (colour);
    backgroundPaperImageList->setVisible (paper);
    imageBackgroundColorSlider->setVisible (paper);
    paperTintColorPicker->setVisible (paper);

    const char* caption = colour ? "Background Style : Color" : paper ? "Background Style : Paper"
                                                                      : "Background Style : Image";
    // Set without a notification, so listeners of the label do not take the new caption for a
    // user's edit.
    imageStyleSegmentController->label->setText (caption, juce::dontSendNotification);
}

void BackgroundUI::resized()
{
    // The holder takes the panel's size but keeps the 6, 4 offset from the constructor; plain
    // local bounds would move every control up and to the left.
    if (mainTab != nullptr)
        mainTab->setBounds (getLocalBounds().withPosition (6, 4));
}
