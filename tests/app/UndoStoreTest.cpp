// The undo store: five states, undo and redo within them, a new recording dropping the
// redo states, the "freshProject" count, and restoring a state into the effect it names.

#include "app/undo/SxUndo.h"
#include "effects/layers/SxLayer.h"
#include "effects/layers/SxLayerManager.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"

#include <gtest/gtest.h>

namespace
{
/** A layer with a display name; its opacity stands for the effect's settings. */
struct NamedLayer : Layer
{
    explicit NamedLayer (juce::String n)
        : name (std::move (n)) {}
    juce::String getDisplayName() const override { return name; }
    juce::String name;
};

/** The application window with a photo and a stack of a base layer and one effect. */
struct UndoApp : ::testing::Test
{
    void SetUp() override
    {
        window.loadPhoto();
        auto& layers = *window.app->getLayerManager();
        std::unique_ptr<Layer> base = std::make_unique<Layer>();
        std::unique_ptr<Layer> fx = std::make_unique<NamedLayer> ("Crease");
        effect = fx.get();
        ASSERT_TRUE (layers.addLayer (base));
        ASSERT_TRUE (layers.addLayer (fx));
        window.app->undoStore.reset();
        settings().setValue ("freshProjectUndoCount", 0);
        settings().setValue ("freshProject", true);
    }

    juce::PropertiesFile& settings() { return *window.app->getUserSettings(); }

    /** Sets the effect's opacity as a user's edit would and records it. */
    void edit (float opacity)
    {
        effect->layerOpacity = opacity;
        window.app->saveUndoState();
    }

    KitTestWindow window;
    Layer* effect = nullptr;
};

/** A host over two named effects, switching between them as the application does. */
struct TwoEffectHost : SxUndoHost
{
    bool hasUndoPicture() override { return true; }
    Layer* getUndoEffectLayer() override { return current; }
    juce::PropertiesFile* getUndoSettings() override { return nullptr; }
    std::vector<Layer*> getUndoEffects() override { return { &fold, &crease }; }
    void selectUndoEffect (int index) override { current = index == 0 ? (Layer*) &fold : (Layer*) &crease; }
    void renderUndoPreview() override { ++renders; }

    NamedLayer fold { "Vantroke" }, crease { "Crease" };
    Layer* current = &fold;
    int renders = 0;
};
} // namespace

TEST (UndoStore, SixPushesKeepTheLastFive)
{
    SxUndo store;
    EXPECT_EQ (store.states.size(), 5u);
    EXPECT_EQ (store.currentIndex, -1);
    EXPECT_EQ (store.topIndex, -1);

    for (int i = 1; i <= 6; ++i)
    {
        SxPropertySet s;
        s.setValue ("n", i);
        store.push (s);
    }

    EXPECT_EQ (store.currentIndex, 4);
    EXPECT_EQ (store.topIndex, 4);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (store.states[(size_t) i].getIntValue ("n"), i + 2) << i;

    store.reset();
    EXPECT_EQ (store.states.size(), 5u);
    EXPECT_EQ (store.currentIndex, -1);
    EXPECT_EQ (store.states[4].getAllProperties().size(), 0);
}

TEST_F (UndoApp, FourUndosReachTheOldestKeptAndAFifthDoesNothing)
{
    for (int i = 1; i <= 6; ++i)
        edit ((float) i / 10.0f);

    // Kept: 0.2 .. 0.6. Each undo loads the state before into the effect and renders.
    for (const float expected : { 0.5f, 0.4f, 0.3f, 0.2f })
    {
        window.app->renderPending = false;
        window.app->undo();
        EXPECT_FLOAT_EQ (effect->layerOpacity, expected);
        EXPECT_TRUE (window.app->renderPending);
    }

    window.app->renderPending = false;
    window.app->undo();
    EXPECT_FLOAT_EQ (effect->layerOpacity, 0.2f);
    EXPECT_EQ (window.app->undoStore.currentIndex, 0);
    EXPECT_FALSE (window.app->renderPending);

    for (const float expected : { 0.3f, 0.4f, 0.5f, 0.6f, 0.6f })
    {
        window.app->redo();
        EXPECT_FLOAT_EQ (effect->layerOpacity, expected);
    }

    EXPECT_EQ (window.app->undoStore.currentIndex, 4);
}

