// The paper effects' settings panels at their real sizes in the application's effect
// column: their controls and places, the once-per-gesture reports of real drags, the
// background styles, the number forms of the slider rows, and a picture of all four.

#include "effects/effectui/SxEffectPanels.h"
#include "tests/effects/PanelTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "widgets/controls/EditableNumber.h"
#include "widgets/controls/SxLabelSliderPro.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/segments/SxLabelSegmentController.h"
#include "widgets/segments/SxSegmentController.h"
#include "widgets/sliders/SxLabelSliders.h"
#include "tests/TestPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace
{
/** The effect's side: what the panel passed on. */
struct PanelLog : SxUIComponentCallback
{
    // A null component is logged as "null", so a report without a control still shows up as an
    // entry and breaks the comparison with the expected names.
    void uiControlChanged (juce::Component* c) override { changed.add (c != nullptr ? c->getName() : "null"); }
    void uiImageListItemSelected (GenericImageList* list, int index) override { picks.push_back ({ list->getName(), index }); }

    juce::StringArray changed;
    std::vector<std::pair<juce::String, int>> picks;
};

using PanelMaker = std::function<std::unique_ptr<SxUIComponent>()>;

// The map is built on the first call and kept. What it holds are makers, not panels: each call of
// an entry returns a new panel owned by the caller. An unknown kind makes at() throw, which ends
// the test.
const std::map<juce::String, PanelMaker>& panelMakers()
{
    static const std::map<juce::String, PanelMaker> makers {
        { "crease", []
          { return std::make_unique<CreaseMainUI>(); } },
        { "fold", []
          { return std::make_unique<AutoFoldMainUI>(); } },
        { "crumple", []
          { return std::make_unique<CrumpleMainUI>(); } },
        { "background", []
          { return std::make_unique<BackgroundUI>(); } },
    };
    return makers;
}

// Holds one panel at a time, together with what it points at. Members are destroyed in reverse
// order, so the panel goes first, then the model its sliders write to, the log it calls and
// finally the window it sits in. Keep panel declared last.
struct PanelFixture : ::testing::Test
{
    PanelFixture() { window.loadPhoto (400, 300); }

    /** Builds the panel, binds every float slider and pro slider below it to its own
        model value (0 at first), shows it in the effect column and registers the log.
    */
    SxUIComponent& show (const juce::String& kind)
    {
        // The assignment deletes the panel of an earlier show(), so references a test took from
        // that one must not be used after this line.
        panel = panelMakers().at (kind)();
        // Binding comes before update(), so that the first refresh already finds the model values
        // behind the sliders.
        bindAll (*panel);
        panel->callback = &log;
        window.app->getEffectControlComponent()->addAndMakeVisible (panel.get());
        panel->setTopLeftPosition (0, 40);
        panel->update();
        pumpMessages();
        return *panel;
    }

    // Recursion stops at each SxSlider, whose inner parts are not searched. The model is keyed by
    // name alone, so sliders of the same name in different panels share one value, and it survives
    // from one show() to the next within a test.
    void bindAll (juce::Component& root)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* slider = dynamic_cast<SxSlider*> (child))
                slider->setValuePointer (&model[slider->getName()]);
            else
                bindAll (*child);
        }
    }

    // A missing name and a control of another type both end as null in the cast, and the failure
    // message gives the name looked for.
    template <typename Control>
    Control& control (const juce::String& name)
    {
        auto* found = dynamic_cast<Control*> (findNamed (*panel, name));
        EXPECT_NE (found, nullptr) << name;
        return *found;
    }

    KitTestWindow window { 900, 700 };
    PanelLog log;
    // Sliders keep addresses of these values. A std::map leaves its elements in place when others
    // are inserted, so the addresses stay good while bindAll adds more names; a container that
    // moves its elements would break the binding.
    std::map<juce::String, float> model;
    std::unique_ptr<SxUIComponent> panel; // deleted before the window
};

//==============================================================================
struct PlacedControl
{
    const char* name;
    juce::Rectangle<int> bounds; // in "mainTab"
    const char* caption; // pro sliders: their caption; null: not a pro slider
    bool percent;
};

