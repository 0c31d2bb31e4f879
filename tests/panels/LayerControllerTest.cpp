// The "LAYERS" panel at its real size (256 wide) in the application: rows from the stack,
// selection by clicks and Ctrl-clicks with the selection drawn, name editing, the title-bar
// buttons with the layer limit, removal and duplication, and a panel without a delegate
// or a photo.

#include "effects/layers/SxLayerRegistry.h"
#include "panels/layers/LayerPanelLook.h"
#include "tests/panels/LayerPanelTestSupport.h"
#include "tests/widgets/AlertTestSupport.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/painted/SxLabel.h"
#include "tests/TestPaths.h"

namespace
{
/** The colour the row background picture has at a row point: the picture is stretched
    over the row's head, so row pixel (x, y) shows picture pixel (x * pw / w, y * ph / h).
*/
juce::Colour expectedRowColour (const char* picture, const LayerItem& row, int x, int y)
{
    const auto image = getKitImage (picture);
    return image.getPixelAt ((x * image.getWidth()) / row.getWidth(), (y * image.getHeight()) / row.getHeadHeight());
}

juce::Image writeShot (juce::Component& c, const char* fileName)
{
    const auto shot = c.createComponentSnapshot (c.getLocalBounds());
    juce::File target (juce::File (VANTROKE_BINARY_DIR).getChildFile (fileName));
    target.deleteFile();
    juce::FileOutputStream out (target);
    EXPECT_TRUE (out.openedOk());
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));
    return shot;
}
} // namespace

TEST (LayerController, EmptyStackAndRowsFromTheStack)
{
    LayerPanelWindow w;
    EXPECT_TRUE (w.panel->rows.empty());
    EXPECT_EQ (w.panel->layerContainer->getHeight(), w.panel->scroller->getHeight());
    EXPECT_EQ (w.panel->scroller->getViewPosition(), juce::Point<int>());
    EXPECT_EQ (w.panel->maxLayerCount, 10);

    for (const auto* name : { "a", "b", "c" })
        w.stackLayer (name);

    w.refresh();
    EXPECT_EQ (w.rowNames().joinIntoString (" "), "a b c");
    EXPECT_EQ (w.panel->rows[2]->getY(), 0); // the top layer at the top
    EXPECT_EQ (w.panel->rows[1]->getY(), 42);
    EXPECT_EQ (w.panel->rows[0]->getY(), 84);
    EXPECT_EQ (w.panel->rows[0]->getName(), "Layer0");
    EXPECT_EQ (w.panel->rows[0]->getWidth(), w.panel->layerContainer->getWidth());
}

