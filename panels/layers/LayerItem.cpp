/*
 * Builds the rows of a layer list and keeps them in step with the layers they show. A LayerItem
 * stands for a layer and holds a SubLayerItem for each of its sub-layers, and both carry a centre
 * item that shows the name. State lives in the Layer: a control writes to it through
 * controlChanged, and update() reads it back into pictures and label. Selection goes to the owning
 * controller, so owner has to be set before buildRow() creates the children. subRows keeps the
 * order of the layer's own sub-layer list, while the screen shows that order reversed, the last
 * entry on top.
 */
#include "panels/layers/LayerItem.h"

#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerManager.h"
#include "panels/layers/LayerController.h"
#include "panels/layers/LayerPanelLook.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/base/SxStopListening.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/lookandfeel/SxSliderLookAndFeel.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/sliders/SxSlider.h"

#include <algorithm>

namespace
{
// Sub-row bounds are also written out as "top + 26" in several expressions below, so a new height
// has to be changed there too.
constexpr int subRowHeight = 26;
// This is the id of a timer, not a time; layoutSubRows() gives the delay when it starts it.
constexpr int fadeTimer = 150;

/** The triangle that shows or hides a layer's sub-rows; its toggle state says whether
    they are shown, and it never toggles itself.
*/
class SubLayerDisclosureButton : public juce::Button
{
public:
    // The name is the key by which LayerItem::controlChanged() recognises a click on the triangle.
    SubLayerDisclosureButton()
        : juce::Button ("subLayerDisclosureButton") {}