// The expected layout of one panel. The controls must cover every direct child of "mainTab",
// because the test compares their number with the child count.
struct PanelLayout
{
    const char* kind;
    juce::Rectangle<int> size, mainTab;
    std::vector<PlacedControl> controls;
};

// In the background panel two pairs share a place: both sliders have { 5, 51, 184, 40 } and both
// pickers { 200, 56, 24, 24 }. That is intended, since a chosen style shows at most one of each
// pair. The percent flag is read only for rows with a caption.
const PanelLayout panelLayouts[] = {
    { "crease", { 235, 190 }, { 0, 0, 235, 190 }, { { "label2", { 1, 126, 78, 24 }, nullptr, false }, { "paperTextureSlider", { 74, 121, 118, 40 }, nullptr, false }, { "textureImageList", { 202, 121, 30, 30 }, nullptr, false }, { "perspectiveSlider", { 0, 21, 235, 24 }, "Perspective", true }, { "variationSlider", { 0, 54, 235, 24 }, "Variation", true }, { "imageSizeSlider", { 0, 89, 235, 24 }, "Image Size", true }, { "textureScaleSlider", { 0, 161, 235, 24 }, "Texture Scale", true } } },
    { "fold", { 235, 384 }, { 0, 0, 235, 384 }, { { "dividerBar", { 1, 1, 235, 2 }, nullptr, false }, { "label2", { 1, 317, 78, 24 }, nullptr, false }, { "paperTextureSlider", { 74, 312, 118, 40 }, nullptr, false }, { "textureImageList", { 202, 312, 30, 30 }, nullptr, false }, { "columnsSlider", { 0, 26, 235, 24 }, "Columns", false }, { "rowsSlider", { 0, 56, 235, 24 }, "Rows", false }, { "perspectiveSlider", { 0, 87, 235, 24 }, "Perspective", true }, { "variationSlider", { 0, 120, 235, 24 }, "Variation", true }, { "foldNeatnessSlider", { 0, 153, 235, 24 }, "Fold Neatness", true }, { "foldWidthSlider", { 0, 183, 235, 24 }, "Fold Width", true }, { "imageSizeSlider", { 0, 214, 235, 24 }, "Image Size", true }, { "depthSlider", { 0, 247, 235, 24 }, "Depth", true }, { "crinkleSlider", { 0, 282, 235, 24 }, "Crinkle", true }, { "textureScaleSlider", { 0, 353, 235, 24 }, "Texture Scale", true } } },
    { "crumple", { 235, 289 }, { 0, 0, 235, 289 }, { { "label2", { 1, 218, 78, 24 }, nullptr, false }, { "paperTextureSlider", { 74, 213, 118, 40 }, nullptr, false }, { "textureImageList", { 202, 213, 30, 30 }, nullptr, false }, { "crumpleScaleSlider", { 0, 21, 235, 24 }, "Crumple Scale", false }, { "perspectiveSlider", { 0, 49, 235, 24 }, "Perspective", true }, { "variationSlider", { 0, 82, 235, 24 }, "Variation", true }, { "imageSizeSlider", { 0, 115, 235, 24 }, "Image Size", true }, { "depthSlider", { 0, 148, 235, 24 }, "Depth", true }, { "crinkleSlider", { 0, 183, 235, 24 }, "Crinkle", true }, { "textureScaleSlider", { 0, 256, 235, 24 }, "Texture Scale", true } } },
    { "background", { 256, 90 }, { 6, 4, 256, 90 }, { { "imageStyleSegmentController", { 3, 2, 186, 51 }, nullptr, false }, { "backgroundPaperImageList", { 197, 20, 30, 30 }, nullptr, false }, { "backgroundColorStrengthSlider", { 5, 51, 184, 40 }, nullptr, false }, { "imageBackgroundColorSlider", { 5, 51, 184, 40 }, nullptr, false }, { "tileBackgroundColorPicker2", { 200, 56, 24, 24 }, nullptr, false }, { "paperTintColorPicker", { 200, 56, 24, 24 }, nullptr, false } } },
};
} // namespace

