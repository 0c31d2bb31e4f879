// Tearing a panel down deletes every control in it however deep, and the shared slider
// look-and-feel outlives each of its users.

#include "panels/layers/CompositeModeLayerItem.h"
#include "tests/panels/LayerPanelTestSupport.h"
#include "tests/widgets/KeyFocusTestSupport.h"
#include "tests/widgets/KitTestWindow.h"
#include "tests/widgets/ToolDoubles.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/colour/SxColorPicker.h"
#include "widgets/colour/SxColorRows.h"
#include "widgets/controls/CategoryImageList.h"
#include "widgets/lookandfeel/SxSliderLookAndFeel.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/painted/SxPaintedComponents.h"
#include "widgets/panelchrome/SxSlideInComponent.h"
#include "widgets/popups/SxComboBox.h"
#include "widgets/segments/SxScrollingSegmentController.h"
#include "widgets/sliders/SxLabelSliders.h"
#include "widgets/sliders/SxSlider.h"
#include "widgets/tabs/SxTabBars.h"
#include "widgets/tabs/SxToolLayoutController.h"
#include "widgets/topbar/SxTopBarButtons.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace
{
// Counts the CountedSliders alive now. It returns to 0 only if every one of their destructors ran.
int liveSliders = 0;

// Raises the count when built and lowers it when destroyed, so a slider that is merely taken out
// of its parent still shows up as alive.
struct CountedSlider : SxSlider
{
    CountedSlider (const juce::String& name)
        : SxSlider (name, nullptr) { ++liveSliders; }
    ~CountedSlider() override { --liveSliders; }
};
} // namespace

TEST (Teardown, DeletingAPanelDeletesEveryControlHoweverDeep)
{
    KitTestWindow window;
    auto* panel = new SxUIComponent ("effectPanel");
    window.app->getEffectControlComponent()->addAndMakeVisible (panel);
    panel->setBounds ("0, 0, left + parent.width, top + parent.height");

    // Moves one level down on each pass: the row just built becomes the parent of the next, so the
    // last controls sit four rows below the panel.
    juce::Component* parent = panel;
    std::vector<juce::Component::SafePointer<juce::Component>> controls;

    for (int depth = 0; depth < 4; ++depth)
    {
        auto* row = new SxComponent ("row" + juce::String (depth));
        parent->addAndMakeVisible (row);
        row->setBounds ("0, 24, left + parent.width, top + 200");
        auto* slider = new CountedSlider ("slider" + juce::String (depth));
        row->addAndMakeVisible (slider);
        slider->setBounds (0, 0, 200, 20);
        auto* combo = new SxLabelComboBox ("combo" + juce::String (depth), "Mode", nullptr, 0);
        row->addAndMakeVisible (combo);
        auto* button = new SxThreeImageButton ("button" + juce::String (depth), "OK", true);
        row->addAndMakeVisible (button);
        auto* image = new SxImageComponent ("image" + juce::String (depth));
        row->addAndMakeVisible (image);
        image->addAndMakeVisible (new SxLabel ("imageCaption", "caption")); // children of an image component too
        // Five pointers for each depth, 20 in all. They are SafePointers, which turn null on
        // deletion, so they can still be asked after the panel has gone.
        controls.insert (controls.end(), { row, slider, combo, button, image });
        parent = row;
    }

    panel->update();
    EXPECT_EQ (liveSliders, 4);
    delete panel; // LeakSanitizer would report anything left behind
    EXPECT_EQ (liveSliders, 0);

    for (auto& c : controls)
        EXPECT_EQ (c.getComponent(), nullptr);
}

TEST (Teardown, DeletingOneSliderLeavesTheSharedLookAndFeelWorkingForOthers)
{
    KitTestWindow window;
    auto* first = new SxSlider ("firstSlider", nullptr);
    auto* second = new SxSlider ("secondSlider", nullptr);
    window.app->addAndMakeVisible (first);
    window.app->addAndMakeVisible (second);
    first->setBounds (10, 10, 205, 20);
    second->setBounds (10, 40, 205, 20);

    // Both inner sliders point to the same look-and-feel object, so deleting one slider must
    // neither delete it nor detach it from the other.
    EXPECT_EQ (&first->slider->getLookAndFeel(), getSharedSliderLookAndFeel());
    delete first;
    EXPECT_EQ (&second->slider->getLookAndFeel(), getSharedSliderLookAndFeel());
    // The address alone would not show that the object still works; this pixel has to be painted
    // through it after the first slider's end.
    EXPECT_EQ (KitTestWindow::pixelOf (*second->slider, 20, 9), juce::Colour (79, 195, 212));
    delete second;
}