    void paintButton (juce::Graphics& g, bool over, bool down) override
    {
        g.setColour (over || down ? layerDisclosureColour.darker (0.15f) : layerDisclosureColour);
        g.fillPath (makeDisclosureTriangle ((float) getWidth() * 0.5f, (float) getHeight() * 0.5f, getToggleState()));
    }
};

/** The terms of a bounds expression split at its commas (blanks kept). */
juce::StringArray splitBoundsTerms (const juce::String& expression)
{
    juce::StringArray terms;
    terms.addTokens (expression, ",", {});
    return terms;
}

/** setImages as every image button of the rows has it. */
void setRowButtonImages (SxImageButton& button, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
{
    button.setKitImages (false, true, true, normal, 1.0f, juce::Colours::transparentBlack, over, 1.0f, juce::Colours::transparentBlack, down, 1.0f, juce::Colours::transparentBlack, 0.0f);
}
} // namespace

// The triangle is set slightly off the centre along the way it points. For a 14 by 18 button the
// centre is (7, 9): pointing down it spans x 3 to 11 and y 7 to 12, pointing right x 5 to 10 and y
// 5 to 13.
juce::Path makeDisclosureTriangle (float cx, float cy, bool pointsDown)
{
    juce::Path triangle;

    if (pointsDown)
        triangle.addTriangle (cx - 4.0f, cy - 2.0f, cx + 4.0f, cy - 2.0f, cx, cy + 3.0f);
    else
        triangle.addTriangle (cx - 2.0f, cy - 4.0f, cx - 2.0f, cy + 4.0f, cx + 3.0f, cy);

    return triangle;
}

// Refreshes call this often, so a picture that is already shown is not fetched again. An image
// that failed to load counts as not shown and is asked for again on the next call.
void showKitImage (SxImageComponent& component, const juce::String& imageName)
{
    if (component.imageFileName == imageName && component.getImage().isValid())
        return;

    component.imageFileName = imageName;
    component.setImage (getKitImage (imageName), juce::RectanglePlacement::stretchToFit);
}

//==============================================================================
LayerCenterItem::LayerCenterItem (const juce::String& itemName, LayerCenterItemCallback* callbackToUse)
    : SxComponent ({}), callback (callbackToUse), name (itemName)
{
}

LayerCenterItem::~LayerCenterItem()
{
    // A name being edited is committed when its editor loses the focus, as the base takes
    // the label out: no report of it.
    stopListeningTo (this, label);
}

void LayerCenterItem::buildItem()
{
    auto* background = new SxImageComponent ({});
    background->setBounds ("0, 0, left + parent.width, top + parent.height");
    showKitImage (*background, layerImageNameBackground);
    // The picture lies over the whole item; letting clicks through leaves them to the item itself.
    background->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (background);

    label = new SxLabel ({}, {});
    label->setText (name, juce::dontSendNotification);
    label->setBounds ("3, -1, left + 95, top + 22");
    label->addListener (this);
    addAndMakeVisible (label);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setJustificationType (juce::Justification::centred);
    // JUCE sends a click to the component under the mouse and not to its parent, so mouseUp()
    // below would miss clicks on the label without this listener.
    label->addMouseListener (this, true);

    // One fully transparent colour serves for backgrounds, outlines and shadow, both at rest and
    // while editing, so that only the text, caret and highlight are drawn over the background
    // picture.
    const auto clear = juce::Colours::white.withAlpha (0.0f);
    label->setColour (juce::Label::textColourId, juce::Colours::white);
    label->setColour (juce::Label::backgroundColourId, clear);
    label->setColour (juce::Label::outlineColourId, clear);
    label->setColour (juce::TextEditor::backgroundColourId, clear);
    label->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    label->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    label->setColour (juce::TextEditor::highlightColourId, layerEditHighlightColour);
    label->setColour (juce::TextEditor::focusedOutlineColourId, clear);
    label->setColour (juce::TextEditor::shadowColourId, clear);
    label->setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    label->setColour (juce::Label::backgroundWhenEditingColourId, clear);
    label->setColour (juce::Label::textWhenEditingColourId, juce::Colours::white);
    label->setColour (juce::Label::outlineWhenEditingColourId, clear);
}

// A committed edit travels from the label through callback to LayerItem::layerNameChanged(). The
// row clears callback in its destructor, hence the null test.
void LayerCenterItem::labelTextChanged (juce::Label* changed)
{
    if (callback != nullptr && changed != nullptr)
        callback->layerNameChanged (changed->getText());
}

// Selects the row only if it is not selected yet. On a selected row the click is left to the
// label, which LayerItem::update() has then made editable, so the first click selects and a later
// one edits the name.
void LayerCenterItem::mouseUp (const juce::MouseEvent&)
{
    if (ownerRow == nullptr || ownerRow->dragging || ownerRow->owner == nullptr || ownerRow->layer->isSelected())
        return;

    ownerRow->owner->selectRow (ownerRow, false, false);
}

// Unlike the base item, this one has no background picture and does not listen for text changes;
// it listens to the mouse so that a click on the name still reaches the inherited mouseUp().
void SubLayerCenterItem::buildItem()
{
    label = new SxLabel ({}, {});
    label->setText (name, juce::dontSendNotification);
    label->setBounds ("0, 0, left + 95, top + 20");
    addAndMakeVisible (label);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, subLayerNameColour);
    label->addMouseListener (this, true);
}

//==============================================================================
LayerItem::LayerItem (Layer* layerToShow)
    : SxComponent ({}), layer (layerToShow), pinned (layerToShow != nullptr && layerToShow->isPinnedToBottom())
{
    // The layer must not be null, since the other methods read through it without a test. pinned
    // is copied once, so a layer that changes its pinning later needs a new row.
    jassert (layer != nullptr);
    setWantsKeyboardFocus (true);
}

LayerItem::~LayerItem()
{
    // The wizard is told of this row: it goes first, so it can never call a deleted row.
    sourceWizard.reset();
    // Timer and animations stop before the members go, so no callback reaches a half-destroyed
    // row. Passing false leaves the sub-rows where they are instead of jumping them to their final
    // places.
    stopTimer (fadeTimer);
    animator.cancelAllAnimations (false);

    // The controls go with the base, after this part of the row.
    stopListeningTo (this, visibilityButton, sourceImageButton, disclosureButton, opacitySlider);

    // The centre item is a child and is deleted after this part of the row, so its pointer back to
    // the row has to be cleared now.
    if (centreItem != nullptr)
        centreItem->callback = nullptr;
}

