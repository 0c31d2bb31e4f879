#pragma once

#include "effects/wizard/SelectSourceWizard.h"
#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/SxComponent.h"

#include <memory>
#include <vector>

class Layer;
class LayerCallback;
class LayerController;
class LayerItem;
class SubLayerItem;
class SxImageButton;
class SxImageComponent;
class SxLabel;
class SxSliderBase;

//==============================================================================
/** Told when the user finished editing a layer's name. */
class LayerCenterItemCallback
{
public:
    virtual ~LayerCenterItemCallback() = default;

    /** The name label now reads text. Message thread. */
    virtual void layerNameChanged (const juce::String& text) = 0;
};

//==============================================================================
/** The name part of a layer row: a label over "layer_name_bkgnd" that the row makes
    editable by a single click while its layer is selected. A click on the name of an
    unselected layer selects the row. Message thread only.
*/
class LayerCenterItem : public SxComponent,
                        public juce::Button::Listener,
                        public juce::Label::Listener
{
public:
    LayerCenterItem (const juce::String& name, LayerCenterItemCallback* callback);
    ~LayerCenterItem() override;

    /** An empty hook that buttonClicked calls. */
    virtual void buttonHook() {}

    /** Creates the background and the label. Call once, after construction. */
    virtual void buildItem();

    void buttonClicked (juce::Button*) override { buttonHook(); }

    /** Hands the edited text to the callback. */
    void labelTextChanged (juce::Label* label) override;

    /** Selects the owning row when it is not dragging and its layer is not selected. */
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}

    SxLabel* label = nullptr; // a child
    LayerCenterItemCallback* callback;
    juce::String name;
    LayerItem* ownerRow = nullptr;
};

/** The name part of a sub-row: a dark label that is never edited. */
class SubLayerCenterItem : public LayerCenterItem
{
public:
    using LayerCenterItem::LayerCenterItem;

    void buildItem() override;
};

//==============================================================================
/** One row of the layers panel: the layer's name (editable while it is selected), its
    visibility toggle and, as the layer asks for them, an opacity slider, a source-image
    button and a lock badge; a triangle shows or hides one sub-row per sub-layer. The row
    edits its layer directly and records undo states through the application's layer host.

    Ownership: the row's controls are its children and the sub-rows children of its
    sub-row container (the kit deletes children with their parent); the row owns the
    last source wizard it opened and deletes it with itself. Message thread only.
*/
class LayerItem : public SxComponent,
                  public juce::Button::Listener,
                  public SxControlChangedCallback,
                  public juce::MultiTimer,
                  public LayerCenterItemCallback,
                  public juce::Slider::Listener,
                  public juce::ComboBox::Listener,
                  public SelectSourceDelegate
{
public:
    /** A row for the layer (not owned; it must outlive the row). */
    explicit LayerItem (Layer* layer);

    /** Deletes the source wizard first, so it never reaches a deleted row. */
    ~LayerItem() override;

    //==============================================================================
    /** 41 for a layer row. */
    virtual int getHeadHeight() const { return 41; }

    /** The head height plus 26 per sub-layer while the sub-layers are shown. */
    virtual int getFullHeight() const;

    /** True when the sub-layer of some sub-row is selected. */
    virtual bool hasSelectedSubLayer() const;

    /** Creates every child; needs owner, and the bounds expression the panel gave. */
    virtual void buildRow();

    /** "layer_layer_selected" or "layer_layer_inactive". */
    virtual juce::Image getBackgroundImage (bool selected) const;
    virtual juce::String getBackgroundImageName (bool selected) const;

    /** The length of the layer's sub-layer list. */
    virtual int getSubLayerCount() const;

    /** Attaches the sub-layer (the layer takes it) at index (-1 appends) and makes its
        sub-row; null, and the sub-layer left with the caller, when the layer refuses it.
    */
    virtual SubLayerItem* addSubLayer (std::unique_ptr<Layer>& subLayer, int index);

    /** Moves the sub-row (and its sub-layer) to index, limited to the slots of its kind. */
    virtual void moveSubRow (int index, SubLayerItem* subRow);

    /** Animates the sub-rows into their slots (the last sub-layer at the top). */
    virtual void layoutSubRows();

    /** The slot nearest the sub-row's centre. */
    virtual int nearestSubRowSlot (SubLayerItem* subRow) const;

    /** Hides the visibility toggle (always-rendered layers). */
    virtual void hideVisibilityButton();

    /** Opens a new source wizard over the effect panel; a wizard this row opened before is
        closed and deleted first.
    */
    virtual void openSourceWizard();

    /** Refreshes the triangle (direction, tool-tip) and shows or hides the sub-rows. */
    void updateDisclosure();

    /** Re-reads visibility, selection, expansion and name editability from the layer. */
    void update() override;

    /** The row's own controls by component name; anything else goes to the layer. */
    void controlChanged (juce::Component* control) override;

    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void sliderValueChanged (juce::Slider* slider) override { controlChanged (slider); }
    void comboBoxChanged (juce::ComboBox* box) override { controlChanged (box); }

    /** Timer 150 fades the sub-rows in. */
    void timerCallback (int timerId) override;

    /** Sets the layer's name; no render, no undo state. */
    void layerNameChanged (const juce::String& text) override;

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}

    /** Unless dragging, selects this row (Ctrl extends the selection). */
    void mouseUp (const juce::MouseEvent& event) override;

    /** The wizard this row opened last, or null. */
    SelectSourceWizard* getSourceWizard() const noexcept { return sourceWizard.get(); }

    //==============================================================================
    Layer* layer;
    LayerController* owner = nullptr;
    bool dragging = false;
    bool pinned;
    EaseComponentAnimator animator;
    LayerCenterItem* centreItem = nullptr;
    SxImageComponent* background = nullptr;
    SxImageButton* visibilityButton = nullptr;
    SxSliderBase* opacitySlider = nullptr;
    SxImageButton* sourceImageButton = nullptr;
    juce::Button* disclosureButton = nullptr;
    SxComponent* subRowContainer = nullptr;
    std::vector<SubLayerItem*> subRows;

protected:
    /** Shows the visibility pictures: normal and over one name, down the other. */
    void setVisibilityImages (const juce::String& normalAndOver, const juce::String& down);

    /** The row's bounds expression with its height replaced by the full height (and, with
        a y, its y replaced); nothing unless the expression has four terms.
    */
    void applyFullHeightToBounds (const int* newY);

    /** Builds the name part (owned as a child), 100 x 20 centred at (130, centreY). */
    void addCentreItem (LayerCenterItem* item, int centreY);

    /** The application's layer host, or null. */
    static LayerCallback* getAppHost();

    std::unique_ptr<SelectSourceWizard> sourceWizard;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayerItem)
};

//==============================================================================
/** The 26-high row of one sub-layer: its name, a BEFORE or AFTER label and a visibility
    toggle dimmed while the parent layer is hidden.
*/
class SubLayerItem : public LayerItem
{
public:
    explicit SubLayerItem (Layer* subLayer);

    int getHeadHeight() const override { return 26; }
    int getFullHeight() const override { return 26; }
    void buildRow() override;
    void update() override;
    void controlChanged (juce::Component* control) override;

    /** Unless dragging, selects this sub-row alone. */
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    Layer* subLayer;
    LayerItem* parentRow = nullptr;
    juce::Label* kindLabel = nullptr; // a child
};

/** Puts the catalogue picture into the component, stretched to fill it (decoded once
    through the image cache), and remembers its name; nothing when it already shows it.
*/
void showKitImage (SxImageComponent& component, const juce::String& imageName);