TEST_F (UndoApp, ARecordingAfterTwoUndosDropsTheRedo)
{
    for (const float v : { 0.1f, 0.2f, 0.3f })
        edit (v);

    window.app->undo();
    window.app->undo();
    EXPECT_FLOAT_EQ (effect->layerOpacity, 0.1f);

    edit (0.7f);
    EXPECT_EQ (window.app->undoStore.currentIndex, 1);
    EXPECT_EQ (window.app->undoStore.topIndex, 1);

    window.app->redo(); // nothing above the new state
    EXPECT_FLOAT_EQ (effect->layerOpacity, 0.7f);
    EXPECT_EQ (window.app->undoStore.currentIndex, 1);

    window.app->undo();
    EXPECT_FLOAT_EQ (effect->layerOpacity, 0.1f);
}

TEST_F (UndoApp, TheFirstRecordingKeepsFreshProjectTheSecondEmptiesIt)
{
    edit (0.5f);
    EXPECT_EQ (settings().getIntValue ("freshProjectUndoCount"), 1);
    EXPECT_TRUE (settings().getBoolValue ("freshProject"));

    edit (0.6f);
    EXPECT_EQ (settings().getIntValue ("freshProjectUndoCount"), 2);
    EXPECT_TRUE (settings().containsKey ("freshProject"));
    EXPECT_EQ (settings().getValue ("freshProject", "x"), "");
    EXPECT_FALSE (settings().getBoolValue ("freshProject"));
}

TEST_F (UndoApp, AStateHoldsTheEffectsSettingsAndName)
{
    edit (0.25f);
    const auto& state = window.app->undoStore.states[0];
    EXPECT_EQ (state.getValue ("currentEffectName"), "Crease");
    EXPECT_TRUE (state.containsKey ("layerOpacity"));
}

TEST_F (UndoApp, WithoutAPhotoNothingIsRecordedOrRestored)
{
    edit (0.1f);
    edit (0.2f);
    window.app->previewImage = nullptr;

    edit (0.3f);
    EXPECT_EQ (window.app->undoStore.currentIndex, 1);
    window.app->undo();
    EXPECT_EQ (window.app->undoStore.currentIndex, 1);
    EXPECT_FLOAT_EQ (effect->layerOpacity, 0.3f);
    window.app->previewImage = window.photo.get();
}

TEST_F (UndoApp, AnEmptyStateRestoresNothing)
{
    // Without an effect layer a recording pushes an empty state; stepping onto it loads nothing.
    auto& layers = *window.app->getLayerManager();
    auto detached = layers.detachLayer (effect);
    window.app->saveUndoState();
    EXPECT_EQ (window.app->undoStore.states[0].getAllProperties().size(), 0);
    ASSERT_TRUE (layers.addLayer (detached));

    edit (0.4f);
    window.app->renderPending = false;
    window.app->undo();
    EXPECT_EQ (window.app->undoStore.currentIndex, 0);
    EXPECT_FLOAT_EQ (effect->layerOpacity, 0.4f);
    EXPECT_FALSE (window.app->renderPending);
}

TEST (UndoStore, RestoringSelectsTheNamedEffectIgnoringCase)
{
    struct Case
    {
        const char* name;
        int effect;
    };

    for (const auto c : { Case { "Crease", 1 }, Case { "cREASE", 1 }, Case { "Vantroke", 0 }, Case { "Crumple", 0 }, Case { "", 0 } })
    {
        TwoEffectHost host;
        host.current = &host.crease;
        SxPropertySet state;
        state.setValue ("currentEffectName", c.name);
        state.setValue ("layerOpacity", 0.3f);
        SxUndo::restore (host, state);
        EXPECT_EQ (host.current, c.effect == 0 ? (Layer*) &host.fold : (Layer*) &host.crease) << c.name;
        EXPECT_FLOAT_EQ (host.current->layerOpacity, 0.3f) << c.name;
        EXPECT_EQ (host.renders, 1);
    }
}

