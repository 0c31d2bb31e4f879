// The start's built-in preset install on a worker: writing some seventy files (each synced
// whole before it takes its name) would hold the first paint back by about a second on a
// first start. The preset strip reads the folders again once the install has finished.

#include "app/GenericAppComponent.h"
#include "app/presets/BuiltInPresetInstall.h"
#include "effects/layers/SxLayer.h"

void GenericAppComponent::startBuiltInPresetInstall (bool force)
{
    waitForBuiltInPresetInstall();

    if (isLayerStackMode())
    {
        installBuiltInPresetsInLayerMode (force);
        return;
    }

    // The working instances live as long as this component, whose destructor joins first.
    std::vector<Layer*> effects;
    std::function<void (const EffectGroup&)> collect = [&] (const EffectGroup& group)
    {
        for (auto* effect : group.effects)
            if (effect != nullptr)
                effects.push_back (effect);

        for (const auto& sub : group.subGroups)
            collect (sub);
    };

    for (const auto& group : effectGroups)
        collect (group);

    // The completion comes by message; a wait that came first (a reinstall, the
    // destructor) has already reaped the worker, and a second refresh of the strip is harmless.
    const auto whenDone = [safe = juce::Component::SafePointer<GenericAppComponent> (this)]
    {
        juce::MessageManager::callAsync ([safe]
                                         {
                                             if (auto* app = safe.getComponent())
                                             {
                                                 app->waitForBuiltInPresetInstall();
                                                 app->builtInPresetsInstalled();
                                             } });
    };

    builtInPresetInstall = std::make_unique<BuiltInPresetInstall> (std::move (effects), force, whenDone);
}

void GenericAppComponent::waitForBuiltInPresetInstall()
{
    if (builtInPresetInstall != nullptr)
    {
        builtInPresetInstall->join();
        builtInPresetInstall.reset();
    }
}

bool GenericAppComponent::isInstallingBuiltInPresets() const
{
    return builtInPresetInstall != nullptr && ! builtInPresetInstall->finished;
}

void GenericAppComponent::builtInPresetsInstalled()
{
    if (auto* browser = presetBrowser.getComponent())
        browser->buildUI();
}
