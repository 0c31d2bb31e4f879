/*
 * Keeps two lists of prototypes, one for layers and one for sub-layers, and turns a class name
 * into a new layer by asking the first prototype with that name for an instance. The lists hold
 * plain pointers and take no lock, so an owner must unregister a prototype before deleting it, and
 * calls must not overlap between threads.
 */
#include "effects/layers/SxLayerRegistry.h"

#include "effects/layers/SxLayer.h"
#include "effects/layers/SxSubLayer.h"

#include <algorithm>
#include <vector>

namespace
{
std::vector<Layer*>& layerPrototypes()
{
    // Built on the first call, so a prototype registered during static initialisation still finds
    // a constructed list.
    static std::vector<Layer*> list;
    return list;
}

std::vector<Layer*>& subLayerPrototypes()
{
    static std::vector<Layer*> list;
    return list;
}

std::unique_ptr<Layer> instanceFrom (const std::vector<Layer*>& list, const juce::String& name)
{
    for (auto* prototype : list)
        if (getLayerClassName (*prototype) == name)
            return prototype->createInstance();

    return nullptr;
}
} // namespace

void registerLayerPrototype (Layer* prototype)
{
    if (prototype != nullptr)
        layerPrototypes().push_back (prototype);
}

void registerSubLayerPrototype (Layer* prototype)
{
    if (prototype != nullptr)
        subLayerPrototypes().push_back (prototype);
}

const std::vector<Layer*>& getSubLayerPrototypes() { return subLayerPrototypes(); }

void unregisterLayerPrototype (Layer* prototype)
{
    // Drops each occurrence, so a prototype registered twice is gone from both lists after one
    // call.
    for (auto* list : { &layerPrototypes(), &subLayerPrototypes() })
        list->erase (std::remove (list->begin(), list->end(), prototype), list->end());
}

bool isRegisteredPrototype (const Layer* layer)
{
    if (layer == nullptr)
        return false;

    for (auto* list : { &layerPrototypes(), &subLayerPrototypes() })
        if (std::find (list->begin(), list->end(), layer) != list->end())
            return true;

    return false;
}

std::unique_ptr<Layer> createLayerByClassName (const juce::String& name)
{
    if (auto layer = instanceFrom (layerPrototypes(), name))
        return layer;

    return instanceFrom (subLayerPrototypes(), name);
}

std::unique_ptr<Layer> createSubLayerByClassName (const juce::String& name)
{
    auto layer = instanceFrom (subLayerPrototypes(), name);
    // The layer is moved out only when the cast succeeds; otherwise it is destroyed here and the
    // caller gets null.
    return dynamic_cast<SubLayer*> (layer.get()) != nullptr ? std::move (layer) : nullptr;
}