TEST_F (PanelFixture, EveryControlSitsInItsPlaceInsideTheMainTab)
{
    for (const auto& layout : panelLayouts)
    {
        SCOPED_TRACE (layout.kind);
        auto& shown = show (layout.kind);
        EXPECT_EQ (shown.getName(), juce::String());
        EXPECT_EQ (shown.getLocalBounds(), layout.size);
        ASSERT_EQ (shown.getNumChildComponents(), 1);
        auto* mainTab = shown.getChildComponent (0);
        EXPECT_EQ (mainTab->getName(), "mainTab");
        EXPECT_EQ (mainTab->getBounds(), layout.mainTab);
        // Together with the lookups by name below, this count catches a control that was added to
        // a panel but not to the table.
        EXPECT_EQ (mainTab->getNumChildComponents(), (int) layout.controls.size());

        for (const auto& placed : layout.controls)
        {
            auto* c = findNamed (*mainTab, placed.name);
            ASSERT_NE (c, nullptr) << placed.name;
            // Bounds are relative to the parent, so the comparison on the next line means
            // something only if the control sits directly in mainTab.
            EXPECT_EQ (c->getParentComponent(), mainTab) << placed.name;
            EXPECT_EQ (c->getBounds(), placed.bounds) << placed.name;

            if (placed.caption != nullptr)
            {
                auto* row = dynamic_cast<SxLabelSliderPro*> (c);
                ASSERT_NE (row, nullptr) << placed.name;
                EXPECT_EQ (row->label->getText(), placed.caption);
                EXPECT_EQ (row->percentMode, placed.percent) << placed.name;
                EXPECT_EQ (row->slider->getMinimum(), 0.0);
                // Rows shown as percent hold a fraction from 0 to 1; the count rows, such as
                // columns and crumple scale, run from 0 to 10.
                EXPECT_EQ (row->slider->getMaximum(), placed.percent ? 1.0 : 10.0) << placed.name;
                EXPECT_EQ (row->slider->getInterval(), 0.0) << placed.name; // moves continuously
                EXPECT_EQ (row->slider->getTooltip(), juce::String());
                // The cast goes sideways, from the panel's SxUIComponent base to its listener
                // base. The two base pointers may differ in address, so the cast is needed to
                // compare the right one.
                EXPECT_EQ (row->ownerListener, dynamic_cast<juce::Slider::Listener*> (panel.get()));
            }
        }

        panel.reset();
    }
}

TEST_F (PanelFixture, TextureRowAndPaperListsAreConfiguredAsThePanelsShowThem)
{
    // These three panels have the same texture row, so one set of checks serves them all; the
    // background panel has its own list and is checked after the loop.
    for (const auto* kind : { "crease", "fold", "crumple" })
    {
        SCOPED_TRACE (kind);
        show (kind);
        auto& label = control<juce::Label> ("label2");
        EXPECT_EQ (label.getText(), "Texture");
        EXPECT_EQ (label.getFont().getHeight(), 12.0f);
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centredRight);
        EXPECT_FALSE (label.isEditableOnSingleClick() || label.isEditableOnDoubleClick());
        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::white);

        auto& strength = control<SxLabelSlider> ("paperTextureSlider");
        EXPECT_TRUE (strength.labelBeside);
        EXPECT_EQ (strength.label->getText(), juce::String());
        EXPECT_EQ (strength.slider->getMaximum(), 1.0);
        EXPECT_EQ (strength.slider->getInterval(), 0.01);

        auto& list = control<GenericImageList> ("textureImageList");
        EXPECT_EQ (list.title, "Paper Texture");
        EXPECT_EQ (list.sourceName, "Thumbnail_Paper_Texture_Maps");
        EXPECT_EQ (list.databaseName, juce::String());
        EXPECT_EQ (list.columns, 3);
        EXPECT_TRUE (list.popsOut && list.showItemNumbers && list.showSelectionFrame);
        EXPECT_EQ (list.callback, dynamic_cast<GenericImageListCallback*> (panel.get()));
        panel.reset();
    }

    show ("background");
    auto& papers = control<GenericImageList> ("backgroundPaperImageList");
    EXPECT_EQ (papers.title, "Papers");
    EXPECT_EQ (papers.sourceName, "Thumbnail_ScrapbookPapers");
    EXPECT_TRUE (papers.popsOut);
    auto& style = control<SxLabelSegmentController> ("imageStyleSegmentController");
    EXPECT_EQ (style.getItemsText(), "Image,Color,Paper");
    // show() has already called update() once, but styleMode was not set by then, so the caption
    // is still the prompt.
    EXPECT_EQ (style.label->getText(), "Choose a Background Style"); // until the first styled update
    EXPECT_EQ (control<SxLabelSlider> ("backgroundColorStrengthSlider").label->getText(), "Strength");
    EXPECT_EQ (control<SxLabelSlider> ("imageBackgroundColorSlider").label->getText(), "Paper Tint");
}

