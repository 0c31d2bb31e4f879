#pragma once

#include "panels/layers/LayerItem.h"

#include <vector>

class SxComboBox;

//==============================================================================
/** The row of a layer with a blend mode: a taller LayerItem with a combo box that writes
    the chosen mode straight into the layer. Message thread only.
*/
class CompositeModeLayerItem : public LayerItem
{
public:
    /** A row for the layer, bound to its blend mode (not owned; the layer's field). */
    CompositeModeLayerItem (Layer* layer, int* compositeMode);
    ~CompositeModeLayerItem() override;

    /** 61: room for the blend-mode combo box under the name. */
    int getHeadHeight() const override { return 61; }

    /** "layer_layer_large_selected" or "layer_layer_large_inactive". */
    juce::String getBackgroundImageName (bool selected) const override;

    /** The row build, then the "paintComboBox" with the twelve modes and the extra entries;
        the bound mode is selected silently.
    */
    void buildRow() override;

    /** "paintComboBox" stores its id - 1 as the mode; every control then goes to the row's
        own handling.
    */
    void controlChanged (juce::Component* control) override;

    int* compositeModeBinding;
    std::vector<juce::String> extraItemNames;
    std::vector<int> extraItemIds;
    SxComboBox* modeComboBox = nullptr; // a child

    /** The colour id the kit combo box's look-and-feel reads for its face. */
    static constexpr int kitComboFaceColourId = 0x1000af0;
};

/** The blend modes by the number a layer stores (the combo's item id is the number + 1). */
inline const char* const compositeModeNames[] = { "Normal", "Darken", "Multiply", "Color Burn", "Lighten", "Screen", "Color Dodge", "Overlay", "Soft Light", "Hard Light", "Vivid Light", "Linear Light" };
