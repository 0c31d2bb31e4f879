// The rows of the layers panel at their real size: geometry with and without sub-layers,
// the disclosure triangle, the visibility pictures, the blend-mode row, the source wizard
// a row owns, and the catalogue pictures every row and the panel name.

#include "panels/layers/CompositeModeLayerItem.h"
#include "panels/layers/LayerPanelLook.h"
#include "tests/panels/LayerPanelTestSupport.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/popups/SxComboBox.h"

namespace
{
/** A layer that takes sub-layers, with the given kinds attached in order. */
PanelTestLayer* layerWithSubLayers (LayerPanelWindow& w, const juce::String& name, std::initializer_list<int> kinds)
{
    auto layer = std::make_unique<PanelTestLayer> (name);
    layer->acceptsSubs = true;
    int i = 0;

    for (int kind : kinds)
    {
        std::unique_ptr<Layer> sub = std::make_unique<PanelTestSubLayer> (kind, "fx" + juce::String (i++));
        EXPECT_TRUE (layer->addSubLayer (sub));
    }

    return w.stackLayer (std::move (layer));
}
} // namespace

TEST (LayerRows, EveryPictureThePanelNamesIsInTheCatalogue)
{
    for (const auto& picture : layerPanelImages)
    {
        SCOPED_TRACE (picture.name);
        const auto image = getKitImage (picture.name);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), picture.width);
        EXPECT_EQ (image.getHeight(), picture.height);
    }
}

TEST (LayerRows, HeightsAndSubRowSlots)
{
    LayerPanelWindow w;
    auto* plain = w.stackLayer ("plain");
    auto* parent = layerWithSubLayers (w, "parent", { Layer::beforeKind, Layer::beforeKind, Layer::afterKind });
    w.refresh();

    ASSERT_EQ (w.panel->rows.size(), 2u);
    auto* plainRow = w.panel->findRowForLayer (plain);
    auto* parentRow = w.panel->findRowForLayer (parent);

    // No sub-layers: no triangle, no sub-row container, 41 high.
    EXPECT_EQ (plainRow->getFullHeight(), 41);
    EXPECT_EQ (plainRow->getHeight(), 41);
    EXPECT_FALSE (plainRow->disclosureButton->isVisible());
    EXPECT_FALSE (plainRow->subRowContainer->isVisible());

    // Three sub-layers shown: 41 + 3 x 26 = 119; the last sub-layer at the top (y 1), the
    // first 52 lower (y 53); the top row at y 0 and the next one row and a pixel lower.
    EXPECT_EQ (parentRow->getFullHeight(), 119);
    EXPECT_EQ (parentRow->getHeight(), 119);
    EXPECT_EQ (parentRow->getY(), 0);
    EXPECT_EQ (plainRow->getY(), 120);
    ASSERT_EQ (parentRow->subRows.size(), 3u);
    EXPECT_EQ (parentRow->subRows[2]->getY(), 1);
    EXPECT_EQ (parentRow->subRows[1]->getY(), 27);
    EXPECT_EQ (parentRow->subRows[0]->getY(), 53);
    EXPECT_EQ (parentRow->subRowContainer->getBounds(), juce::Rectangle<int> (0, 40, parentRow->getWidth(), 78));

    // Collapsing through the triangle: 41 high, the row below moves up, one undo state.
    w.click (w.at (*parentRow->disclosureButton, 7, 9));
    w.settle();
    EXPECT_FALSE (parent->subLayersShown);
    EXPECT_EQ (parentRow->getFullHeight(), 41);
    EXPECT_EQ (plainRow->getY(), 42);
    EXPECT_FALSE (parentRow->subRowContainer->isVisible());
    EXPECT_EQ (w.testApp().undoStates, 1);
}

TEST (LayerRows, DisclosureTrianglePointsAndReads)
{
    LayerPanelWindow w;
    auto* parent = layerWithSubLayers (w, "parent", { Layer::beforeKind });
    w.refresh();
    auto* row = w.panel->findRowForLayer (parent);
    auto& triangle = *row->disclosureButton;
    const juce::Colour cyan (81, 196, 212);

    struct Case
    {
        bool shown;
        const char* tooltip;
        bool leftCornerFilled, lowerRightFilled; // pixels (5, 6) and (9, 7) of the 14 x 18 button
    };

    // Right-pointing corners (5, 5), (5, 13), (10, 9) cover pixel (5, 6) but not (9, 7);
    // down-pointing corners (3, 7), (11, 7), (7, 12) cover (9, 7) but not (5, 6).
    for (const auto& c : { Case { true, "Collapse layer effects", false, true }, Case { false, "Expand layer effects", true, false } })
    {
        parent->subLayersShown = c.shown;
        row->updateDisclosure();
        const auto shot = triangle.createComponentSnapshot (triangle.getLocalBounds(), true, 1.0f);
        EXPECT_EQ (triangle.getTooltip(), c.tooltip);
        EXPECT_EQ (shot.getPixelAt (5, 6).getAlpha() == 255 && near (shot.getPixelAt (5, 6), cyan, 2), c.leftCornerFilled);
        EXPECT_EQ (shot.getPixelAt (9, 7).getAlpha() == 255 && near (shot.getPixelAt (9, 7), cyan, 2), c.lowerRightFilled);
        EXPECT_EQ (shot.getPixelAt (5, 6).getAlpha() == 0, ! c.leftCornerFilled);
    }
}

