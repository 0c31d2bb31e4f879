// The layer-stack mode's own roads of the application component: the saved default
// layers ("Reset Layers", a new photo) and "Select All" on the layers panel.

#include "app/GenericAppComponent.h"
#include "app/GenericAppComponentLayers.h"

#include "core/properties/SxPropertySet.h"
#include "effects/layers/SxLayerManager.h"
#include "panels/layers/LayerController.h"

void GenericAppComponent::rebuildDocumentFromDefaults()
{
    rebuildDocument (true);
}

bool GenericAppComponent::loadStartupLayers()
{
    if (layerManager == nullptr || defaultLayerSettings == nullptr || ! hasDefaultLayerSettings())
        return false;

    auto* defaults = defaultLayerSettings->getUserSettings();

    if (defaults == nullptr)
        return false;

    // The entry is outside data (a user may edit the file): a broken one counts as none.
    const auto xml = juce::parseXML (defaults->getValue ("startupLayerSettings"));
    SxPropertySet set;

    if (xml == nullptr || ! set.restoreFromPlistXml (*xml) || set.getAllProperties().size() == 0)
        return false;

    const LayerSaveOptions options;
    layerManager->loadFromPropertySet (set, this, &options, false);

    if (layersPanel != nullptr)
    {
        layersPanel->update();
        layersPanel->scrollToSelectedRow();
    }

    layerManager->markAllLayersChanged();
    return true;
}

void GenericAppComponentLayers::selectAll()
{
    if (! isLayerStackMode())
    {
        GenericAppComponent::selectAll();
        return;
    }

    if (layersPanel != nullptr)
        layersPanel->selectAllLayers();
}