// Returns null when there are no app services, so callers test the result before saving an undo
// state or changing the tool.
LayerCallback* LayerItem::getAppHost()
{
    auto* services = getLayerAppServices();
    return services != nullptr ? services->getAppLayerCallback() : nullptr;
}

// Counts the layer's sub-layers and not subRows, so the height is already right in addSubLayer()
// before the new row exists. With three sub-layers shown it is the head height plus 78.
int LayerItem::getFullHeight() const
{
    return layer->subLayersShown ? getHeadHeight() + subRowHeight * getSubLayerCount() : getHeadHeight();
}

bool LayerItem::hasSelectedSubLayer() const
{
    return std::any_of (subRows.begin(), subRows.end(), [] (auto* row)
                        { return row->layer->isSelected(); });
}

int LayerItem::getSubLayerCount() const { return (int) layer->getSubLayers().size(); }

juce::String LayerItem::getBackgroundImageName (bool selected) const
{
    return selected ? layerImageNameRowSelected : layerImageNameRowInactive;
}

juce::Image LayerItem::getBackgroundImage (bool selected) const { return getKitImage (getBackgroundImageName (selected)); }

// The first picture shows the present state, at rest and under the mouse; the second shows the
// opposite state while the button is pressed. overImageName holds the name of that pressed
// picture, and the comparison below depends on it.
void LayerItem::setVisibilityImages (const juce::String& normalAndOver, const juce::String& down)
{
    if (visibilityButton == nullptr)
        return;

    // Refreshing with the same pictures keeps the button as it is.
    if (visibilityButton->normalImageName == normalAndOver && visibilityButton->overImageName == down)
        return;

    visibilityButton->normalImageName = normalAndOver;
    visibilityButton->overImageName = down;
    const auto shown = getKitImage (normalAndOver);
    setRowButtonImages (*visibilityButton, shown, shown, getKitImage (down));
}

// The size has to be set before the centre, because the position is worked out from it: 100 by 20
// centred on (130, 22) covers x 80 to 180 and y 12 to 32. ownerRow is set last, and until then the
// item ignores clicks.
void LayerItem::addCentreItem (LayerCenterItem* item, int centreY)
{
    centreItem = item;
    centreItem->buildItem();
    centreItem->setSize (100, 20);
    addAndMakeVisible (centreItem);
    centreItem->setCentrePosition (130, centreY);
    centreItem->ownerRow = this;
}

// Replaces the height in the last bounds expression, and y if newY is given, so that x and width
// stay tied to the parent. With a full height of 96, "0, 40, left + parent.width, top + 44" ends
// in "top + 96" and keeps its 40. An expression without exactly four terms changes nothing.
void LayerItem::applyFullHeightToBounds (const int* newY)
{
    const auto terms = splitBoundsTerms (lastBoundsExpression);

    if (terms.size() != 4)
        return;

    const auto y = newY != nullptr ? juce::String (*newY) : terms[1];
    setBounds (terms[0] + ", " + y + ", " + terms[2] + ", top + " + juce::String (getFullHeight()));
}