//==============================================================================
namespace
{
struct DragCase
{
    const char* kind;
    const char* slider;
    bool proRow; // pro rows write while they move; the plain rows when released
};

// No slider name occurs twice here. The model keeps its values from case to case, so a repeated
// name would start with the value of the earlier drag, and a plain row would then fail the check
// for 0 before the release.
const DragCase dragCases[] = {
    { "crease", "perspectiveSlider", true },
    { "crease", "paperTextureSlider", false },
    { "fold", "columnsSlider", true },
    { "fold", "textureScaleSlider", true },
    { "crumple", "crinkleSlider", true },
    { "background", "backgroundColorStrengthSlider", false },
};
} // namespace

// Each case presses, moves twice and looks at value and log while the button is still down, then
// releases and looks again. This separates when the value is written, which depends on the kind of
// row, from when the panel reports, which is at the release for both kinds.
TEST_F (PanelFixture, ADragWritesTheBoundValueAndReportsOnceWhenReleased)
{
    for (const auto& c : dragCases)
    {
        SCOPED_TRACE (juce::String (c.kind) + " " + c.slider);
        // The background panel keeps the address of this local, so the panel has to go first; the
        // reset at the end of the loop body sees to that.
        int colourStyle = 1; // the background shows the colour strength alone
        show (c.kind);

        // Without a style both background sliders are visible on the same spot, and the press
        // could land on the tint slider. Style 1 hides that one, and update() applies the style
        // before the positions are used.
        if (auto* background = dynamic_cast<BackgroundUI*> (panel.get()))
        {
            background->styleMode = &colourStyle;
            background->update();
        }

        // SxSlider is the common base of the plain and the pro rows, so one lookup serves both
        // kinds.
        auto& row = control<SxSlider> (c.slider);
        auto& inner = *row.slider;
        float& value = model[c.slider];
        const auto start = window.positionOf (inner, { 12, inner.getHeight() / 2 });

        // The cases follow each other quickly and press at similar places; the wait keeps this
        // press from being taken as the second half of a double click.
        window.waitPastDoubleClick();
        window.press (start);
        window.dragTo (start.translated (30.0f, 0.0f));
        window.dragTo (start.translated (60.0f, 0.0f));

        if (c.proRow)
            EXPECT_GT (value, 0.0f);
        else
            EXPECT_EQ (value, 0.0f);

        // Holds for both kinds of row: a pro row has changed its value by now, but the panel has
        // not passed anything on.
        EXPECT_TRUE (log.changed.isEmpty());
        window.release (start.translated (60.0f, 0.0f));
        pumpMessages();

        EXPECT_GT (value, 0.0f);
        EXPECT_FLOAT_EQ (value, (float) inner.getValue());
        EXPECT_EQ (log.changed, juce::StringArray (c.slider));

        // The log belongs to the fixture and outlives the panel, so the next case would otherwise
        // find this entry in it.
        log.changed.clear();
        panel.reset();
    }
}

