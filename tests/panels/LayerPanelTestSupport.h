#pragma once

// The layers panel in the application, as the layer-stack mode has it: a test application
// component that is the panel's delegate and counts undo states and render requests, a
// stack of test layers, and the panel (256 wide) at the left of the window.

#include "effects/layers/SxLayerManager.h"
#include "effects/layers/SxSubLayer.h"
#include "panels/layers/LayerController.h"
#include "panels/layers/LayerItem.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/lists/SxPopoverComboBox.h"
#include "widgets/popups/SxCallOutBox.h"
#include "widgets/sliders/SxSlider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

//==============================================================================
/** A layer whose row options the test chooses. */
class PanelTestLayer : public Layer
{
public:
    explicit PanelTestLayer (const juce::String& name = {}) { layerName = name; }

    std::unique_ptr<Layer> createInstance() const override
    {
        auto copy = std::make_unique<PanelTestLayer>();
        copy->pinned = pinned;
        copy->acceptsSubs = acceptsSubs;
        copy->compositeRow = compositeRow;
        return copy;
    }

    juce::String getDisplayName() const override { return "Test Layer"; }
    bool isPinnedToBottom() const override { return pinned; }
    bool acceptsBeforeSubLayers() const override { return acceptsSubs; }
    bool acceptsAfterSubLayers() const override { return acceptsSubs; }
    bool usesCompositeModeItem() const override { return compositeRow; }
    bool isAlwaysRendered() const override { return alwaysRendered; }

    void controlChanged (juce::Component* c) override
    {
        forwarded.add (c->getName());
        Layer::controlChanged (c);
    }

    bool pinned = false, acceptsSubs = false, compositeRow = false, alwaysRendered = false;
    juce::StringArray forwarded;
};

/** A sub-layer of either kind that draws nothing. */
class PanelTestSubLayer : public Layer,
                          public SubLayer
{
public:
    explicit PanelTestSubLayer (int subLayerKind = beforeKind, const juce::String& name = {})
        : kind (subLayerKind) { layerName = name; }

    std::unique_ptr<Layer> createInstance() const override { return std::make_unique<PanelTestSubLayer> (kind); }
    int getSubLayerKind() const override { return kind; }
    bool showsKindLabel() const override { return kindLabel; }
    void renderBeforeEffect (const LayerRenderContext&, SxImageRgbaBytes*) override {}
    void renderAfterEffect (const LayerRenderContext&, SxImageRgbaBytes*) override {}
    void subLayerNotification (SxImageRgbaBytes*, SxImageRgbaBytes*) override {}
    void copySubLayerFrom (const Layer&) override {}

    int kind;
    bool kindLabel = true;
};

//==============================================================================
/** The application in layer-stack mode: the panel's delegate; counts what it is asked. */
class LayerPanelApp : public GenericAppComponent,
                      public LayerControllerDelegate
{
public:
    void saveUndoState() override { ++undoStates; }
    void renderLayers (bool, const SxBounds*) override { ++renders; }
    void suppressOverlayOnce() override { ++overlaysSuppressed; }
    bool hasDefaultLayerSettings() override { return defaultsSaved; }
    void saveStartupLayerSettings() override { ++defaultSaves; }
    void rebuildDocumentFromDefaults() override { ++resetsToDefaults; }

    void showLayerSettings (Layer* layer) override
    {
        settingsShown.push_back (layer);
    }

    void fillAddLayerMenu (SxPopoverComboBox* menu) override { menu->addItem ("Test Layer", 14, juce::Colours::white); }
    void addLayerMenuItemChosen (SxPopoverComboBox*, int index) override { chosenMenuItems.push_back (index); }
    void showSaveLayersPresetDialog() override { ++presetDialogs; }

    int undoStates = 0, renders = 0, overlaysSuppressed = 0, presetDialogs = 0, defaultSaves = 0, resetsToDefaults = 0;
    bool defaultsSaved = false;
    std::vector<Layer*> settingsShown;
    std::vector<int> chosenMenuItems;
};