void LayerItem::buildRow()
{
    // The row needs its owner, which it hands on to its sub-rows, and a four-term bounds
    // expression, without which applyFullHeightToBounds() below does nothing. Children stack in
    // the order they are added, so the background comes first.
    jassert (owner != nullptr);

    background = new SxImageComponent ({});
    background->setBounds ("0, 0, left + parent.width, top + " + juce::String (getHeadHeight()));
    background->addMouseListener (this, true);
    addAndMakeVisible (background);
    showKitImage (*background, getBackgroundImageName (layer->isSelected()));
    // Clicks pass through the picture to the row, whose own mouseUp() selects it.
    background->setInterceptsMouseClicks (false, false);

    addCentreItem (new LayerCenterItem (layer->getLayerName(), this), 22);

    if (layer->showsOpacitySlider())
    {
        opacitySlider = new SxSliderBase ("layerOpacitySlider");
        // A drag reports once, on release, so controlChanged() does not run for each step of the
        // mouse.
        opacitySlider->setChangeNotificationOnlyOnRelease (true);
        opacitySlider->setLookAndFeel (getSharedSliderLookAndFeel());
        addAndMakeVisible (opacitySlider);
        opacitySlider->setBounds (192, 15, 33, 14);
        // The range has to be set before the value, because the slider fits a value to its range
        // and step: 0.554 becomes 0.55.
        opacitySlider->setRange (0.0, 1.0, 0.01);
        opacitySlider->setScrollWheelEnabled (false);
        // The value is set silently and before the listener is added, so building a row does not
        // count as a change of opacity.
        opacitySlider->setValue (layer->layerOpacity, juce::dontSendNotification);
        opacitySlider->addListener (this);
        opacitySlider->setPopupDisplayEnabled (false, false, nullptr);
        opacitySlider->setSliderStyle (juce::Slider::LinearBar);
        opacitySlider->setTextValueSuffix ("%");
        opacitySlider->setColour (juce::Slider::thumbColourId, juce::Colour (65, 65, 65));
        opacitySlider->setColour (juce::Slider::backgroundColourId, juce::Colour (109, 109, 109));
        opacitySlider->setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
        opacitySlider->setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (109, 109, 109));
        opacitySlider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::black);
        opacitySlider->setColour (juce::Slider::textBoxHighlightColourId, layerEditHighlightColour);
        opacitySlider->setTooltip ("Change the layers opacity click then drag left or right or click in the box then type the number.");
    }

    if (layer->showsSourceImageButton())
    {
        sourceImageButton = new SxImageButton ("srcImageButton");
        addAndMakeVisible (sourceImageButton);
        sourceImageButton->setBounds ("45, 11, left + 20, top + 20");
        const auto active = getKitImage (layerImageNameSourceActive);
        setRowButtonImages (*sourceImageButton, active, active, getKitImage (layerImageNameSource));
        sourceImageButton->addListener (this);
    }

    if (pinned)
    {
        auto* lock = new SxImageComponent ({});
        showKitImage (*lock, layerImageNameLock);
        addAndMakeVisible (lock);
        // The lock is drawn at half its pixel size, so its image must be loaded before the bounds
        // are set; a 40 by 40 image takes 20 by 20.
        const auto image = lock->getImage();
        lock->setBounds (190, 10, image.getWidth() / 2, image.getHeight() / 2);
        lock->setInterceptsMouseClicks (false, false);
    }

    visibilityButton = new SxImageButton ("layerVisibleCheckbox");
    addAndMakeVisible (visibilityButton);
    visibilityButton->setBounds ("6, 11, left + 20, top + 20");
    if (layer->isVisible())
        setVisibilityImages (layerImageNameShow, layerImageNameHide);
    else
        setVisibilityImages (layerImageNameHide, layerImageNameShow);
    visibilityButton->addListener (this);

    // The button is only hidden, not left out, so setVisibilityImages() still has one to work on.
    if (layer->isAlwaysRendered())
        hideVisibilityButton();

    applyFullHeightToBounds (nullptr);

    subRowContainer = new SxComponent ("ItemLayerContainer");
    // The container starts one pixel above the end of the head, and layoutSubRows() starts at y =
    // 1, so the top sub-row begins exactly at the head height.
    subRowContainer->setBounds (juce::String::formatted ("0, %d, left + parent.width, top + %d", getHeadHeight() - 1, subRowHeight * getSubLayerCount()));
    addAndMakeVisible (subRowContainer);

    disclosureButton = new SubLayerDisclosureButton();
    addAndMakeVisible (disclosureButton);
    disclosureButton->setBounds (44, 12, 14, 18);
    disclosureButton->addListener (this);
    updateDisclosure();

    const auto& subLayers = layer->getSubLayers();

    for (size_t i = 0; i < subLayers.size(); ++i)
    {
        auto* subRow = new SubLayerItem (subLayers[i].get());
        subRow->parentRow = this;
        subRow->owner = owner;
        subRow->setName (juce::String::formatted ("SubLayer%d", (int) i));
        // These places follow the list order and are only a start; layoutSubRows() then slides the
        // rows into the reversed order. The parent's row and owner are set above, before
        // buildRow() and the first click need them.
        subRow->setBounds ("0, " + juce::String (subRowHeight * (int) i) + ", left + parent.width, top + 26");
        subRowContainer->addAndMakeVisible (subRow);
        subRow->buildRow();
        subRows.push_back (subRow);
    }

    layoutSubRows();
}

