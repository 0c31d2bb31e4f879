/*
 * Keeps a short linear history of effect settings and puts a chosen state back through the host.
 * Recording saves the effect layer into a property set and pushes it; undo and redo move
 * currentIndex first, then hand a copy of that state to restore. Both indices point into a vector
 * of fixed length, where an empty set means that nothing can be restored from that slot.
 */
#include "app/undo/SxUndo.h"

#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerHost.h"

namespace
{
/** States keep nested property sets, never XML text. */
LayerSaveOptions undoSaveOptions()
{
    LayerSaveOptions options;
    options.nestedSets = true;
    return options;
}

bool holdsKeys (const SxPropertySet& set)
{
    return set.getAllProperties().size() > 0;
}
} // namespace

SxUndo::SxUndo()
{
    reset();
}

SxUndo::~SxUndo() = default;

void SxUndo::reset()
{
    // Clearing first matters: resize alone would keep the old states in their slots.
    states.clear();
    states.resize ((size_t) capacity);
    currentIndex = -1;
    topIndex = -1;
}

void SxUndo::push (SxPropertySet state)
{
    ++currentIndex;

    if (currentIndex >= capacity)
    {
        // At the sixth push currentIndex becomes 5 and is set back to 4; states 1 to 4 move down
        // to 0 to 3, and slot 4 takes the new state.
        currentIndex = capacity - 1;

        for (size_t i = 0; i + 1 < states.size(); ++i)
            states[i] = states[i + 1];
    }

    // Lowering topIndex is what drops the redo states: sets above it stay in the vector but redo
    // no longer reaches them.
    topIndex = currentIndex;
    states[(size_t) currentIndex] = state;
}

bool SxUndo::stepBack()
{
    --currentIndex;

    if (currentIndex < 0)
    {
        currentIndex = 0;
        return false;
    }

    return true;
}

bool SxUndo::stepForward()
{
    currentIndex = juce::jmin (currentIndex + 1, capacity - 1);

    if (currentIndex > topIndex)
    {
        currentIndex = topIndex;
        return false;
    }

    return true;
}

bool SxUndo::canUndo() const
{
    // The first recording sits at index 0 and has nothing before it, so undo becomes possible with
    // the second.
    return currentIndex > 0 && currentIndex < (int) states.size() && holdsKeys (states[(size_t) currentIndex - 1]);
}

bool SxUndo::canRedo() const
{
    return currentIndex >= 0 && currentIndex < topIndex && topIndex < (int) states.size() && holdsKeys (states[(size_t) currentIndex + 1]);
}

const SxPropertySet& SxUndo::getCurrentState() const
{
    // A static empty set gives the returned reference something to point at when no state is
    // recorded.
    static const SxPropertySet none;
    return currentIndex >= 0 && currentIndex < (int) states.size() ? states[(size_t) currentIndex] : none;
}

//==============================================================================
void SxUndo::record (SxUndoHost& host)
{
    if (! host.hasUndoPicture())
        return;

    SxPropertySet state;

    if (auto* effect = host.getUndoEffectLayer())
    {
        const auto options = undoSaveOptions();
        effect->saveToPropertySet (state, &options);
        state.setValue ("currentEffectName", effect->getDisplayName());
    }

    push (state);

    if (auto* settings = host.getUndoSettings())
    {
        const int recorded = settings->getIntValue ("freshProjectUndoCount", 0);
        settings->setValue ("freshProjectUndoCount", recorded + 1);

        if (recorded > 0)
            settings->setValue ("freshProject", juce::var (juce::String()));
    }
}

bool SxUndo::undo (SxUndoHost& host)
{
    // The picture is tested first, so without one the index does not move.
    if (! host.hasUndoPicture() || ! stepBack())
        return false;

    const auto state = getCurrentState(); // a copy: restoring may record again

    if (! holdsKeys (state))
        return false;

    restore (host, state);
    return true;
}

bool SxUndo::redo (SxUndoHost& host)
{
    if (! host.hasUndoPicture() || ! stepForward())
        return false;

    const auto state = getCurrentState();

    if (! holdsKeys (state))
        return false;

    restore (host, state);
    return true;
}

void SxUndo::restore (SxUndoHost& host, const SxPropertySet& state)
{
    const auto name = state.getValue ("currentEffectName", {});
    const auto effects = host.getUndoEffects();
    // Index 0 stays the choice when no name matches, which includes a state without a name.
    int index = 0;

    for (size_t i = 0; i < effects.size(); ++i)
    {
        if (effects[i] != nullptr && effects[i]->getDisplayName().equalsIgnoreCase (name))
        {
            index = (int) i;
            break;
        }
    }

    // Selecting comes before getUndoEffectLayer, because the settings must go into the layer that
    // is current after the switch.
    host.selectUndoEffect (index);

    if (auto* effect = host.getUndoEffectLayer())
    {
        const auto options = undoSaveOptions();
        effect->loadFromPropertySet (state, &options);
    }

    host.renderUndoPreview();
}