TEST (Teardown, TabsToolBarsAndASlideInGoWithTheirPanelMidAnimationLeavingToolsAlive)
{
    auto* app = new ToolApp();
    KitTestWindow window (900, 600, app);
    // These live on the stack and are destroyed before the window, so the strip and the tool bar
    // that use them must be gone by then. Deleting the panel sees to that.
    FakeTool pan ("panTool"), brush ("brushTool");
    app->appTools = { &pan, &brush };
    app->pan = &pan;
    auto* panel = new SxUIComponent ("effectPanel");
    app->getEffectControlComponent()->addAndMakeVisible (panel);
    panel->setBounds ("0, 0, left + parent.width, top + parent.height");

    auto* bar = new SxTabSegmentController();
    auto* pages = new SxMainTabController();
    panel->addAndMakeVisible (bar);
    panel->addAndMakeVisible (pages);
    bar->setBounds (0, 0, 256, 40);
    pages->setBounds (0, 40, 256, 400);
    bar->mainTabController = pages;
    pages->tabBar = bar;
    std::vector<juce::Component::SafePointer<juce::Component>> gone;
    for (auto* title : { "Fold", "Light" })
    {
        auto* page = new SxMainTabComponent (0, 1);
        page->setName (title);
        page->addRow (new SxLabel ("row", title), false);
        pages->addPage (page);
        // The page and its button are followed separately because the bar, not the page, deletes a
        // button it holds.
        gone.insert (gone.end(), { page, page->tabButton.getComponent() });
    }
    pages->layoutTabs();
    auto* unheld = new SxMainTabComponent (0, 1); // its button belongs to the page
    panel->addChildComponent (unheld);

    auto* strip = new SxToolTabController (nullptr);
    panel->addAndMakeVisible (strip);
    strip->setBounds (0, 450, 256, 30);
    strip->rebuildTools (false, true);
    // Leaves the strip with its blocking cover in place, so the panel's deletion has that extra
    // child to take down as well.
    strip->setEnabled (false);

    auto* toolBar = new SxToolLayoutController();
    panel->addAndMakeVisible (toolBar);
    toolBar->setBounds (0, 490, 256, 40);
    // The first tool added becomes the current one, so these options sit in the tool bar's
    // component tree. Those of the second have no parent, and only the bar's record of that tool
    // leads to them; deleting child components alone would leave them behind.
    juce::Component::SafePointer<juce::Component> shownOptions (new juce::Label ("shown", "shown"));
    juce::Component::SafePointer<juce::Component> hiddenOptions (new juce::Label ("hidden", "hidden"));
    toolBar->addTool ("pan", shownOptions, &pan);
    toolBar->addTool ("brush", hiddenOptions, &brush);
    toolBar->buildLayout();

    auto* segments = new SxScrollingSegmentController (false);
    panel->addAndMakeVisible (segments);
    segments->setBounds (0, 540, 256, 30);
    for (auto* text : { "Custom", "Square", "4:3", "16:9", "3:2", "5:4" })
        segments->addItem (text);
    segments->buildButtons();
    gone.insert (gone.end(), { bar, pages, unheld, strip, toolBar, segments, segments->segmentButtons[0] });

    // The slide-in is no child of the panel, so it outlives the panel's deletion and is deleted by
    // itself further down.
    juce::Component::SafePointer<SxSlideInComponent> slide (new SxSlideInComponent ("slide", nullptr));
    slide->showSlideIn ("Mask", new juce::Label ("c", "content"), "Done", false);
    pumpMessages (150); // sliding in: timer and animation running

    // Takes down the bar, the pages, the strip, the tool bar and the segments in one go, while the
    // slide-in is still moving.
    delete panel;
    EXPECT_EQ (shownOptions, nullptr); // the tool bar's records own their options: freed once
    EXPECT_EQ (hiddenOptions, nullptr);
    for (auto& c : gone)
        EXPECT_EQ (c.getComponent(), nullptr);
    EXPECT_EQ (pan.button.getParentComponent(), nullptr); // tools belong to their owners
    EXPECT_EQ (pan.callback, nullptr);
    // The strip hands a tool's options back to the tool instead of deleting them, unlike the
    // options given to the tool bar.
    EXPECT_NE (pan.options, nullptr);

    delete slide.getComponent(); // deleted by its owner while sliding: nothing fires later
    // The slide-in was shown as a modal panel and was deleted without closing, so the
    // application's modal state is ended by hand.
    app->exitModalComponent (nullptr);

    // the caption bubble goes with whoever deletes it, its animation object with it
    auto* caption = new SxTabTextAnimationComponent();
    caption->setMessage ("Fold");
    caption->showFor (300);
    // Has to be taken before the bubble is deleted, since the caption goes with it and the bare
    // pointer is then dangling.
    juce::Component::SafePointer<juce::Component> captionAlive (caption);
    delete caption->bubble;
    EXPECT_EQ (captionAlive, nullptr);
    // Runs well past the 300 given to showFor, so a timer or animation step left behind would fire
    // here on a deleted object.
    pumpMessages (700);
}