void LayerItem::hideVisibilityButton()
{
    if (visibilityButton != nullptr)
        visibilityButton->setVisible (false);
}

// Shows the state of subLayersShown without notifying listeners. The flag may be true for a layer
// with no sub-layers; triangle and container then stay hidden all the same.
void LayerItem::updateDisclosure()
{
    const bool shown = layer->subLayersShown;

    if (disclosureButton != nullptr)
    {
        disclosureButton->setVisible (getSubLayerCount() > 0);
        disclosureButton->setToggleState (shown, juce::dontSendNotification);
        disclosureButton->setTooltip (shown ? "Collapse layer effects" : "Expand layer effects");
    }

    if (subRowContainer != nullptr)
        subRowContainer->setVisible (shown && getSubLayerCount() > 0);
}

void LayerItem::update()
{
    updateDisclosure();

    if (layer->isVisible())
        setVisibilityImages (layerImageNameShow, layerImageNameHide);
    else
        setVisibilityImages (layerImageNameHide, layerImageNameShow);

    const bool selected = layer->isSelected();

    if (background != nullptr)
        showKitImage (*background, getBackgroundImageName (selected));

    // The sub-rows are refreshed too, because their eye picture depends on whether this layer is
    // visible.
    for (auto* subRow : subRows)
        subRow->update();

    // Only a selected row lets a single click edit its name. The last false makes an edit count
    // when the focus is lost instead of being dropped.
    if (centreItem != nullptr && centreItem->label != nullptr)
        centreItem->label->setEditable (selected, false, false);
}

//==============================================================================
void LayerItem::controlChanged (juce::Component* control)
{
    if (control == nullptr)
        return;

    // Controls are told apart by the component names given when the row is built, so a renamed
    // control would fall through to the last branch and go to the layer.
    const auto name = control->getName();

    if (name == "subLayerDisclosureButton")
    {
        // The selection moves up to this row before its sub-rows are hidden, so that it does not
        // stay on a row that can no longer be seen.
        if (layer->subLayersShown && hasSelectedSubLayer() && owner != nullptr)
            owner->selectRow (this, false, true);

        layer->subLayersShown = ! layer->subLayersShown;
        updateDisclosure();

        if (owner != nullptr)
        {
            // The full height has just changed, so the owner has to place its rows anew.
            owner->animateRowsIntoPlace();
            owner->resized();
        }

        if (auto* host = getAppHost())
            host->saveUndoState();
    }
    else if (name == "layerVisibleCheckbox")
    {
        layer->setVisible (! layer->isVisible());
        const bool nowVisible = layer->isVisible();
        auto* manager = layer->getLayerManager();
        const bool aboveChanged = manager != nullptr && manager->invalidateLayersAbove (layer, false);

        // Asked for when nothing above was reported as changed and this layer has nothing to draw
        // either, being hidden or visible with needsRendering() false. Hiding a layer with no
        // change above is such a case. It comes before the render is started below.
        if (! aboveChanged && (! nowVisible || ! layer->needsRendering()))
            if (auto* services = getLayerAppServices())
                services->suppressOverlayOnce();

        if (owner != nullptr && owner->layerManager != nullptr)
            owner->layerManager->renderRegion (nullptr);

        update();

        if (auto* host = getAppHost())
            host->saveUndoState();
    }
    else if (name == "layerOpacitySlider")
    {
        // The opacity is stored first, so the layer already holds the new value when its own
        // controlChanged() runs.
        if (auto* slider = dynamic_cast<juce::Slider*> (control))
            layer->layerOpacity = (float) slider->getValue();

        layer->controlChanged (control);
    }
    else if (name == "srcImageButton")
    {
        openSourceWizard();
        update();
    }
    else
    {
        layer->controlChanged (control);
    }
}