TEST (LayerRows, VisibilityPicturesOfRowsAndSubRows)
{
    LayerPanelWindow w;
    auto* parent = layerWithSubLayers (w, "parent", { Layer::beforeKind });
    w.refresh();
    auto* row = w.panel->findRowForLayer (parent);
    auto* subRow = row->subRows.front();
    auto* sub = subRow->layer;

    struct Case
    {
        bool parentVisible, subVisible;
        const char *normal, *down;
    };

    for (const auto& c : { Case { true, true, "layer_show", "layer_hide" }, Case { true, false, "layer_hide", "layer_show" }, Case { false, true, "layer_dim", "layer_hide" }, Case { false, false, "layer_hide", "layer_dim" } })
    {
        parent->setVisible (c.parentVisible);
        sub->setVisible (c.subVisible);
        row->update();
        auto* button = static_cast<SxImageButton*> (subRow->visibilityButton);
        EXPECT_TRUE (button->getNormalImage() == getKitImage (c.normal)) << c.normal;
        EXPECT_TRUE (button->getDownImage() == getKitImage (c.down)) << c.down;
    }

    // The layer's own toggle: hiding the top layer renders the whole picture without the
    // activity overlay (nothing above needs rendering) and records exactly one undo state.
    parent->setVisible (true);
    row->update();
    w.click (w.at (*row->visibilityButton, 10, 10));
    EXPECT_FALSE (parent->isVisible());
    EXPECT_EQ (w.testApp().renders, 1);
    EXPECT_EQ (w.testApp().overlaysSuppressed, 1);
    EXPECT_EQ (w.testApp().undoStates, 1);
    EXPECT_TRUE (row->visibilityButton->getNormalImage() == getKitImage ("layer_hide"));

    // A second update with nothing changed keeps every picture.
    const auto before = row->visibilityButton->getNormalImage();
    row->update();
    EXPECT_TRUE (row->visibilityButton->getNormalImage() == before);
}

