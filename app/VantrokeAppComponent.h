#pragma once

#include "app/GenericAppComponentLayers.h"

//==============================================================================
/** Vantroke's main component: the product's name and values, area-average preview
    scaling, and its three paper effects (fold, crease, crumple, in that order; the first
    is the one a new photo starts with). Message thread.
*/
class VantrokeAppComponent : public GenericAppComponentLayers
{
public:
    VantrokeAppComponent() = default;

    /** Stops the workers first (stopWorkers): none may run while this part goes. */
    ~VantrokeAppComponent() override { stopWorkers(); }

    juce::String getProductName() override { return "Vantroke"; }
    juce::String getShortName() override { return "Vantroke"; }
    juce::String getBundleIdentifier() override { return "com.orlomet.vantroke"; }
    juce::String getShareHashtag() override { return "#VANTROKE"; }
    juce::Rectangle<float> getPreviewSize() override { return { 0.0f, 0.0f, 1100.0f, 1100.0f }; }
    bool usesAreaAverageScaling() override { return true; }

    /** A square of the side the "RenderSize" setting names: 0 gives 850, 1 gives 1400,
        any other value (and a missing setting) 2400.
    */
    juce::Rectangle<float> getRenderSize() override;

    /** The render-size side for a "RenderSize" value. */
    static int getRenderSideForSetting (int renderSizeSetting) noexcept;

    /** Registers the fold, crease and crumple effects, in that order. */
    void registerEffects() override;

    /** The product's information page, "info-Desktop.html" in the folder "vantroke" of the
        maker's web host, opened through openURL like the maker's other pages. */
    void openProductInfoPage() override;

    /** The address openProductInfoPage opens. */
    static juce::String getProductInfoPageLink();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VantrokeAppComponent)
};