void LayerItem::layerNameChanged (const juce::String& text) { layer->layerName = text; }

// A release that ends a drag is not a click and leaves the selection alone; otherwise the state of
// Ctrl is passed on to the controller.
void LayerItem::mouseUp (const juce::MouseEvent& event)
{
    if (! dragging && owner != nullptr)
        owner->selectRow (this, event.mods.isCtrlDown(), true);
}

void LayerItem::timerCallback (int timerId)
{
    // JUCE timers repeat, so this one stops itself to run once per layout. fadeIn() leaves a
    // sub-row that is visible at full alpha as it is, so only new or faded rows are seen to
    // change.
    stopTimer (timerId);

    if (timerId == fadeTimer)
        for (auto* subRow : subRows)
            animator.fadeIn (subRow, 150);
}

//==============================================================================
SubLayerItem* LayerItem::addSubLayer (std::unique_ptr<Layer>& subLayer, int index)
{
    if (subLayer == nullptr || ! layer->acceptsSubLayer (subLayer.get()))
        return nullptr;

    // The plain pointer is taken now because attaching may move the sub-layer out of the caller's
    // pointer; the row and the search below still need it.
    auto* added = subLayer.get();
    layer->subLayersShown = true;

    // The layer places by "after index"; the row asks for the index the sub-layer takes.
    index = index == -1 ? -1 : juce::jlimit (-1, (int) subRows.size() - 1, index);
    // With three sub-rows, an index of 7 is cut to 2 and placed after index 1, and an index of 0
    // is passed on as -1. With no sub-rows the upper limit is -1, so whatever index was asked for
    // ends in addSubLayer().
    const bool attached = index == -1 ? layer->addSubLayer (subLayer) : layer->insertSubLayer (subLayer, index - 1);

    if (! attached)
        return nullptr;

    updateDisclosure();
    // The present y is passed in, so the row grows from where it stands and not from the y of its
    // last expression.
    const int y = getY();
    applyFullHeightToBounds (&y);

    auto* subRow = new SubLayerItem (added);
    subRow->parentRow = this;
    subRow->owner = owner;
    subRow->setName (juce::String::formatted ("SubLayer%d", getSubLayerCount() - 1));
    subRow->setBounds ("0, 0, left + parent.width, top + 26");
    subRowContainer->addAndMakeVisible (subRow);
    subRow->buildRow();

    // The layer may put the sub-layer elsewhere than asked, to keep its kinds in order, so the
    // place is looked up in its list. subRows is still one entry shorter than that list, and the
    // limit keeps the insert within its end.
    const auto& list = layer->getSubLayers();
    const auto at = std::find_if (list.begin(), list.end(), [added] (const auto& s)
                                  { return s.get() == added; });
    const auto position = std::min ((size_t) (at - list.begin()), subRows.size());
    subRows.insert (subRows.begin() + (long) position, subRow);

    subRowContainer->setBounds (juce::String::formatted ("0, %d, left + parent.width, top + %d", getHeadHeight() - 1, subRowHeight * getSubLayerCount()));
    layoutSubRows();

    if (owner != nullptr)
        owner->animateRowsIntoPlace();

    return subRow;
}

// Goes through the rows from the last to the first, so three sub-rows get y = 1 for index 2, 27
// for index 1 and 53 for index 0. Each keeps its present alpha while it slides for 150 ms; the
// timer starts the fade at 175 ms, once the slide is over.
void LayerItem::layoutSubRows()
{
    updateDisclosure();
    int y = 1;

    for (auto it = subRows.rbegin(); it != subRows.rend(); ++it)
    {
        auto* subRow = *it;
        animator.animateComponent (subRow, { 0, y, subRow->getWidth(), subRow->getHeight() }, subRow->getAlpha(), 150, false, 0.5, 0.5, 0);
        y += subRowHeight;
    }

    if (! subRows.empty())
        startTimer (fadeTimer, 175);
}