TEST_F (PanelFixture, OnlyThePanelsOwnControlsAreReported)
{
    juce::Slider foreign ("otherSlider");
    // This slider belongs to no panel and only carries a name the crease panel knows. It is
    // reported all the same, which shows that the panel goes by the component's name and not by
    // its address.
    juce::Slider mainPanelName ("perspectiveSlider");
    juce::Slider backgroundName ("backgroundColorStrengthSlider");

    auto& crease = dynamic_cast<CreaseMainUI&> (show ("crease"));
    crease.sliderValueChanged (&foreign);
    crease.sliderValueChanged (&backgroundName);
    EXPECT_TRUE (log.changed.isEmpty());
    crease.sliderValueChanged (&mainPanelName);
    crease.imageListItemSelected (crease.textureImageList, 2);
    // The list pick is missing here because it travels through uiImageListItemSelected and lands
    // in picks, apart from the changed controls.
    EXPECT_EQ (log.changed, juce::StringArray ("perspectiveSlider"));
    ASSERT_EQ (log.picks.size(), 1u);
    EXPECT_EQ (log.picks[0], std::make_pair (juce::String ("textureImageList"), 2));

    log.changed.clear();
    log.picks.clear();
    int style = 1;
    auto& background = dynamic_cast<BackgroundUI&> (show ("background"));
    background.styleMode = &style;
    background.sliderValueChanged (&foreign);
    background.sliderValueChanged (&mainPanelName);
    EXPECT_TRUE (log.changed.isEmpty());

    // Any other control reaching controlChanged only refreshes the panel.
    style = 2;
    // The style went from 1 to 2 without an update(), so the tint picker can become visible only
    // through the refresh that this call causes.
    background.controlChanged (background.paperTintColorPicker);
    EXPECT_TRUE (log.changed.isEmpty());
    EXPECT_TRUE (background.paperTintColorPicker->isVisible());

    background.sliderValueChanged (&backgroundName);
    background.colorPicked (background.paperTintColorPicker, 0x102030ffu);
    background.imageListItemSelected (background.backgroundPaperImageList, 4);
    EXPECT_EQ (log.changed, juce::StringArray ({ "backgroundColorStrengthSlider", "paperTintColorPicker" }));
    ASSERT_EQ (log.picks.size(), 1u);
    EXPECT_EQ (log.picks[0], std::make_pair (juce::String ("backgroundPaperImageList"), 4));

    // Without a callback nothing is passed on and nothing fails.
    background.callback = nullptr;
    background.controlChanged (background.imageStyleSegmentController);
    background.sliderValueChanged (&backgroundName);
    background.colorPicked (background.paperTintColorPicker, 0);
    // The two entries are those from before the callback was removed; the three calls above added
    // none.
    EXPECT_EQ (log.changed.size(), 2);
}

//==============================================================================
namespace
{
struct StyleCase
{
    int style; // -1: the effect never gave the panel its style
    bool strength, colourPicker, papers, tint, tintPicker;
    const char* caption;
};

// Style 0 needs no further controls. With no style at all everything stays visible under the
// prompt caption, while an unknown number such as 7 is treated like 0, in its caption as well as
// in what it hides.
const StyleCase styleCases[] = {
    { -1, true, true, true, true, true, "Choose a Background Style" },
    { 0, false, false, false, false, false, "Background Style : Image" },
    { 1, true, true, false, false, false, "Background Style : Color" },
    { 2, false, false, true, true, true, "Background Style : Paper" },
    { 7, false, false, false, false, false, "Background Style : Image" },
};
} // namespace

// Each case gets a new panel, so no visibility is left over from the style before. The case -1
// depends on this, as it describes a panel that was never given a style.
TEST_F (PanelFixture, TheBackgroundStyleShowsOnlyItsOwnControls)
{
    for (const auto& c : styleCases)
    {
        SCOPED_TRACE (c.style);
        int style = c.style;
        auto& background = dynamic_cast<BackgroundUI&> (show ("background"));

        if (c.style >= 0)
            background.styleMode = &style;

        background.update();
        EXPECT_EQ (background.backgroundColorStrengthSlider->isVisible(), c.strength);
        EXPECT_EQ (background.tileBackgroundColorPicker2->isVisible(), c.colourPicker);
        EXPECT_EQ (background.backgroundPaperImageList->isVisible(), c.papers);
        EXPECT_EQ (background.imageBackgroundColorSlider->isVisible(), c.tint);
        EXPECT_EQ (background.paperTintColorPicker->isVisible(), c.tintPicker);
        EXPECT_EQ (background.imageStyleSegmentController->label->getText(), c.caption);
        EXPECT_TRUE (background.imageStyleSegmentController->isVisible());
        panel.reset();
    }
}

