#pragma once

// Test layers whose render reads one value of their own from the plan's snapshot.

#include "effects/layers/SxLayer.h"

#include <memory>

/** A test layer's snapshot: the shared fields and one value of the layer's own. */
template <typename Value>
struct SnapshotWith : LayerRenderSnapshot
{
    Value value {};
};

/** What a test layer's snapshotForRender returns: its shared fields and value. */
template <typename Value>
std::unique_ptr<LayerRenderSnapshot> makeSnapshotWith (const Layer& layer, const Value& value)
{
    auto snapshot = std::make_unique<SnapshotWith<Value>>();
    layer.fillRenderSnapshot (*snapshot);
    snapshot->value = value;
    return snapshot;
}

/** The value the render reads: its snapshot's, or the live one (read only then) for a
    render called directly without a snapshot. */
template <typename Value>
Value snapshotValue (const LayerRenderContext& ctx, const Value& live)
{
    if (const auto* snapshot = dynamic_cast<const SnapshotWith<Value>*> (ctx.snapshot))
        return snapshot->value;

    return live;
}