// Moves a sub-row to a slot in list order, changing the layer's list and subRows alike. The slot
// is limited to the range its own kind takes up: with BEFORE at 0 and 1 and AFTER at 2 and 3,
// moving row 3 to slot 0 brings it to 2.
void LayerItem::moveSubRow (int index, SubLayerItem* subRow)
{
    const auto found = std::find (subRows.begin(), subRows.end(), subRow);

    if (subRow == nullptr || subRow->parentRow != this || found == subRows.end())
        return;

    const int kind = subRow->layer->getSubLayerKind();
    int first = -1, last = -1;

    for (int i = 0; i < (int) subRows.size(); ++i)
        if (subRows[(size_t) i]->layer->getSubLayerKind() == kind)
        {
            first = first < 0 ? i : first;
            last = i;
        }

    index = juce::jlimit (first, last, index);
    const int current = (int) (found - subRows.begin());
    const auto& list = layer->getSubLayers();
    const bool inList = std::any_of (list.begin(), list.end(), [subRow] (const auto& s)
                                     { return s.get() == subRow->layer; });

    if (index == current || ! inList)
        return;

    // Out and back in at the slot: the slot lies within the sub-layer's own kind, so the
    // layer's kind ordering keeps it exactly there.
    layer->moveSubLayer (subRow->layer, index - 1);
    // The same move in subRows. For A, B, C with A going to slot 2, taking A out leaves B, C, and
    // putting it in at 2 gives B, C, A, just as placing it after index 1 does in the layer.
    subRows.erase (found);
    subRows.insert (subRows.begin() + index, subRow);

    int y = 1;

    for (auto it = subRows.rbegin(); it != subRows.rend(); ++it)
    {
        // The moved row is not animated here, but y still grows by its height, so the others leave
        // its gap open.
        if (*it != subRow)
            animator.animateComponent (*it, { 0, y, (*it)->getWidth(), subRowHeight }, 1.0f, 150, false, 0.5, 0.5, 0);

        y += subRowHeight;
    }
}

// Finds the slot whose centre is nearest to the row's present centre, or -1 for a row that is not
// in the list. With full heights of 26 the centres are 14, 40 and 66 for indices 2, 1 and 0, so a
// row centred at 45 gets 1. On a tie the upper slot wins, being tried first. Kinds are not looked
// at; moveSubRow() applies that limit.
int LayerItem::nearestSubRowSlot (SubLayerItem* subRow) const
{
    const auto found = std::find (subRows.begin(), subRows.end(), subRow);

    if (subRow == nullptr || found == subRows.end())
        return -1;

    int best = 10000, result = (int) (found - subRows.begin()), y = 0;
    const int centreOfRow = subRow->getY() + subRow->getHeight() / 2;

    for (int i = (int) subRows.size() - 1; i >= 0; --i)
    {
        const int centre = y + 1 + subRows[(size_t) i]->getFullHeight() / 2;
        const int d = std::abs (centre - centreOfRow);

        if (d < best)
        {
            best = d;
            result = i;
        }

        y += subRowHeight;
    }

    return result;
}

void LayerItem::openSourceWizard()
{
    if (auto* host = getAppHost())
        host->setCurrentTool (nullptr);

    // One wizard per row: the one opened before is ended and deleted first.
    sourceWizard.reset();

    auto* app = getAppComponentAccess();
    auto* document = app != nullptr ? app->getDocumentAccess() : nullptr;

    // document can only be set when app is, so testing it first also covers the use of app after
    // it.
    if (document == nullptr || app->getEffectControlComponent() == nullptr)
        return;

    sourceWizard = std::make_unique<SelectSourceWizard> (this);
    sourceWizard->showIn (document, nullptr);
}

//==============================================================================
SubLayerItem::SubLayerItem (Layer* sub)
    : LayerItem (sub), subLayer (sub)
{
}

