// Slider rows with image lists.

#include "tests/widgets/ImageListTestSupport.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/imagelists/ImageListVariants.h"
#include "widgets/imagelists/SxImageListSliders.h"

#include <gtest/gtest.h>

namespace
{
// Checks slider rows that carry image lists: where their parts land, which names they take, and
// how bound values and selections reach the slider and the list. Each row gets a holder of its own
// inside the app, whose width is the number the expected positions are worked out from. The tests
// then bind pointers to local values and call update() to bring them into the controls, or call
// the selection and colour methods directly. Rows made with an empty caption have no list and must
// still take the same calls.
template <typename Row>
Row* place (KitTestWindow& window, Row* row, int width)
{
    auto* holder = new SxComponent ("holder");
    window.app->addAndMakeVisible (holder);
    holder->setBounds (10, 10, width, 200);
    // The holder has its final size before the row joins it, so a layout that depends on the
    // parent's width has the right one from the start.
    holder->addAndMakeVisible (row);
    return row;
}
} // namespace

TEST (ImageListSliderRows, TheSingleListRowPlacesItsThumbnailAndSliderAndFollowsItsBoundName)
{
    KitTestWindow window;
    RowItems items (5);
    auto* row = place (window, new SxLabelImageListSlider ("paperTexture", nullptr, "Paper Texture", items.get(), "Paper", false, false, "0, 0, left + parent.width, top + parent.height", true, true), 300);

    // The holder is 200 high but the row only 60: the width follows the holder, the height does
    // not.
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 0, 300, 60));
    EXPECT_EQ (row->imageList->getBounds(), juce::Rectangle<int> (300 - 1 - 50, 10, 50, 50));
    EXPECT_EQ (row->slider->getX(), 5);
    // The slider ends at 245, 4 pixels before the thumbnail, which takes 249 to 299.
    EXPECT_EQ (row->slider->getRight(), 300 - 55);
    EXPECT_EQ (row->label->getPosition(), juce::Point<int> (0, 5));
    EXPECT_EQ (row->label->getName(), "SxLabelImageListSliderLabel");
    EXPECT_EQ (row->imageList->getName(), "paperTexture");
    EXPECT_EQ (row->imageList->title, "Paper");
    EXPECT_EQ (row->imageList->itemCount, 5);

    juce::String chosen = "Item2";
    float amount = 0.25f;
    // The row keeps a pointer to the name, and update() looks it up in the list: "Item2" gives
    // index 2, as the item names count from 0.
    row->boundImageName = &chosen;
    row->setValuePointer (&amount);
    row->update();
    EXPECT_EQ (row->imageList->selectedIndex, 2);
    EXPECT_FLOAT_EQ ((float) row->slider->getValue(), 0.25f);
    // The closed thumbnail must show the chosen item's picture as well; the index alone would not
    // prove that.
    EXPECT_EQ (colourOfImage (row->imageList->closedButton->getNormalImage()), items.items.colours[2]);
}

TEST (ImageListSliderRows, TheCompactSourceFormAndTheBareSliderWithoutCaption)
{
    KitTestWindow window;
    // This form takes the name of a source instead of ready items, and the last true asks for the
    // compact layout. A source that yields nothing still gives a placed list, with no items in it.
    auto* compact = place (window, new SxLabelImageListSlider ("paper", nullptr, "Paper", "NoSuchFolder", "Papers", false, false, {}, true, true, true), 300);
    EXPECT_EQ (compact->getBounds(), juce::Rectangle<int> (0, 3, 300, 50));
    EXPECT_EQ (compact->label->getBounds(), juce::Rectangle<int> (0, 10, 95, 23));
    // Caption, slider and thumbnail share one line here: 0 to 95, 100 to 240 and 249 to 299.
    EXPECT_EQ (compact->slider->getX(), 100);
    EXPECT_EQ (compact->slider->getRight(), 300 - 60);
    EXPECT_EQ (compact->imageList->getBounds(), juce::Rectangle<int> (249, 0, 50, 50));
    EXPECT_EQ (compact->imageList->itemCount, 0);

    RowItems items (3);
    auto* bare = place (window, new SxLabelImageListSlider ("bare", nullptr, {}, items.get(), "t", false, false, {}, true, true), 300);
    auto* bareTwo = place (window, new SxLabelImageListTwoSliders ("bareTwo", nullptr, {}, "second", items.get(), "t", false), 300);
    // An empty caption means no list is made, so imageList is null and code using these rows has
    // to allow for that.
    EXPECT_EQ (bare->imageList, nullptr);
    EXPECT_EQ (bareTwo->imageList, nullptr);
    // Nothing is compared after these calls; they only have to get through without a list.
    bare->selectImage ("Item1");
    bare->update();
    bareTwo->selectImage ("Item1");
    bareTwo->update();
}