//==============================================================================
class LayerPanelWindow : public KitTestWindow
{
public:
    /** A window with a photo open (unless withPhoto is false) and an empty stack. */
    explicit LayerPanelWindow (bool withPhoto = true, int panelHeight = 460)
        : KitTestWindow (900, 640, new LayerPanelApp())
    {
        if (withPhoto)
            loadPhoto (60, 40);

        std::unique_ptr<Layer> base = std::make_unique<PanelTestLayer> ("base");
        manager.addLayer (base);
        manager.callback = &testApp();

        panel = std::make_unique<LayerController>();
        panel->delegate = &testApp();
        panel->layerManager = &manager;
        panel->setComponentID ("layerContainer");
        app->addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 256, panelHeight);
        panel->update();
        pumpMessages();
    }

    ~LayerPanelWindow() override
    {
        panel.reset(); // the rows point at the stack's layers
    }

    LayerPanelApp& testApp() { return *static_cast<LayerPanelApp*> (app); }

    /** Appends a layer on top of the stack (without the panel) and returns it. */
    template <typename LayerType = PanelTestLayer>
    LayerType* stackLayer (std::unique_ptr<LayerType> layer)
    {
        auto* raw = layer.get();
        std::unique_ptr<Layer> owned (std::move (layer));
        manager.addLayer (owned);
        return raw;
    }

    PanelTestLayer* stackLayer (const juce::String& name) { return stackLayer (std::make_unique<PanelTestLayer> (name)); }

    /** Rebuilds the rows and waits until nothing moves or fades. */
    void refresh()
    {
        panel->update();
        settle();
    }

    void settle()
    {
        pumpUntil ([this]
                   {
                       if (panel->animator.isAnimating())
                           return false;

                       for (auto* row : panel->rows)
                           if (row->animator.isAnimating() || row->getAlpha() < 1.0f)
                               return false;

                       return true; },
                   10000);
    }

    /** The names of the stack's layers above the base, bottom first. */
    juce::StringArray stackNames() const
    {
        juce::StringArray names;

        for (int i = 1; i < manager.getNumLayers(); ++i)
            names.add (manager.getLayer (i)->getLayerName());

        return names;
    }

    /** The names of the rows' layers, bottom first. */
    juce::StringArray rowNames() const
    {
        juce::StringArray names;

        for (auto* row : panel->rows)
            names.add (row->layer->getLayerName());

        return names;
    }

    /** Window position of a point of a row (or any component) given in its own pixels. */
    juce::Point<float> at (juce::Component& c, int x, int y) { return positionOf (c, { x, y }); }

    /** A click with the given modifier keys held, as the window system reports them. */
    void clickWith (juce::Point<float> pos, juce::ModifierKeys mods)
    {
        waitPastDoubleClick();
        juce::ModifierKeys::currentModifiers = mods;
        sendMouse (pos, mods.withFlags (juce::ModifierKeys::leftButtonModifier));
        sendMouse (pos, mods);
        juce::ModifierKeys::currentModifiers = {};
    }

    /** Press, wait until the panel armed the drag (the 400 ms hold) when asked, drag through
        the steps and release at the last one.
    */
    void dragRow (juce::Point<float> from, std::initializer_list<juce::Point<float>> steps, bool holdFirst)
    {
        waitPastDoubleClick();
        press (from);

        if (holdFirst)
        {
            ASSERT_TRUE (pumpUntil ([this]
                                    { return panel->dragArmed; },
                                    15000));
            ASSERT_TRUE (juce::Desktop::getInstance().getMainMouseSource().getCurrentModifiers().isLeftButtonDown());
        }

        auto last = from;

        for (const auto& p : steps)
            dragTo (last = p);

        release (last);
    }

    /** The open pop-over's item buttons in order (none when no pop-over is open). */
    static std::vector<juce::Button*> openPopoverItems()
    {
        std::vector<juce::Button*> items;
        auto* box = dynamic_cast<SxCallOutBox*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));

        if (box == nullptr)
            return items;

        const std::function<void (juce::Component&)> collect = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                // The list's item buttons are named by their index.
                if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getName().containsOnly ("0123456789") && b->getName().isNotEmpty())
                    items.push_back (b);

                collect (*child);
            }
        };

        collect (*box);
        std::sort (items.begin(), items.end(), [] (auto* x, auto* y)
                   { return x->getName().getIntValue() < y->getName().getIntValue(); });
        return items;
    }

    /** Opens the duplicate button's menu with a real click; its item buttons in order. */
    std::vector<juce::Button*> openDuplicateMenu()
    {
        click (at (*panel->duplicateLayerButton, 17, 22));
        return openPopoverItems();
    }

    /** Clicks an item of the open pop-over and waits until the pop-over has closed (what the
        item opens, an alert say, may still be showing). */
    void pickPopoverItem (juce::Button& item)
    {
        clickWithPointer (at (item, 20, 10));
        pumpUntil ([]
                   { return dynamic_cast<SxCallOutBox*> (juce::Component::getCurrentlyModalComponent()) == nullptr; });
    }

    /** Closes whatever pop-over is open, as a click outside it would. */
    static void dismissPopover()
    {
        if (auto* box = dynamic_cast<SxCallOutBox*> (juce::ModalComponentManager::getInstance()->getModalComponent (0)))
            box->inputCompletedWhenModal();

        pumpUntil ([]
                   { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
    }

    LayerManager manager;
    std::unique_ptr<LayerController> panel;
};

/** Colour of a component's snapshot at a point (ARGB, not premultiplied). */
inline juce::Colour pixelAt (juce::Component& c, int x, int y)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f).getPixelAt (x, y);
}

/** Whether two colours differ by at most tolerance in every channel. */
inline bool near (juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
