#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class Layer;

//==============================================================================
/*
    The prototype registry: every layer class that saved stacks, undo states and presets
    can name registers one prototype, and a layer is made by asking the matching prototype
    for a fresh instance of its class. Prototypes are only ever instanced: they never go
    into a stack (LayerManager refuses them), so no stack operation can delete one.
    Registration on the message thread at start-up; lookups on the message thread.
*/

/** Appends a prototype (not owned; it must outlive every lookup). Null is ignored. */
void registerLayerPrototype (Layer* prototype);

/** Appends a sub-layer prototype (not owned). Null is ignored. */
void registerSubLayerPrototype (Layer* prototype);

/** The sub-layer prototypes in registration order (not owned). */
const std::vector<Layer*>& getSubLayerPrototypes();

/** Removes a prototype from both lists (its owner calls it before deleting it). */
void unregisterLayerPrototype (Layer* prototype);

/** True when the layer is a registered prototype of either list. */
bool isRegisteredPrototype (const Layer* layer);

/** A new instance from the first layer prototype whose class name equals name exactly,
    else from the first such sub-layer prototype; null when none matches. The caller owns it. */
std::unique_ptr<Layer> createLayerByClassName (const juce::String& name);

/** A new instance from the sub-layer prototypes only; null when none matches or the
    instance is no sub-layer. The caller owns it. */
std::unique_ptr<Layer> createSubLayerByClassName (const juce::String& name);