TEST (UndoControls, UndoAndRedoAreEnabledOnlyWithAStepToTakeOnTheTopBarAndInTheEditMenu)
{
    KitTestWindow window (1024, 768, nullptr, true);
    auto& app = *window.app;
    window.loadPhoto();
    auto& layers = *app.getLayerManager();
    std::unique_ptr<Layer> base = std::make_unique<Layer>();
    std::unique_ptr<Layer> fx = std::make_unique<NamedLayer> ("Crease");
    auto* effect = fx.get();
    ASSERT_TRUE (layers.addLayer (base));
    ASSERT_TRUE (layers.addLayer (fx));

    auto* undoButton = app.findScreenChild ("undoButton");
    auto* redoButton = app.findScreenChild ("redoButton");
    ASSERT_NE (undoButton, nullptr);
    ASSERT_NE (redoButton, nullptr);

    // What the user sees: the two buttons, and the Edit menu's first two items.
    const auto expectOffered = [&] (bool undo, bool redo, const char* when)
    {
        ASSERT_TRUE (pumpUntil ([&]
                                { return ! app.isRenderRunning(); }))
            << when;
        EXPECT_EQ (undoButton->isEnabled(), undo) << when;
        EXPECT_EQ (redoButton->isEnabled(), redo) << when;
        const auto menu = app.getMenuForIndex (1, "Edit");
        juce::PopupMenu::MenuItemIterator it (menu);
        ASSERT_TRUE (it.next());
        EXPECT_EQ (it.getItem().text, "Undo");
        EXPECT_EQ (it.getItem().isEnabled, undo) << when;
        ASSERT_TRUE (it.next());
        EXPECT_EQ (it.getItem().text, "Redo");
        EXPECT_EQ (it.getItem().isEnabled, redo) << when;
    };

    // A new photo's first state: nothing to take back or to apply again.
    app.undoStore.reset();
    app.saveUndoState();
    app.enableControls();
    expectOffered (false, false, "first state");

    // Two edits: undo only.
    for (const float opacity : { 0.5f, 0.25f })
    {
        effect->layerOpacity = opacity;
        app.saveUndoState();
    }

    expectOffered (true, false, "after two edits");

    // The undo button clicked with the pointer: both ways are open.
    const auto undoAt = window.positionOf (*undoButton, undoButton->getLocalBounds().getCentre());
    window.clickWithPointer (undoAt);
    expectOffered (true, true, "after one undo");
    EXPECT_FLOAT_EQ (effect->layerOpacity, 0.5f);

    // Ctrl+Z through the window: back at the first state, redo only.
    pressKeyInto (window, app, juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0));
    expectOffered (false, true, "after two undos");
    EXPECT_EQ (app.undoStore.currentIndex, 0);

    // A click on the disabled undo button does nothing.
    window.clickWithPointer (undoAt);
    expectOffered (false, true, "after a click on the disabled undo button");
    EXPECT_EQ (app.undoStore.currentIndex, 0);

    // Ctrl+Shift+Z twice (each once the render of the step before has ended): at the
    // newest state again, undo only.
    const juce::KeyPress ctrlShiftZ ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    pressKeyInto (window, app, ctrlShiftZ);
    expectOffered (true, true, "after one redo");
    pressKeyInto (window, app, ctrlShiftZ);
    expectOffered (true, false, "after two redos");
    EXPECT_FLOAT_EQ (effect->layerOpacity, 0.25f);

    // A dialog that holds the controls takes both away, and gives back what the history has.
    juce::Component dialog;
    app.addAndMakeVisible (dialog);
    app.beginModalActivity (&dialog, 1);
    expectOffered (false, false, "while a dialog holds the controls");
    app.endModalActivity (&dialog);
    expectOffered (true, false, "after the dialog");

    app.setDocumentImage (nullptr);
    app.previewImage = nullptr;
}
