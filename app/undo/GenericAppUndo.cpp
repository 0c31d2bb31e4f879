// The application component's undo operations: its state lives in undoStore and the
// component is the store's host through a small adapter.

#include "app/GenericAppComponent.h"
#include "effects/layers/SxLayerManager.h"

namespace
{
// Holds only a reference to the component, so each operation below builds one on the stack and
// lets it go on return; the store must not keep it.
class AppUndoHost : public SxUndoHost
{
public:
    explicit AppUndoHost (GenericAppComponent& owner)
        : app (owner) {}

    bool hasUndoPicture() override { return app.previewImage != nullptr; }

    Layer* getUndoEffectLayer() override
    {
        // A null layer manager reads as no effect layer, in which case record pushes an empty
        // state.
        auto* layers = app.getLayerManager();
        return layers != nullptr ? layers->getEffectLayer() : nullptr;
    }

    juce::PropertiesFile* getUndoSettings() override { return app.getUserSettings(); }
    std::vector<Layer*> getUndoEffects() override { return app.getGroupEffects(); }
    void selectUndoEffect (int index) override { app.selectEffect (index, false); }
    void renderUndoPreview() override { app.renderLayers (true, nullptr); }

private:
    GenericAppComponent& app;
};
} // namespace

void GenericAppComponent::saveUndoState()
{
    AppUndoHost host (*this);
    undoStore.record (host);
    // Recording moves the store's indices, so the buttons and the menu are refreshed after it, not
    // before.
    refreshUndoControls();
}

void GenericAppComponent::undo()
{
    AppUndoHost host (*this);
    undoStore.undo (host);
    refreshUndoControls();
}

void GenericAppComponent::redo()
{
    AppUndoHost host (*this);
    undoStore.redo (host);
    refreshUndoControls();
}

bool GenericAppComponent::canUndo() const
{
    // While controlsEnabled is false the answer is false even when the store could step, so
    // refreshUndoControls disables the button.
    return controlsEnabled && undoStore.canUndo();
}

bool GenericAppComponent::canRedo() const
{
    return controlsEnabled && undoStore.canRedo();
}

void GenericAppComponent::refreshUndoControls()
{
    const bool undoable = canUndo(), redoable = canRedo();

    if (auto* button = findScreenChild ("undoButton"))
        button->setEnabled (undoable);

    if (auto* button = findScreenChild ("redoButton"))
        button->setEnabled (redoable);

    // The last shown answers are remembered so that menuItemsChanged runs only when one of them
    // flips, not on each recording.
    if (undoable != undoShownEnabled || redoable != redoShownEnabled)
    {
        undoShownEnabled = undoable;
        redoShownEnabled = redoable;
        menuItemsChanged();
    }
}