//==============================================================================
// An owner listening to one of its children is deleted while that child holds the keyboard
// focus under the mouse: the child's last reports as the base takes it out (its state going
// back to normal, an edit committed as the focus leaves) must reach no half-destroyed owner.
// The sanitizer build checks every such call.
namespace
{
// One owner to tear down: make builds it and child picks the part that gets the focus. Both are
// plain function pointers, so the lambdas in the table can capture nothing and get what they need
// as arguments.
struct ListenedChildCase
{
    // Doubles as the test's name, so it must be unique in the table and hold only letters, digits
    // or underscores, as GoogleTest demands.
    const char* owner;
    juce::Component* (*make) (juce::Component& column, Layer& layer); // placed in the column
    juce::Component* (*child) (juce::Component& owner);              // the one to focus, if still there
};

/** Adds the owner to the effect column at its size in the program. */
template <typename Owner>
Owner* placeIn (juce::Component& column, Owner* owner, int width, int height)
{
    // The column becomes the parent, but the test deletes the owner itself. The pointer comes back
    // with its own type, so a case can go on setting it up.
    column.addAndMakeVisible (owner);
    owner->setBounds (0, 100, width, height);
    return owner;
}

template <typename Row>
Row* layerRow (juce::Component& column, Row* row, int height)
{
    // The row gets its parent and size first, so that buildRow works on a row already in place.
    placeIn (column, row, 256, height);
    row->buildRow();
    return row;
}

// Owners are given the addresses of these two, so they are kept outside the cases and outlive each
// owner.
int blendMode = 0;
std::array<uint32_t, 7> swatches {};

// Each child function casts the owner to the type built by the make function of the same entry.
// The cast is unchecked, so the two have to be changed together.
const ListenedChildCase listenedChildCases[] = {
    { "CheckBox", [] (juce::Component& column, Layer&) -> juce::Component*
      { return placeIn (column, new SxCheckbox ("box", "Mirror", nullptr), 190, 31); },
      [] (juce::Component& c) -> juce::Component*
      { return static_cast<SxCheckbox&> (c).checkButton; } },
    { "SevenColourButtons", [] (juce::Component& column, Layer&) -> juce::Component*
      { return placeIn (column, new SxLabelSevenColorButton ("swatch", "Colours", swatches.data()), 246, 50); },
      [] (juce::Component& c) -> juce::Component*
      { return static_cast<SxLabelSevenColorButton&> (c).buttons[0]; } },
    { "CategoryButton", [] (juce::Component& column, Layer&) -> juce::Component*
      {
          auto* button = placeIn (column, new CategoryImageListButton(), 110, 110);
          button->buildButton ({ { "Folds", "FoldTextures" } });
          return button;
      },
      [] (juce::Component& c) -> juce::Component*
      { return static_cast<CategoryImageListButton&> (c).imageButton; } },
    { "BlackAndWhiteSlider", [] (juce::Component& column, Layer&) -> juce::Component*
      { return placeIn (column, new SxBlackAndWhiteButtonSlider ("shade", nullptr, "Shade"), 256, 44); },
      [] (juce::Component& c) -> juce::Component*
      { return static_cast<SxBlackAndWhiteButtonSlider&> (c).whiteButton; } },
    { "SliderWithAButton", [] (juce::Component& column, Layer&) -> juce::Component*
      { return placeIn (column, new SxLabelSliderButton ("reset", nullptr, "Amount", "Reset"), 256, 23); },
      [] (juce::Component& c) -> juce::Component*
      { return static_cast<SxLabelSliderButton&> (c).button; } },
    { "LayerRow", [] (juce::Component& column, Layer& layer) -> juce::Component*
      { return layerRow (column, new LayerItem (&layer), 41); },
      [] (juce::Component& c) -> juce::Component*
      { return static_cast<LayerItem&> (c).visibilityButton; } },
    { "LayerRowWithItsNameBeingEdited", [] (juce::Component& column, Layer& layer) -> juce::Component*
      {
          // The text editor exists only while the label is being edited, so showEditor comes
          // first. The new text is set without a change message and stays uncommitted: the loss of
          // focus during the deletion is what could commit it.
          auto* row = layerRow (column, new LayerItem (&layer), 41);
          row->centreItem->label->showEditor();
          row->centreItem->label->getCurrentTextEditor()->setText ("Folded paper", false);
          return row;
      },
      [] (juce::Component& c) -> juce::Component*
      { return static_cast<LayerItem&> (c).centreItem->label->getCurrentTextEditor(); } },
    { "BlendModeLayerRow", [] (juce::Component& column, Layer& layer) -> juce::Component*
      { return layerRow (column, new CompositeModeLayerItem (&layer, &blendMode), 61); },
      [] (juce::Component& c) -> juce::Component*
      { return static_cast<CompositeModeLayerItem&> (c).modeComboBox; } },
    { "SlideInPanel", [] (juce::Component&, Layer&) -> juce::Component*
      {
          // This panel finds its own place, so column and layer go unused. The wait for x = 0 lets
          // it come to rest; otherwise the close button would move away from the pointer position
          // worked out later.
          auto* slide = new SxSlideInComponent ("slide", nullptr);
          slide->showSlideIn ("Mask", new juce::Label ("content", "content"), "Done", false);
          pumpUntil ([slide]
                     { return slide->getX() == 0; });
          return slide;
      },
      [] (juce::Component& c) -> juce::Component*
      { return static_cast<SxSlideInComponent&> (c).closeButton; } },
};

// Makes GoogleTest name the case in its messages instead of dumping the struct's bytes. It is
// found through the argument's type, so it has to stay in the same namespace as the struct.
void PrintTo (const ListenedChildCase& c, std::ostream* os) { *os << c.owner; }

struct OwnerOfAFocusedChild : ::testing::TestWithParam<ListenedChildCase>
{
};
} // namespace

