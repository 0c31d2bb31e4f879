#pragma once

#include "core/properties/SxPropertySet.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

class Layer;

//==============================================================================
/** What recording and restoring an undo state need of the application: the picture, the
    effect layer, the settings, the effects the user switches between, switching to one
    and a render. The application component provides it.
*/
class SxUndoHost
{
public:
    virtual ~SxUndoHost() = default;

    /** Whether a preview picture is loaded (without one nothing is recorded or restored). */
    virtual bool hasUndoPicture() = 0;

    /** The layer whose settings a state holds (the effect above the base image), or null. */
    virtual Layer* getUndoEffectLayer() = 0;

    /** The user settings that count the recordings ("freshProjectUndoCount", "freshProject"); may be null. */
    virtual juce::PropertiesFile* getUndoSettings() = 0;

    /** The effects a restored state may name, in order (the current effect group's). */
    virtual std::vector<Layer*> getUndoEffects() = 0;

    /** Makes effect index of that list the effect layer without rebuilding the document. */
    virtual void selectUndoEffect (int index) = 0;

    /** Asks for a preview render of the whole picture. */
    virtual void renderUndoPreview() = 0;
};

//==============================================================================
/** The undo store: the last five states of the picture's settings, oldest first, with the
    position of the state now shown (currentIndex) and of the newest one redo may reach
    (topIndex). A state is the effect layer's settings plus "currentEffectName". A new
    recording after undo steps drops the states above it. Message thread only.
*/
class SxUndo
{
public:
    static constexpr int capacity = 5;

    /** Five empty states, no state recorded. */
    SxUndo();
    virtual ~SxUndo();

    /** Back to five empty states and indices -1. */
    void reset();

    /** Stores the state after the current one; when the store is full the oldest state is
        dropped. The new state is the newest redo may reach.
    */
    void push (SxPropertySet state);

    /** Moves one state back; false (the index kept at 0) when there is none. */
    bool stepBack();

    /** Moves one state forward; false (the index kept at topIndex) when there is none. */
    bool stepForward();

    /** Whether undo would restore a state: one before the current holds keys. */
    bool canUndo() const;

    /** Whether redo would restore a state: one after the current, up to topIndex, holds keys. */
    bool canRedo() const;

    /** The state at currentIndex (an empty set while none is recorded). */
    const SxPropertySet& getCurrentState() const;

    //==============================================================================
    /** Records the host's current effect settings (plus "currentEffectName") as a new state
        and counts the recording in the settings: the first after a fresh photo keeps
        "freshProject", later ones empty it. Nothing without a picture; an empty state when
        there is no effect layer.
    */
    void record (SxUndoHost& host);

    /** Steps back and restores that state; nothing without a picture, at the oldest state
        or onto an empty state. Returns whether a state was restored.
    */
    bool undo (SxUndoHost& host);

    /** Steps forward and restores that state; nothing without a picture, at the newest
        state or onto an empty state. Returns whether a state was restored.
    */
    bool redo (SxUndoHost& host);

    /** Selects the effect the state names (the first of the host's effects when none
        matches, case ignored), loads the state into the effect layer and renders.
    */
    static void restore (SxUndoHost& host, const SxPropertySet& state);

    std::vector<SxPropertySet> states;
    int currentIndex = -1;
    int topIndex = -1;
};