// Replaces the whole of LayerItem::buildRow(), so a sub-row has no slider, triangle, container or
// rows of its own, and those pointers are not filled in.
void SubLayerItem::buildRow()
{
    background = new SxImageComponent ({});
    background->setBounds ("0, 0, left + parent.width, top + 26");
    addAndMakeVisible (background);
    showKitImage (*background, subLayer->isSelected() ? layerImageNameSubSelected : layerImageNameSubInactive);

    addCentreItem (new SubLayerCenterItem (subLayer->getLayerName(), this), 14);

    const bool after = subLayer->getSubLayerKind() == Layer::afterKind;
    kindLabel = new juce::Label ({}, {});
    kindLabel->setText (after ? "AFTER" : "BEFORE", juce::dontSendNotification);
    kindLabel->setFont (juce::Font (9.0f, juce::Font::plain));
    kindLabel->setColour (juce::Label::textColourId, subLayerKindColour);
    kindLabel->setJustificationType (juce::Justification::centredLeft);
    // The width is measured on "AFTER" for both texts, so both labels start at the same x. In the
    // bounds below the last term is a bottom edge, not a height: from 3 to 23 the label is 20
    // high.
    const int width = kindLabel->getFont().getStringWidth ("AFTER") + 2 * kindLabel->getBorderSize().getLeft() + 21;
    kindLabel->setBounds ("parent.width - " + juce::String (width) + ", 3, left + 47, 23");
    kindLabel->setInterceptsMouseClicks (false, false);
    kindLabel->setTooltip (after ? "Applied after painting, before the parent opacity and mask. The top FX is applied last. Drag to reorder within AFTER."
                                 : "Applied to the source before painting. The top BEFORE FX is applied last. Drag to reorder within BEFORE.");
    // Added without being shown, so that showsKindLabel() alone decides whether it appears.
    addChildComponent (kindLabel);
    kindLabel->setVisible (subLayer->showsKindLabel());

    visibilityButton = new SxImageButton ("layerVisibleCheckbox");
    addAndMakeVisible (visibilityButton);
    visibilityButton->setBounds ("43, 3, left + 20, top + 20");
    visibilityButton->setTooltip ("Click to hide or show the chosen layer");
    if (subLayer->isVisible())
        setVisibilityImages (layerImageNameShow, layerImageNameHide);
    else
        setVisibilityImages (layerImageNameHide, layerImageNameShow);
    visibilityButton->addListener (this);
}

// Does not call the base version, so the name is not made editable here. A visible sub-layer gets
// the dim picture while its parent is hidden; a hidden one shows the hide picture either way. The
// pressed picture is the opposite state.
void SubLayerItem::update()
{
    const bool parentVisible = parentRow == nullptr || parentRow->layer->isVisible();
    const bool visible = subLayer->isVisible();

    if (parentVisible)
        setVisibilityImages (visible ? layerImageNameShow : layerImageNameHide, visible ? layerImageNameHide : layerImageNameShow);
    else
        setVisibilityImages (visible ? layerImageNameDim : layerImageNameHide, visible ? layerImageNameHide : layerImageNameDim);

    if (background != nullptr)
        showKitImage (*background, subLayer->isSelected() ? layerImageNameSubSelected : layerImageNameSubInactive);
}

void SubLayerItem::controlChanged (juce::Component* control)
{
    if (control != nullptr && control->getName() == "layerVisibleCheckbox")
    {
        subLayer->setVisible (! subLayer->isVisible());
        // The sub-layer itself reports the change, where a whole layer has its controller's
        // manager render.
        subLayer->notifyChanged (nullptr);
        update();

        if (auto* host = getAppHost())
            host->saveUndoState();

        // The base tests for the same control name, so going on to it would switch the visibility
        // straight back.
        return;
    }

    LayerItem::controlChanged (control);
}

// Selects on the press already, so the sub-row is selected before a drag can start. Ctrl is not
// looked at, unlike in LayerItem::mouseUp().
void SubLayerItem::mouseDown (const juce::MouseEvent&)
{
    if (! dragging && owner != nullptr)
        owner->selectRow (this, false, false);
}

void SubLayerItem::mouseUp (const juce::MouseEvent&)
{
    if (! dragging && owner != nullptr)
        owner->selectRow (this, false, false);
}