TEST (LayerController, ClicksAndCtrlClicksSelectAndTheSelectionIsDrawn)
{
    LayerPanelWindow w;
    auto* a = w.stackLayer ("a");
    w.stackLayer ("b");
    auto* c = w.stackLayer ("c");
    w.refresh();
    auto& app = w.testApp();
    auto* rowA = w.panel->findRowForLayer (a);
    auto* rowC = w.panel->findRowForLayer (c);

    w.clickWith (w.at (*rowA, 35, 20), {});
    EXPECT_TRUE (a->isSelected());
    ASSERT_FALSE (app.settingsShown.empty());
    EXPECT_EQ (app.settingsShown.back(), a);

    // Clicking the single selected row again changes nothing and notifies nobody.
    const auto shownBefore = app.settingsShown.size();
    w.clickWith (w.at (*rowA, 35, 20), {});
    EXPECT_EQ (app.settingsShown.size(), shownBefore);

    // Ctrl adds to the selection (no settings shown for two), and takes out again.
    w.clickWith (w.at (*rowC, 35, 20), juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (a->isSelected());
    EXPECT_TRUE (c->isSelected());
    EXPECT_EQ (app.settingsShown.back(), nullptr);

    // The selected rows show the selected picture: its cyan edge at the left, where an
    // unselected row shows the plain picture.
    for (auto* row : w.panel->rows)
    {
        const bool selected = row->layer->isSelected();
        const auto expected = expectedRowColour (selected ? "layer_layer_selected" : "layer_layer_inactive", *row, 1, 20);
        EXPECT_TRUE (near (pixelAt (*row, 1, 20), expected, 6)) << row->layer->layerName;
        EXPECT_EQ (near (pixelAt (*row, 1, 20), juce::Colour (79, 195, 212), 40), selected) << row->layer->layerName;
    }

    w.clickWith (w.at (*rowA, 35, 20), juce::ModifierKeys::ctrlModifier);
    EXPECT_FALSE (a->isSelected());
    EXPECT_TRUE (c->isSelected());
    EXPECT_EQ (app.settingsShown.back(), c);
    EXPECT_EQ (app.undoStates, 0);

    writeShot (w, "layers-panel-showcase.png");
}

TEST (LayerController, CtrlClickWhileASubLayerIsSelectedSelectsTheRowAlone)
{
    LayerPanelWindow w;
    auto parent = std::make_unique<PanelTestLayer> ("parent");
    parent->acceptsSubs = true;
    std::unique_ptr<Layer> sub = std::make_unique<PanelTestSubLayer> (Layer::afterKind, "fx");
    auto* subLayer = sub.get();
    parent->addSubLayer (sub);
    parent->subLayersShown = false;
    auto* p = w.stackLayer (std::move (parent));
    auto* other = w.stackLayer ("other");
    w.refresh();

    // Selecting the sub-row of a collapsed layer expands the layer first.
    auto* parentRow = w.panel->findRowForLayer (p);
    w.panel->selectRow (parentRow->subRows.front(), false, false);
    w.settle();
    EXPECT_TRUE (p->subLayersShown);
    EXPECT_TRUE (subLayer->isSelected());
    EXPECT_EQ (parentRow->getHeight(), 67);

    w.clickWith (w.at (*w.panel->findRowForLayer (other), 35, 20), juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (other->isSelected());
    EXPECT_FALSE (subLayer->isSelected());
    EXPECT_FALSE (p->isSelected());
}

TEST (LayerController, TypingALayerName)
{
    LayerPanelWindow w;
    auto* a = w.stackLayer ("a");
    w.refresh();
    auto* row = w.panel->findRowForLayer (a);
    auto* label = row->centreItem->label;

    // The name of an unselected layer selects it without editing.
    w.clickWith (w.at (*label, 40, 10), {});
    EXPECT_TRUE (a->isSelected());
    EXPECT_FALSE (label->isBeingEdited());

    // The name of the selected layer starts editing; the new name is only the layer's name.
    w.clickWith (w.at (*label, 40, 10), {});
    ASSERT_TRUE (label->isBeingEdited());
    auto* editor = label->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->selectAll();
    typeInto (w, *editor, "Sky");
    EXPECT_EQ (editor->getText(), "Sky");
    EXPECT_TRUE (label->isBeingEdited());
    pressKeyInto (w, *editor, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([label]
                            { return ! label->isBeingEdited(); }));
    EXPECT_EQ (label->getText(), "Sky");
    EXPECT_EQ (a->layerName, "Sky");
    EXPECT_EQ (w.testApp().undoStates, 0);
    EXPECT_EQ (w.testApp().renders, 0);
}

TEST (LayerController, TenRowsDisableAddingAndDuplicating)
{
    LayerPanelWindow w;

    for (int i = 0; i < 9; ++i)
        w.stackLayer ("layer" + juce::String (i));

    w.refresh();
    EXPECT_TRUE (w.panel->addLayerButton->isEnabled());

    std::unique_ptr<Layer> tenth = std::make_unique<PanelTestLayer> ("tenth");
    auto* row = w.panel->addLayerRow (tenth, -1);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (w.panel->rows.size(), 10u);
    EXPECT_EQ (w.panel->rows.back(), row); // nothing was selected: on top
    EXPECT_TRUE (row->layer->isSelected());
    EXPECT_FALSE (w.panel->addLayerButton->isEnabled());
    EXPECT_EQ (w.testApp().undoStates, 1);
    w.settle();

    auto items = w.openDuplicateMenu();
    ASSERT_EQ (items.size(), 3u); // no default layer settings saved: three entries
    EXPECT_FALSE (items[0]->isEnabled()); // "Duplicate Layer"
    EXPECT_TRUE (items[1]->isEnabled());
    EXPECT_TRUE (items[2]->isEnabled());
    LayerPanelWindow::dismissPopover();

    // Duplicating is refused as well, whatever asks for it.
    w.panel->selectRow (w.panel->rows[3], false, false);
    juce::Component::SafePointer<LayerController> panel (w.panel.get());
    SxPopoverComboBox menu ("duplicateLayerPopoverBox", 150, 150, false);
    w.panel->popoverItemChosen (&menu, 0);
    EXPECT_EQ (w.manager.getNumLayers(), 11);

    // Removing a row enables adding again; the row below the removed one is selected.
    auto* below = w.panel->rows[2]->layer;
    w.click (w.at (*w.panel->removeLayerButton, 17, 22));
    EXPECT_EQ (w.panel->rows.size(), 9u);
    EXPECT_EQ (w.manager.getNumLayers(), 10);
    EXPECT_TRUE (w.panel->addLayerButton->isEnabled());
    EXPECT_TRUE (below->isSelected());
}

TEST (LayerController, RemovingRowsAndDuplicatingAnother)
{
    LayerPanelWindow w;
    auto* a = w.stackLayer ("a");
    auto* b = w.stackLayer ("b");
    w.stackLayer ("c");
    w.refresh();

    // Removing the bottom row selects the new bottom row.
    w.panel->selectLayer (a, false);
    w.click (w.at (*w.panel->removeLayerButton, 17, 22));
    EXPECT_EQ (w.stackNames().joinIntoString (" "), "b c");
    EXPECT_TRUE (b->isSelected());
    EXPECT_EQ (w.testApp().undoStates, 1);

    // "Duplicate Layer" puts "b copy" directly above b, selected.
    auto items = w.openDuplicateMenu();
    ASSERT_EQ (items.size(), 3u);
    ASSERT_TRUE (items[0]->isEnabled());
    w.pickPopoverItem (*items[0]);
    EXPECT_EQ (w.stackNames().joinIntoString (","), "b,b copy,c");
    EXPECT_EQ (w.rowNames().joinIntoString (","), "b,b copy,c");
    EXPECT_TRUE (w.panel->rows[1]->layer->isSelected());
    EXPECT_EQ (w.testApp().undoStates, 2);

    // Removing every row leaves nothing selected.
    w.panel->selectAllLayers();
    w.click (w.at (*w.panel->removeLayerButton, 17, 22));
    EXPECT_TRUE (w.panel->rows.empty());
    EXPECT_EQ (w.manager.getNumLayers(), 1);
    EXPECT_EQ (w.manager.getSelectedLayer(), nullptr);

    // Rows and indexes that are not the panel's are ignored.
    w.panel->removeRowAt (5);
    w.panel->removeRow (nullptr);
    w.panel->removeLayer (a == nullptr ? nullptr : w.manager.getLayer (0));
    EXPECT_EQ (w.manager.getNumLayers(), 1);
}

TEST (LayerController, WithoutADelegateOrAPhotoNothingOpens)
{
    {
        LayerPanelWindow w;
        w.stackLayer ("a");
        w.refresh();
        w.panel->delegate = nullptr;

        w.click (w.at (*w.panel->addLayerButton, 17, 22));
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

        SxPopoverComboBox menu ("duplicateLayerPopoverBox", 150, 150, false);
        w.panel->popoverItemChosen (&menu, 2); // "Save Layer Preset"
        SxPopoverComboBox addMenu ("addLayerButtonComboBox", 125, 500, true);
        w.panel->popoverItemChosen (&addMenu, 0);

        // Clicks still select without a delegate.
        w.clickWith (w.at (*w.panel->rows.front(), 35, 20), {});
        EXPECT_TRUE (w.panel->rows.front()->layer->isSelected());
    }

    {
        LayerPanelWindow w (false);
        auto* a = w.stackLayer ("a");
        w.refresh();
        w.click (w.at (*w.panel->addLayerButton, 17, 22));
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        w.panel->selectLayer (a, false);
        w.click (w.at (*w.panel->removeLayerButton, 17, 22));
        EXPECT_EQ (w.manager.getNumLayers(), 2);
        EXPECT_EQ (w.testApp().undoStates, 0);
    }

    // With a delegate and a photo, the add button opens the delegate's menu and reports the choice.
    LayerPanelWindow w;
    w.click (w.at (*w.panel->addLayerButton, 17, 22));
    auto items = LayerPanelWindow::openPopoverItems();
    ASSERT_EQ (items.size(), 1u);
    w.pickPopoverItem (*items[0]);
    ASSERT_EQ (w.testApp().chosenMenuItems.size(), 1u);
    EXPECT_EQ (w.testApp().chosenMenuItems.front(), 0);
}

TEST (LayerController, EveryKindOfRowAsShown)
{
    LayerPanelWindow w;
    auto pinned = std::make_unique<PanelTestLayer> ("Paper");
    pinned->pinned = true;
    w.stackLayer (std::move (pinned));

    auto parent = std::make_unique<PanelTestLayer> ("Folds");
    parent->acceptsSubs = true;
    parent->showOpacitySlider = true;

    for (auto [kind, name] : { std::pair { (int) Layer::beforeKind, "Blur" }, std::pair { (int) Layer::afterKind, "Tint" } })
    {
        std::unique_ptr<Layer> sub = std::make_unique<PanelTestSubLayer> (kind, name);
        parent->addSubLayer (sub);
    }

    auto* folds = w.stackLayer (std::move (parent));
    auto blend = std::make_unique<PanelTestLayer> ("Light");
    blend->compositeRow = true;
    blend->compositeMode = 5;
    blend->showSourceImageButton = true;
    w.stackLayer (std::move (blend));
    w.refresh();
    w.panel->selectLayer (folds, false);
    w.settle();

    // Top-down: the blend row (61), the layer with two sub-rows (41 + 52), the pinned layer.
    EXPECT_EQ (w.panel->rows[2]->getBounds().getHeight(), 61);
    EXPECT_EQ (w.panel->rows[1]->getY(), 62);
    EXPECT_EQ (w.panel->rows[1]->getHeight(), 93);
    EXPECT_EQ (w.panel->rows[0]->getY(), 156);
    writeShot (w, "layers-panel-rows-showcase.png");
}

TEST (LayerController, SubLayerEffectsFromTheRegistry)
{
    LayerPanelWindow w;
    auto parent = std::make_unique<PanelTestLayer> ("parent");
    parent->acceptsSubs = true;
    auto* p = w.stackLayer (std::move (parent));
    auto* plain = w.stackLayer ("plain");
    w.refresh();
    EXPECT_FALSE (w.panel->addSubLayerButton->isVisible()); // nothing registered

    PanelTestSubLayer prototype (Layer::afterKind);
    registerSubLayerPrototype (&prototype);

    struct Unregister
    {
        Layer* prototype;
        ~Unregister() { unregisterLayerPrototype (prototype); }
    } unregister { &prototype };

    // Enabled only while one layer that takes sub-layers is selected.
    w.panel->selectLayer (plain, false);
    EXPECT_TRUE (w.panel->addSubLayerButton->isVisible());
    EXPECT_FALSE (w.panel->addSubLayerButton->isEnabled());
    w.panel->selectLayer (p, false);
    EXPECT_TRUE (w.panel->addSubLayerButton->isEnabled());

    w.click (w.at (*w.panel->addSubLayerButton, 17, 22));
    ASSERT_NE (w.panel->subLayerCallOut, nullptr);
    ASSERT_NE (w.panel->subLayerMenuContent, nullptr);
    juce::Button* entry = nullptr;

    for (auto* child : w.panel->subLayerMenuContent->getChildren())
        if (child->getName() == "gSubLayerEffectRegistry0")
            entry = dynamic_cast<juce::Button*> (child);

    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->getBounds(), juce::Rectangle<int> (0, 0, 230, 32));
    EXPECT_TRUE (entry->isEnabled());
    w.clickWithPointer (w.at (*entry, 100, 16));
    EXPECT_TRUE (pumpUntil ([]
                            { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    EXPECT_EQ (w.panel->subLayerCallOut, nullptr);
    ASSERT_EQ (p->getSubLayers().size(), 1u);
    auto* fx = p->getSubLayers()[0].get();
    EXPECT_TRUE (fx->isSelected());
    EXPECT_GE (w.testApp().renders, 1);
    EXPECT_EQ (w.testApp().undoStates, 1);

    // "Duplicate Layer" on the selected sub-row: the copy takes its index, selected.
    auto items = w.openDuplicateMenu();
    ASSERT_EQ (items.size(), 3u);
    ASSERT_TRUE (items[0]->isEnabled());
    w.pickPopoverItem (*items[0]);
    ASSERT_EQ (p->getSubLayers().size(), 2u);
    EXPECT_EQ (p->getSubLayers()[1].get(), fx);
    EXPECT_EQ (p->getSubLayers()[0]->getLayerName(), "Layer copy");
    EXPECT_TRUE (p->getSubLayers()[0]->isSelected());
    EXPECT_EQ (w.testApp().undoStates, 2);

    // The remove button takes the selected sub-layer alone and selects the one now in its place.
    w.click (w.at (*w.panel->removeLayerButton, 17, 22));
    ASSERT_EQ (p->getSubLayers().size(), 1u);
    EXPECT_EQ (p->getSubLayers()[0].get(), fx);
    EXPECT_TRUE (fx->isSelected());
    EXPECT_EQ (w.manager.getNumLayers(), 3);
}

TEST (LayerController, MenuOfTheDuplicateButtonWithSavedDefaults)
{
    LayerPanelWindow w;
    w.testApp().defaultsSaved = true;
    w.stackLayer ("a");
    w.refresh();

    // Nothing selected: nothing to copy or save, but defaults can be saved.
    auto items = w.openDuplicateMenu();
    ASSERT_EQ (items.size(), 4u);
    EXPECT_FALSE (items[0]->isEnabled());
    EXPECT_FALSE (items[2]->isEnabled());
    ASSERT_TRUE (items[3]->isEnabled());
    w.pickPopoverItem (*items[3]);
    EXPECT_EQ (w.testApp().defaultSaves, 1);
}

TEST (LayerController, ResetLayersAsksFirstAndResetsOnlyOnOk)
{
    LayerPanelWindow w;
    w.stackLayer ("a");
    w.refresh();

    for (const bool ok : { false, true })
    {
        auto items = w.openDuplicateMenu();
        ASSERT_EQ (items.size(), 3u);
        ASSERT_TRUE (items[1]->isEnabled()); // "Reset Layers"
        w.pickPopoverItem (*items[1]);
        EXPECT_EQ (w.testApp().resetsToDefaults, 0) << "nothing before the answer";
        ASSERT_TRUE (answerAlert ("Reset Layers?", ok));
        EXPECT_EQ (w.testApp().resetsToDefaults, ok ? 1 : 0);
    }

    EXPECT_EQ (w.manager.getNumLayers(), 2) << "the panel leaves the resetting to the application";
}

TEST (LayerController, ShortListScrollsToTheSelectionAndByDragging)
{
    LayerPanelWindow w (true, 200);

    for (int i = 0; i < 6; ++i)
        w.stackLayer ("layer" + juce::String (i));

    w.refresh();

    // Six rows of 41 + 1 in a list 169 high (200 less the 30 of the title bar and 1): the
    // bottom row (y 210 to 251) scrolls into view at 251 - 169 = 82, the top row back to 0.
    EXPECT_EQ (w.panel->scroller->getHeight(), 169);
    EXPECT_EQ (w.panel->layerContainer->getHeight(), 252);
    w.panel->selectLayer (w.manager.getLayer (1), false);
    EXPECT_EQ (w.panel->scroller->getViewPositionY(), 82);
    w.panel->selectLayer (w.manager.getLayer (6), false);
    EXPECT_EQ (w.panel->scroller->getViewPositionY(), 0);

    // A quick drag outside the grab strip scrolls the list and moves no layer.
    const auto names = w.stackNames();
    auto& row = *w.panel->rows[3];
    const auto from = w.at (row, 230, 30);
    w.dragRow (from, { from.translated (0, -12), from.translated (0, -30), from.translated (0, -50) }, false);
    EXPECT_GT (w.panel->scroller->getViewPositionY(), 0);
    EXPECT_EQ (w.stackNames(), names);
}