TEST_F (PanelFixture, ClickingAStyleWritesItReportsOnceAndRepaintsThePanel)
{
    int style = 0;
    uint32_t colour = 0xffffffffu, tint = 0xffffffffu;
    auto& background = dynamic_cast<BackgroundUI&> (show ("background"));
    // The same variable is given to both sides: the segment controller writes the clicked index
    // into it, and the panel reads it through styleMode to decide what to show. With two variables
    // a click would change the number but not the visible controls.
    background.imageStyleSegmentController->setValuePointer (&style);
    background.styleMode = &style;
    background.tileBackgroundColorPicker2->colorPointer = &colour;
    background.paperTintColorPicker->colorPointer = &tint;
    background.update();
    pumpMessages();

    // The centre of the picker's box and of the paper list's button, in panel pixels.
    const juce::Point<int> pickerCentre (6 + 200 + 12, 4 + 56 + 12), listCentre (6 + 197 + 15, 4 + 20 + 15);
    // The point is (218, 72): mainTab's offset (6, 4), the picker's place (200, 56) and half its
    // 24 pixels. Style 0 hides both pickers and the panel paints no background there, so the pixel
    // is fully transparent.
    EXPECT_EQ (KitTestWindow::pixelOf (background, pickerCentre.x, pickerCentre.y).getAlpha(), 0);

    auto* bar = background.imageStyleSegmentController->segmentController;
    ASSERT_EQ (bar->segmentButtons.size(), 3u);
    // The button index is the style number: 0 is Image, 1 Color and 2 Paper, in the order of the
    // controller's items.
    auto* colourButton = bar->segmentButtons[1];
    window.clickWithPointer (window.positionOf (*colourButton, colourButton->getLocalBounds().getCentre()));
    pumpMessages();

    EXPECT_EQ (style, 1);
    EXPECT_EQ (log.changed, juce::StringArray ("imageStyleSegmentController"));
    EXPECT_EQ (background.imageStyleSegmentController->label->getText(), "Background Style : Color");
    // isShowing also asks whether all parents are visible, so it says more than the isVisible
    // checks of the test before.
    EXPECT_TRUE (background.backgroundColorStrengthSlider->isShowing());
    EXPECT_FALSE (background.imageBackgroundColorSlider->isShowing());
    // Both colour variables start as opaque white, so a white pixel at this spot means that the
    // picker has been drawn.
    EXPECT_EQ (KitTestWindow::pixelOf (background, pickerCentre.x, pickerCentre.y), juce::Colours::white);
    EXPECT_EQ (KitTestWindow::pixelOf (background, listCentre.x, listCentre.y).getAlpha(), 0);

    auto* paperButton = bar->segmentButtons[2];
    window.clickWithPointer (window.positionOf (*paperButton, paperButton->getLocalBounds().getCentre()));
    pumpMessages();
    EXPECT_EQ (style, 2);
    EXPECT_EQ (log.changed.size(), 2);
    EXPECT_TRUE (background.paperTintColorPicker->isShowing());
    EXPECT_FALSE (background.tileBackgroundColorPicker2->isShowing());
    EXPECT_GT (KitTestWindow::pixelOf (background, listCentre.x, listCentre.y).getAlpha(), 0);
}

//==============================================================================
namespace
{
struct NumberCase
{
    const char* kind;
    const char* slider;
    float value;
    const char* shown;
};

// Counts drop their fraction, so 9.99 shows as 9 and not 10. Percent rows round instead: 0.376 is
// 37.6 percent and shows as 38.
const NumberCase numberCases[] = {
    { "fold", "columnsSlider", 2.7f, "2" },
    { "fold", "rowsSlider", 3.7f, "3" },
    { "crumple", "crumpleScaleSlider", 9.99f, "9" },
    { "crease", "perspectiveSlider", 0.37f, "37" },
    { "fold", "depthSlider", 0.376f, "38" },
    { "crumple", "imageSizeSlider", 1.0f, "100" },
};
} // namespace

