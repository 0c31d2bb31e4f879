/*
 * Supplies the product's own parts of the main component: the render square chosen by a user
 * setting, the paper effects added after the base class's registration, and the address of the
 * information page.
 */
#include "app/VantrokeAppComponent.h"

#include "effects/crease/AutoFoldEffect.h"
#include "effects/crease/CreaseEffect.h"
#include "effects/crease/CrumpleEffect.h"
#include "platform/SxDesktopLauncher.h"

int VantrokeAppComponent::getRenderSideForSetting (int renderSizeSetting) noexcept
{
    switch (renderSizeSetting)
    {
        case 0:
            return 850;
        case 1:
            return 1400;
        default:
            return 2400;
    }
}

juce::Rectangle<float> VantrokeAppComponent::getRenderSize()
{
    auto* user = getUserSettings();
    // With no settings object or no stored value the fallback 2 reaches the default case, giving a
    // square of 2400 by 2400.
    const int setting = user != nullptr ? user->getIntValue ("RenderSize", 2) : 2;
    const auto side = (float) getRenderSideForSetting (setting);
    return { 0.0f, 0.0f, side, side };
}

void VantrokeAppComponent::registerEffects()
{
    // The compiled-in presets must be known before the start-up installs them.
    registerBuiltInPresetFiles();
    GenericAppComponentLayers::registerEffects();
    // The order of these calls matters: putting another effect first changes what a new photo
    // starts with.
    addEffect (std::make_unique<AutoFoldEffect>());
    addEffect (std::make_unique<CreaseEffect>());
    addEffect (std::make_unique<CrumpleEffect>());
}

juce::String VantrokeAppComponent::getProductInfoPageLink()
{
    return "https://" + getMakerWebHost() + "/vantroke/info-Desktop.html";
}

void VantrokeAppComponent::openProductInfoPage()
{
    openURL (getProductInfoPageLink());
}