TEST (LayerRows, SubRowKindLabelsAndOptionalControls)
{
    LayerPanelWindow w;
    auto* parent = layerWithSubLayers (w, "parent", { Layer::beforeKind, Layer::afterKind });
    static_cast<PanelTestSubLayer*> (parent->getSubLayers()[1].get())->kindLabel = false;
    auto pinned = std::make_unique<PanelTestLayer> ("pinned");
    pinned->pinned = true;
    pinned->alwaysRendered = true;
    pinned->showOpacitySlider = true;
    auto* pinnedLayer = w.stackLayer (std::move (pinned));
    w.refresh();

    auto* row = w.panel->findRowForLayer (parent);
    auto* before = static_cast<SubLayerItem*> (row->subRows[0]);
    auto* after = static_cast<SubLayerItem*> (row->subRows[1]);
    EXPECT_EQ (before->kindLabel->getText(), "BEFORE");
    EXPECT_TRUE (before->kindLabel->isVisible());
    EXPECT_EQ (after->kindLabel->getText(), "AFTER");
    EXPECT_FALSE (after->kindLabel->isVisible());
    EXPECT_TRUE (after->kindLabel->getTooltip().startsWith ("Applied after painting"));

    // The pinned, always-rendered layer: a lock badge at half its picture's size, no
    // visibility toggle, an opacity slider that writes the opacity and hands itself on.
    auto* pinnedRow = w.panel->findRowForLayer (pinnedLayer);
    EXPECT_TRUE (pinnedRow->pinned);
    EXPECT_FALSE (pinnedRow->visibilityButton->isVisible());
    bool lockFound = false;

    for (auto* child : pinnedRow->getChildren())
        if (auto* image = dynamic_cast<SxImageComponent*> (child); image != nullptr && image->imageFileName == "layer_lock")
            lockFound = image->getBounds() == juce::Rectangle<int> (190, 10, 20, 20);

    EXPECT_TRUE (lockFound);
    ASSERT_NE (pinnedRow->opacitySlider, nullptr);
    EXPECT_EQ (pinnedRow->opacitySlider->getBounds(), juce::Rectangle<int> (192, 15, 33, 14));
    pinnedRow->opacitySlider->setValue (0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (pinnedRow->layer->layerOpacity, 0.25f);
    EXPECT_TRUE (static_cast<PanelTestLayer*> (pinnedRow->layer)->forwarded.contains ("layerOpacitySlider"));
    EXPECT_EQ (w.testApp().undoStates, 0);
}

TEST (LayerRows, AddAndMoveSubRowsKeepTheirKind)
{
    LayerPanelWindow w;
    auto* parent = layerWithSubLayers (w, "parent", { Layer::beforeKind, Layer::afterKind });
    w.refresh();
    auto* row = w.panel->findRowForLayer (parent);

    struct Case
    {
        int kind, index;
        const char* expectedOrder; // sub-layer names in list order after the addition
    };

    // An index past the last sub-row inserts at the last index (and the kind ordering keeps a
    // BEFORE sub-layer below the first AFTER one); -1 and anything below it append.
    int n = 2;

    for (const auto& c : { Case { Layer::beforeKind, 9, "fx0 fx2 fx1" }, Case { Layer::afterKind, -1, "fx0 fx2 fx1 fx3" }, Case { Layer::afterKind, -7, "fx0 fx2 fx1 fx3 fx4" } })
    {
        std::unique_ptr<Layer> sub = std::make_unique<PanelTestSubLayer> (c.kind, "fx" + juce::String (n++));
        ASSERT_NE (row->addSubLayer (sub, c.index), nullptr);
        juce::StringArray names;

        for (auto& s : parent->getSubLayers())
            names.add (s->layerName);

        EXPECT_EQ (names.joinIntoString (" "), c.expectedOrder);

        for (size_t i = 0; i < row->subRows.size(); ++i)
            EXPECT_EQ (row->subRows[i]->layer, parent->getSubLayers()[i].get());
    }

    // Moving the first BEFORE sub-row to an AFTER slot stops at the last BEFORE slot.
    row->moveSubRow (4, row->subRows[0]);
    EXPECT_EQ (parent->getSubLayers()[1]->layerName, "fx0");
    EXPECT_EQ (row->subRows[1]->layer->layerName, "fx0");

    // A layer that takes no sub-layers refuses, and the sub-layer stays with the caller.
    auto* plain = w.stackLayer ("plain");
    w.refresh();
    std::unique_ptr<Layer> refused = std::make_unique<PanelTestSubLayer>();
    EXPECT_EQ (w.panel->findRowForLayer (plain)->addSubLayer (refused, -1), nullptr);
    EXPECT_NE (refused, nullptr);
}

TEST (LayerRows, BlendModeRow)
{
    LayerPanelWindow w;
    auto layer = std::make_unique<PanelTestLayer> ("blend");
    layer->compositeRow = true;
    layer->compositeMode = 10;
    auto* blend = w.stackLayer (std::move (layer));
    w.refresh();

    auto* row = dynamic_cast<CompositeModeLayerItem*> (w.panel->rows.front());
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getHeadHeight(), 61);
    EXPECT_EQ (row->getHeight(), 61);
    EXPECT_EQ (row->background->imageFileName, "layer_layer_large_inactive");

    auto* combo = row->modeComboBox;
    EXPECT_EQ (combo->getBounds(), juce::Rectangle<int> (80, 38, 100, 17));
    EXPECT_EQ (combo->getTooltip(), "Blend mode of this layer.");
    EXPECT_EQ (combo->getNumItems(), 12);
    EXPECT_EQ (combo->getText(), "Vivid Light");
    EXPECT_TRUE (blend->forwarded.isEmpty()); // building reports no change

    combo->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (blend->compositeMode, 0);
    EXPECT_TRUE (blend->forwarded.contains ("paintComboBox"));
}

TEST (LayerRows, ARowOwnsAtMostOneSourceWizard)
{
    LayerPanelWindow w;
    auto layer = std::make_unique<PanelTestLayer> ("source");
    layer->showSourceImageButton = true;
    w.stackLayer (std::move (layer));
    w.refresh();
    auto* row = w.panel->rows.front();
    ASSERT_NE (row->sourceImageButton, nullptr);

    w.click (w.at (*row->sourceImageButton, 10, 10));
    pumpMessages();
    juce::Component::SafePointer<juce::Component> first (row->getSourceWizard());
    ASSERT_NE (first, nullptr);

    // Opening again (what the button's click does) ends and deletes the first wizard.
    row->controlChanged (row->sourceImageButton);
    pumpMessages();
    juce::Component::SafePointer<juce::Component> second (row->getSourceWizard());
    EXPECT_EQ (first, nullptr);
    ASSERT_NE (second, nullptr);

    // Rebuilding the rows deletes the row, and its wizard with it.
    w.refresh();
    EXPECT_EQ (second, nullptr);
    pumpMessages (100);
}