TEST_F (PanelFixture, CountsShowPlainNumbersFractionsShowPercentAndValuesStayAsBound)
{
    for (const auto& c : numberCases)
    {
        SCOPED_TRACE (c.slider);
        show (c.kind);
        model[c.slider] = c.value;
        panel->update();

        auto& row = control<SxLabelSliderPro> (c.slider);
        EXPECT_EQ (row.number->valueLabel->getText(), c.shown);
        // The expected number is the float widened to double, because 2.7f is not exactly 2.7 and
        // a double literal would not match.
        EXPECT_DOUBLE_EQ (row.slider->getValue(), (double) c.value); // not snapped to a step
        EXPECT_EQ (model[c.slider], c.value);
        panel.reset();
    }
}

TEST_F (PanelFixture, ATypedColumnCountMovesTheSliderAndReportsOnce)
{
    auto& fold = dynamic_cast<AutoFoldMainUI&> (show ("fold"));
    // Calls the row's handler for a committed number directly, with the text and its value, so no
    // keyboard input is needed.
    fold.columnsSlider->numberCommitted ("7", 7);
    pumpMessages();
    EXPECT_EQ (model["columnsSlider"], 7.0f);
    EXPECT_EQ (log.changed, juce::StringArray ("columnsSlider"));
}

TEST_F (PanelFixture, PickingAPaperTextureReachesTheEffect)
{
    const ProgramArchive archive;
    auto& crease = dynamic_cast<CreaseMainUI&> (show ("crease"));
    auto& list = *crease.textureImageList;

    // The test picks the item at index 1, so it needs at least two; without them it is skipped and
    // does not fail.
    if (list.itemCount < 2)
        GTEST_SKIP() << "the resource archive holds no paper textures";

    // (15, 15) is the centre of the list's 30 x 30 button, which opens the pop-out.
    window.clickWithPointer (window.positionOf (list, { 15, 15 }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return list.isOpen() && list.itemButtons.size() > 1; }));
    pumpMessages (400); // the pop-out slides in
    auto& second = *list.itemButtons[1];
    window.clickWithPointer (window.positionOf (second, second.getLocalBounds().getCentre()));

    // The check for an empty log comes first, since back() must not be called on an empty vector
    // while the pick is still on its way.
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! log.picks.empty() && log.picks.back().second == 1; }));
    EXPECT_EQ (log.picks.back().first, "textureImageList");
    EXPECT_TRUE (log.changed.isEmpty());
    pumpMessages (500); // the pop-out slides out
}