TEST_P (OwnerOfAFocusedChild, GoesWithoutReportsReachingItsDestroyedPart)
{
    KitTestWindow window;
    // The application hands the keyboard focus to its picture view once, a while after it
    // is built: the child takes the focus after that, or it would lose it to the view.
    ASSERT_TRUE (pumpUntil ([&window]
                            { return ! window.app->isTimerRunning (GenericAppComponent::documentFocusTimerId); }));
    // Declared before the owner and therefore destroyed after it, because a layer row points to
    // its layer. The owner in turn goes before the window, even when an ASSERT ends the test
    // early.
    PanelTestLayer layer ("Fold");
    std::unique_ptr<juce::Component> owner (GetParam().make (*window.app->getEffectControlComponent(), layer));
    pumpMessages();
    const juce::Component::SafePointer<juce::Component> gone (owner.get());
    // Held weakly because the child may vanish before the owner does: a name editor that loses the
    // focus closes and is deleted. That is why the pointer is checked again after the mouse has
    // moved.
    const juce::Component::SafePointer<juce::Component> child (GetParam().child (*owner));
    ASSERT_NE (child, nullptr);
    ASSERT_TRUE (takeKeyboardFocus (window, *child));

    const auto centre = window.positionOf (*child, child->getLocalBounds().getCentre());
    juce::Desktop::setMousePosition (window.localPointToGlobal (centre).roundToInt()); // buttons ask the pointer
    // Moving the desktop's pointer sends the window no event that the test can count on, so the
    // move is also sent directly. Both use the child's centre.
    window.sendMouse (centre, {});
    ASSERT_TRUE (pumpUntil ([&]
                            { return owner->isMouseOver (true); }));
    ASSERT_TRUE (child != nullptr && child->hasKeyboardFocus (false));

    // A button under the mouse shows it, unless its owner takes the mouse in its place.
    bool ownerClicks = false, childClicks = false;
    // Only the second answer matters here: it tells whether the owner lets its children have the
    // mouse.
    owner->getInterceptsMouseClicks (ownerClicks, childClicks);

    if (auto* button = dynamic_cast<juce::Button*> (child.getComponent()); button != nullptr && childClicks)
    {
        EXPECT_EQ (button->getState(), juce::Button::buttonOver);
    }

    // The moment under test: the focus and the mouse state leave the child while its owner is
    // being destroyed.
    owner.reset();
    EXPECT_EQ (gone, nullptr);
    EXPECT_EQ (layer.getLayerName(), "Fold"); // an edit under way goes with its row
    window.app->exitModalComponent (nullptr); // the slide-in panel was modal
    // Delivers messages posted during the destruction, so that a late report to the deleted owner
    // would happen inside this test.
    pumpMessages();
}

INSTANTIATE_TEST_SUITE_P (Teardown, OwnerOfAFocusedChild, ::testing::ValuesIn (listenedChildCases), [] (const auto& info)
                          { return std::string (info.param.owner); });