TEST (ImageListSliderRows, DualListsTwoSlidersMultiSelectionAndTheColourChip)
{
    KitTestWindow window;
    window.loadPhoto();
    RowItems items (4);

    auto* dual = place (window, new SxLabelDualImageListSlider ("dual", nullptr, "Texture", items.get(), "First", items.get(), "Second", false), 300);
    EXPECT_EQ (dual->imageList->getX(), 300 - 50 - 65);
    EXPECT_EQ (dual->secondImageList->getX(), 300 - 50 - 5);
    EXPECT_EQ (dual->imageList->getName(), "ImageListMainComponent"); // not named
    // The slider runs from 5 to 173, 12 pixels short of the first list at 185; the second list
    // starts at 245.
    EXPECT_EQ (dual->slider->getBounds(), juce::Rectangle<int> (5, 20, 300 - 132, 34));
    dual->selectSecondImage ("Item3");
    EXPECT_EQ (dual->secondImageList->selectedIndex, 3);
    // Only the second list moves; the first stays on item 0.
    EXPECT_EQ (dual->imageList->selectedIndex, 0);

    // a 301-px holder gives a 296-px row, half of it 148
    auto* two = place (window, new SxLabelImageListTwoSliders ("two", nullptr, "Amount", "Spread", items.get(), "Items", false), 301);
    EXPECT_EQ (two->getWidth(), 296);
    EXPECT_EQ (two->slider->getBounds(), juce::Rectangle<int> (5, 22, 148 - 26 - 5, 30));
    // The sliders meet at 122, and the second ends at 244, one pixel before the list at 245.
    EXPECT_EQ (two->secondSlider->getBounds(), juce::Rectangle<int> (148 - 26, 22, 148 - 26, 30));
    EXPECT_EQ (two->secondaryLabel->getBounds(), juce::Rectangle<int> (148 - 35, 5, 190, 23));
    EXPECT_EQ (two->imageList->getBounds(), juce::Rectangle<int> (296 - 51, 7, 50, 50));
    float first = 0.1f, second = 0.9f;
    two->setValuePointer (&first);
    two->setSecondValuePointer (&second);
    two->update();
    EXPECT_FLOAT_EQ ((float) two->secondSlider->getValue(), 0.9f);

    auto* multi = place (window, new SxLabelMultiSelectionImageListSlider ("multi", nullptr, "Layers", items.get(), "Pick", false, false, {}, false, true), 300);
    // imageList is reached through a more general pointer type, so the cast is what shows that the
    // multi-selection kind was made.
    EXPECT_NE (dynamic_cast<MultiSelectionImageList*> (multi->imageList), nullptr);
    EXPECT_EQ (multi->imageList->getName(), "multi");
    EXPECT_FALSE (multi->imageList->showItemNumbers);

    struct Changes : SxControlChangedCallback
    {
        // Collecting the names lets one comparison show both who reported and how often: a second
        // report would add another name after a comma.
        void controlChanged (juce::Component* c) override { names.add (c->getName()); }
        juce::StringArray names;
    } changes;

    uint32_t colour = 0x000000FF;
    auto* chip = place (window, new SxColorChipImageListSlider ("shadow", nullptr, "Shadow", &colour, items.get(), "Shadows", false), 300);
    chip->changeCallback = &changes;
    EXPECT_EQ (chip->picker->getBounds(), juce::Rectangle<int> (300 - 105, 25, 44, 23));
    EXPECT_EQ (chip->picker->getName(), "shadowColor");
    EXPECT_EQ (chip->imageList->getX(), 300 - 55);
    // Called directly, as if the picker had reported a choice. The row has to write the colour
    // through its pointer, report the change under the picker's name rather than its own, and show
    // the colour on the picker.
    chip->colorPicked (chip->picker, 0xFF0000FF);
    EXPECT_EQ (colour, 0xFF0000FFu);
    EXPECT_EQ (changes.names.joinIntoString (","), "shadowColor");
    EXPECT_EQ (chip->picker->getPackedColour(), 0xFF0000FFu);
}

TEST (ImageListSliderRows, TheColourSwatchRowSelectsOnlyThroughItsSecondSelection)
{
    KitTestWindow window;
    RowItems items (4);
    uint32_t colour = 0x204080ffu;
    auto* row = place (window, new SxLabelImageListSliderWithColorPickerInImageList ("fillTexture", nullptr, "Fill", "Fill Colour", &colour, items.get(), "Fills", false, false, {}), 300);

    // 5 pixels narrower than its parent; the slider ends 65 short of the row's width
    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 0, 295, 60));
    EXPECT_EQ (row->label->getName(), "SxLabelImageListSliderWithColorPickerInImageListLabel");
    EXPECT_EQ (row->label->getPosition(), juce::Point<int> (0, 5));
    // The slider is 230 wide from x 5, so it ends at 235, 5 pixels before the list at 240.
    EXPECT_EQ (row->slider->getBounds(), juce::Rectangle<int> (5, 18, 295 - 65, 34));
    EXPECT_EQ (row->imageList->getBounds(), juce::Rectangle<int> (295 - 55, 10, 50, 50));
    EXPECT_EQ (row->imageList->getName(), "fillTexture");
    EXPECT_EQ (row->imageList->title, "Fills");
    EXPECT_EQ (row->imageList->colorLabelText, "Fill Colour");
    // The list holds the caller's own pointer, not a copy of the colour, so the variable has to
    // outlive its use there.
    EXPECT_EQ (row->imageList->colorValue, &colour);
    EXPECT_EQ (row->imageList->itemCount, 4);

    row->selectSecondImage ("Item2");
    EXPECT_EQ (row->imageList->selectedIndex, 2);
    // In this row selectImage() leaves the list alone; had it acted, the index would now be 3.
    row->selectImage ("Item3");
    EXPECT_EQ (row->imageList->selectedIndex, 2);

    float amount = 0.75f;
    row->setValuePointer (&amount);
    row->update();
    EXPECT_FLOAT_EQ ((float) row->slider->getValue(), 0.75f);
    // Refreshing the slider value must not disturb the selection either.
    EXPECT_EQ (row->imageList->selectedIndex, 2);

    auto* bare = place (window, new SxLabelImageListSliderWithColorPickerInImageList ("bare", nullptr, {}, "Fill Colour", &colour, items.get(), "Fills", false, false, {}), 300);
    // The empty caption rules out the list here too, even with a colour and items given, and both
    // selection calls must cope with that.
    EXPECT_EQ (bare->imageList, nullptr);
    bare->selectImage ("Item1");
    bare->selectSecondImage ("Item1");
    bare->update();
}