//==============================================================================
TEST_F (PanelFixture, PictureOfTheFourPanelsOnTheDarkPanelColour)
{
    const ProgramArchive archive;
    struct Dark : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (52, 52, 52)); }
    } dark;

    window.app->addAndMakeVisible (dark);
    dark.setBounds (0, 0, 1010, 410);
    // Declared after dark, so that the panels are destroyed before the component they were added
    // to.
    std::vector<std::unique_ptr<SxUIComponent>> panels;
    int x = 10;
    int colourStyle = 1;

    for (const auto* kind : { "crease", "fold", "crumple", "background" })
    {
        panels.push_back (panelMakers().at (kind)());
        auto& p = *panels.back();
        bindAll (p);
        // One assignment reaches every panel that has a slider of this name, as they share the
        // model entry. The values are set before p.update(), which brings them onto the sliders
        // for the picture.
        model["perspectiveSlider"] = 0.4f;
        model["columnsSlider"] = 3.0f;
        model["crumpleScaleSlider"] = 6.0f;
        model["imageSizeSlider"] = 0.85f;
        model["textureScaleSlider"] = 0.5f;
        model["paperTextureSlider"] = 0.6f;
        model["backgroundColorStrengthSlider"] = 0.5f;

        if (auto* background = dynamic_cast<BackgroundUI*> (&p))
        {
            background->styleMode = &colourStyle;
            background->imageStyleSegmentController->setValuePointer (&colourStyle);
        }

        dark.addAndMakeVisible (p);
        p.setTopLeftPosition (x, 10);
        p.update();
        // The panels start at x = 10, 260, 510 and 760, as the first three are 235 wide with a gap
        // of 15. The tallest, fold, ends at 10 + 384 = 394, inside the 410 pixels of the dark
        // area.
        x += p.getWidth() + 15;
    }

    pumpMessages (100);
    const auto shot = dark.createComponentSnapshot (dark.getLocalBounds(), true, 2.0f);
    juce::FileOutputStream out (juce::File (VANTROKE_BINARY_DIR).getChildFile ("effect-panels-showcase.png"));
    ASSERT_TRUE (out.openedOk());
    // FileOutputStream opens an existing file at its end. Going back to the start and truncating
    // replaces the picture of an earlier run; otherwise the new one would be appended to it.
    out.setPosition (0);
    out.truncate();
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (shot, out));

    // The caption of the crease panel's first row is drawn in the kit's caption grey.
    auto& crease = dynamic_cast<CreaseMainUI&> (*panels[0]);
    const auto caption = crease.perspectiveSlider->label->getBounds();
    bool captionDrawn = false;

    for (int px = 0; px < caption.getWidth() && ! captionDrawn; ++px)
        for (int py = 0; py < caption.getHeight() && ! captionDrawn; ++py)
            captionDrawn = KitTestWindow::pixelOf (*crease.perspectiveSlider, caption.getX() + px, caption.getY() + py).getBrightness() > 0.8f;

    EXPECT_TRUE (captionDrawn);
    // Must run before the function ends: colourStyle is declared after panels and so would be gone
    // first, while the background panel still points at it.
    panels.clear();
}

TEST_F (PanelFixture, SliderTracksLineUpAndNoCaptionTouchesThePanelsEdge)
{
    for (const auto* kind : { "crease", "fold", "crumple" })
    {
        SCOPED_TRACE (kind);
        auto& shown = show (kind);
        auto* mainTab = shown.getChildComponent (0);
        // At scale 1 a pixel of the picture is a pixel of the panel, so the caption's area can be
        // used as pixel positions directly.
        const auto shot = shown.createComponentSnapshot (shown.getLocalBounds(), true, 1.0f);
        std::set<int> trackStarts;

        for (auto* child : mainTab->getChildren())
        {
            auto* row = dynamic_cast<SxLabelSliderPro*> (child);
            if (row == nullptr)
                continue;

            // The slider lies inside its row, so its x is converted to panel coordinates before
            // rows are compared. The set keeps only distinct values, and a size of 1 at the end
            // means that all tracks line up.
            trackStarts.insert (shown.getLocalArea (row->slider, row->slider->getLocalBounds()).getX());

            // The caption's first lit pixel keeps a margin from the panel's left edge.
            const auto caption = shown.getLocalArea (row->label, row->label->getLocalBounds()).getIntersection (shown.getLocalBounds());
            // Starts at the panel's width, to the right of every pixel, so that the first lit
            // pixel found replaces it. Faint or dark pixels, such as the soft edges of letters, do
            // not count as lit.
            int firstLit = shown.getWidth();
            for (int y = caption.getY(); y < caption.getBottom(); ++y)
                for (int x = caption.getX(); x < caption.getRight(); ++x)
                    if (shot.getPixelAt (x, y).getAlpha() > 128 && shot.getPixelAt (x, y).getBrightness() > 0.5f)
                        firstLit = std::min (firstLit, x);
            EXPECT_GE (firstLit, 3) << row->label->getText();
        }

        EXPECT_EQ (trackStarts.size(), 1u) << "tracks start at " << trackStarts.size() << " places";
        panel.reset();
    }

    // The crumple panel opens its page: no divider above it, its first row where the crease
    // panel's is.
    auto& crumple = dynamic_cast<CrumpleMainUI&> (show ("crumple"));
    // Of the three paper panels only the fold panel lists a divider in the layout table.
    EXPECT_EQ (crumple.dividerBar, nullptr);
    EXPECT_EQ (crumple.crumpleScaleSlider->getY(), 21);
}
