// Labelled image-list rows and the custom image row.

#include "core/image/SxImageRgbaBytes.h"
#include "tests/widgets/ImageListTestSupport.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/colour/SxColorPicker.h"
#include "widgets/colour/SxColorRows.h"
#include "widgets/imagelists/ImageListVariants.h"
#include "widgets/imagelists/SxCustomImageComponent.h"
#include "widgets/imagelists/SxLabelImageLists.h"
#include "widgets/painted/SxLabel.h"

#include <gtest/gtest.h>

namespace
{
/** Everything a custom image row tells its receiver, as text. */
struct RowLog : SxCustomImageComponentCallback
{
    // The flag is the fixed answer to wantsDecodedImage. A log made with false is handed a null
    // image together with the file, which the drop test below relies on.
    explicit RowLog (bool wantsImages = true)
        : wants (wantsImages) {}

    bool wantsDecodedImage() override { return wants; }

    void customImageChosen (SxImageRgbaBytes* image, juce::File file) override
    {
        // A null image reads "null" and a default File reads "none", so a removal logs "chosen
        // null none". Just the file name is kept, because the folder is a temporary path that
        // differs between runs.
        events.add ("chosen " + (image != nullptr ? juce::String (image->width) + "x" + juce::String (image->height) : juce::String ("null")) + " "
                    + (file == juce::File() ? juce::String ("none") : file.getFileName()));
    }

    void customImageChooserCancelled() override { events.add ("cancelled"); }
    void customImageRemoved() override { events.add ("removed"); }

    bool wants;
    juce::StringArray events;
};

/** A PNG file of three vertical bands: red left of x0, green from x0 to x1, blue after. */
juce::File writeBandsPng (const juce::File& folder, const juce::String& name, int width, int height, int x0, int x1)
{
    // The pixels start uncleared, so the three rectangles have to cover the full width, which
    // needs 0 <= x0 <= x1 <= width. With 4000, 1500 and 2500 the bands are 1500, 1000 and 1500
    // pixels wide.
    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Graphics g (image);
    g.setColour (juce::Colours::red);
    g.fillRect (0, 0, x0, height);
    g.setColour (juce::Colour (0, 255, 0));
    g.fillRect (x0, 0, x1 - x0, height);
    g.setColour (juce::Colours::blue);
    g.fillRect (x1, 0, width - x1, height);

    const auto file = folder.getChildFile (name);
    // juce::FileOutputStream appends to a file that already exists, so the name must be new in the
    // folder. Buffered bytes are written out when the stream is destroyed on return, before the
    // caller reads the file.
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

// The bounds string gives left, top, right and bottom, so the row is 256 x 60 at (0, 100). The
// tests that call this delete the row themselves, before their RowLog objects go out of scope,
// since row->callbacks holds bare pointers to those.
SxCustomImageComponent* addCustomRow (KitTestWindow& window)
{
    auto* row = new SxCustomImageComponent ("customImage", "Custom Image");
    window.app->effectControlComponent->addAndMakeVisible (row);
    row->setBounds ("0, 100, left + 256, top + 60");
    return row;
}

/** The first descendant of that type the predicate accepts, depth first. */
template <typename Type, typename Predicate>
Type* findDescendant (juce::Component& parent, Predicate accept)
{
    for (auto* child : parent.getChildren())
    {
        // The null test comes first, so the predicate is called only with a component that really
        // is a Type.
        if (auto* typed = dynamic_cast<Type*> (child); typed != nullptr && accept (*typed))
            return typed;

        if (auto* found = findDescendant<Type> (*child, accept))
            return found;
    }

    return nullptr;
}

void dropFiles (KitTestWindow& window, juce::Component& target, const juce::StringArray& files)
{
    juce::ComponentPeer::DragInfo info;
    info.files = files;
    info.position = window.positionOf (target, target.getLocalBounds().getCentre()).toInt();
    // The move lets the peer find the component under the pointer that takes these files, as in a
    // real drag; the drop is then delivered to it.
    window.peer().handleDragMove (info);
    window.peer().handleDragDrop (info);
    pumpMessages (50); // the library hands the drop over asynchronously
}
} // namespace

//==============================================================================
TEST (LabelImageListRow, CaptionAndListStandWhereTheRowPutsThem)
{
    KitTestWindow window;
    // items.get() hands over bare pointers into this object's vectors, so it is declared before
    // the row and outlives it.
    RowItems items (5);
    auto* row = new SxLabelImageList ("textureList", "Texture", items.get(), "Textures", false, false, "0, 0, left + parent.width, top + parent.height", false, true);
    window.app->addAndMakeVisible (row);
    row->setBounds ("0, 40, left + 300, top + 60");

    EXPECT_EQ (row->getBounds(), juce::Rectangle<int> (0, 40, 300, 60));
    EXPECT_EQ (row->getName(), "");
    // These match the offsets from the right edge that the custom row has: 300 - 220 = 80 for the
    // caption and 300 - 55 = 245 for the list, which leaves 5 pixels free after its 50.
    EXPECT_EQ (row->captionLabel->getBounds(), juce::Rectangle<int> (80, 25, 150, 23));
    EXPECT_EQ (row->imageList->getBounds(), juce::Rectangle<int> (245, 10, 50, 50));
    EXPECT_EQ (row->imageList->getName(), "textureList");
    EXPECT_TRUE (row->imageList->popsOut);
    EXPECT_FALSE (row->imageList->showItemNumbers);
    EXPECT_EQ (row->imageList->title, "Textures");
    EXPECT_EQ (row->imageList->itemNames[4], "Item4");

    row->setSelectedIndex (3);
    EXPECT_EQ (row->imageList->selectedIndex, 3);
    // Item 3 of 5 has the hue 3 / 5 = 0.6. An item is one flat colour and PNG is lossless, so the
    // centre pixel can be compared for equality.
    EXPECT_EQ (colourOfImage (row->imageList->closedButton->getNormalImage()), items.items.colours[3]);
    // A full path selects as well: folder and extension play no part in the match, so this finds
    // "Item1" at index 1.
    row->selectItemByName ("C:\\Items\\Item1.png");
    EXPECT_EQ (row->imageList->selectedIndex, 1);
    delete row;
}

TEST (LabelImageListRow, TheDualRowPutsItsFirstListTwentyPixelsRightOfTheCaptionText)
{
    KitTestWindow window;
    RowItems first (3), second (4);
    auto* row = new SxLabelDualImageList ("paperList", "Paper Texture", first.get(), "colourList", "Colour", second.get(), "Colours", false, false, {});
    window.app->addAndMakeVisible (row);
    row->setBounds ("0, 40, left + 256, top + 60");

    // The text width depends on the font, so it is measured here instead of written down. The
    // lower bound keeps the placement check from passing with a width of zero.
    const int textWidth = row->firstCaptionLabel->getTextWidth();
    EXPECT_GT (textWidth, 60);
    // The list is placed by the text itself and not by the caption's box, which reaches from 2 to
    // 192.
    EXPECT_EQ (row->imageList->getBounds(), juce::Rectangle<int> (textWidth + 20, 10, 50, 50));
    EXPECT_EQ (row->secondImageList->getBounds(), juce::Rectangle<int> (256 - 51, 10, 50, 50));
    EXPECT_EQ (row->firstCaptionLabel->getBounds(), juce::Rectangle<int> (2, 25, 190, 23));
    EXPECT_EQ (row->secondCaptionLabel->getBounds(), juce::Rectangle<int> (256 - 130, 25, 68, 23));
    // The fourth constructor argument serves twice: as the title of the first list and as the name
    // of the second.
    EXPECT_EQ (row->imageList->title, "colourList");
    EXPECT_EQ (row->secondImageList->getName(), "colourList");
    EXPECT_EQ (row->secondImageList->title, "Colours");

    row->selectItemByName ("Item2");
    // Only the second list has an "Item3", as the first ends at "Item2", so this also shows that
    // the two selections go to separate lists.
    row->selectSecondItemByName ("Item3");
    EXPECT_EQ (row->imageList->selectedIndex, 2);
    EXPECT_EQ (row->secondImageList->selectedIndex, 3);
    delete row;
}

TEST (LabelImageListRow, TheMobileDualRowsSecondListIsAColourSwatchListFivePixelsFromTheEdge)
{
    KitTestWindow window;
    window.loadPhoto();
    RowItems first (3), second (4);
    // The row keeps the address of this variable, as the colorValue check shows, so it must
    // outlive the row. The lowest byte is alpha, here ff for opaque.
    uint32_t colour = 0x204080ffu;
    auto* row = new SxMobileLabelDualImageListColorPicker ("paperList", "Paper Texture", first.get(), "Papers", "Fill", second.get(), "fillList", "Fill Colour", &colour, false, false, {});
    window.app->effectControlComponent->addAndMakeVisible (row);
    row->setBounds ("0, 40, left + 256, top + 60");

    EXPECT_EQ (row->getName(), "");
    const int textWidth = row->firstCaptionLabel->getTextWidth();
    EXPECT_EQ (row->imageList->getBounds(), juce::Rectangle<int> (textWidth + 20, 10, 50, 50));
    EXPECT_EQ (row->imageList->getName(), "paperList");
    EXPECT_EQ (row->imageList->title, "Papers");
    EXPECT_EQ (row->firstCaptionLabel->getBounds(), juce::Rectangle<int> (2, 25, 190, 23));
    EXPECT_EQ (row->secondCaptionLabel->getBounds(), juce::Rectangle<int> (256 - 130, 25, 68, 23));
    EXPECT_EQ (row->secondImageList->getBounds(), juce::Rectangle<int> (256 - 55, 10, 50, 50));
    EXPECT_EQ (row->secondImageList->getName(), "fillList");
    EXPECT_EQ (row->secondImageList->title, "fillList");
    EXPECT_EQ (row->secondImageList->colorLabelText, "Fill Colour");
    EXPECT_EQ (row->secondImageList->colorValue, &colour);
    EXPECT_TRUE (row->secondImageList->showItemNumbers);
    EXPECT_EQ (row->secondImageList->itemNames[3], "Item3");

    row->selectItemByName ("Item2");
    row->selectSecondItemByName ("Item3");
    EXPECT_EQ (row->imageList->selectedIndex, 2);
    EXPECT_EQ (row->secondImageList->selectedIndex, 3);

    // update shows the bound colour on the swatch list's colour row once it exists
    row->update();
    // The colour row does not exist until the list has been opened, so the test clicks the closed
    // button and waits for pickerRow before it reads the picker.
    window.click (window.positionOf (*row->secondImageList->closedButton, { 25, 25 }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return row->secondImageList->pickerRow != nullptr; }));
    // The variable is changed behind the row's back; the picker is expected to show the new value
    // after update() has read it through the pointer.
    colour = 0x00ff00ffu;
    row->update();
    EXPECT_EQ (row->secondImageList->pickerRow->picker->getPackedColour(), 0x00ff00ffu);
    delete row;
}

//==============================================================================
TEST (CustomImageRow, PreviewSizesFollowTheLongerSide)
{
    // The longer side becomes 301 and the shorter keeps the ratio: a quarter of 301 is 75.25, and
    // 76 is expected, so the result is not simply cut down.
    EXPECT_EQ (getCustomImagePreviewSize (4000, 1000), juce::Point<int> (301, 76));
    EXPECT_EQ (getCustomImagePreviewSize (1000, 4000), juce::Point<int> (76, 301));
    // A smaller image is enlarged to the same 301.
    EXPECT_EQ (getCustomImagePreviewSize (300, 300), juce::Point<int> (301, 301));
    // A side of zero has no usable ratio and gives the size 0 x 0.
    EXPECT_EQ (getCustomImagePreviewSize (0, 10), juce::Point<int>());
}

TEST (CustomImageRow, ADroppedWideImageShowsTheMiddleQuarterAndReachesEveryReceiver)
{
    KitTestWindow window;
    window.loadPhoto();
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory().wasOk());
    // The green band is 1000 of 4000 pixels, exactly the middle quarter that the thumbnail should
    // show.
    const auto wide = writeBandsPng (folder.getFile(), "wide.png", 4000, 1000, 1500, 2500);
    const auto text = folder.getFile().getChildFile ("notes.txt");
    text.replaceWithText ("not a picture");

    auto* row = addCustomRow (window);
    RowLog wantsImages, fileOnly (false);
    row->callbacks = { &fileOnly, &wantsImages };
    EXPECT_EQ (row->imageButton->getBounds(), juce::Rectangle<int> (256 - 55, 10, 50, 50));
    EXPECT_EQ (row->captionLabel->getBounds(), juce::Rectangle<int> (256 - 220, 25, 150, 23));
    EXPECT_FALSE (row->closeButton->isVisible());

    // a text file first: the drop is taken (a later path matches) but only the first counts
    EXPECT_TRUE (row->isInterestedInFileDrag ({ text.getFullPathName(), wide.getFullPathName() }));
    EXPECT_FALSE (row->isInterestedInFileDrag ({ text.getFullPathName() }));
    // juce::Image compares by shared pixel data, not pixel by pixel, so the later checks tell
    // whether the button still holds this very image.
    const auto placeholder = row->imageButton->getNormalImage();
    dropFiles (window, *row, { text.getFullPathName(), wide.getFullPathName() });
    // hasImage is set even though the text file cannot be decoded. The button keeps its
    // placeholder, the receiver that wants images hears nothing, and the one that wants only files
    // still gets the name.
    EXPECT_TRUE (row->hasImage);
    EXPECT_TRUE (row->closeButton->isVisible());
    EXPECT_EQ (row->imageButton->getNormalImage(), placeholder);
    EXPECT_TRUE (wantsImages.events.isEmpty());
    EXPECT_EQ (fileOnly.events.joinIntoString ("|"), "chosen null notes.txt");

    dropFiles (window, *row, { wide.getFullPathName() });
    EXPECT_EQ (wantsImages.events.joinIntoString ("|"), "chosen 4000x1000 wide.png");
    // This log was not cleared, so the second drop is entry 1. A StringArray gives an empty string
    // for an index past its end, so a lost report fails here without a crash.
    EXPECT_EQ (fileOnly.events[1], "chosen null wide.png");

    // the 200 x 200 square covers the 301 x 76 preview: the middle 25 % of the width
    const auto thumbnail = row->imageButton->getNormalImage();
    ASSERT_EQ (thumbnail.getWidth(), 200);

    // The square shows 76 / 301 of the width, about 1010 of 4000 pixels, or roughly 5 more than
    // the green band on either side. That is about one thumbnail pixel, so the samples at 3 and
    // 196 stay just inside the green.
    for (int x : { 3, 100, 196 })
    {
        const auto c = thumbnail.getPixelAt (x, 100);
        EXPECT_GT (c.getGreen(), 200) << x;
        EXPECT_LT (c.getRed() + c.getBlue(), 40) << x;
    }

    // removing: first the removal, then a null image with no file
    wantsImages.events.clear();
    window.click (window.positionOf (*row->closeButton, { 11, 11 }));
    // One click makes two reports, in this order. A receiver that handles both must accept a null
    // image after the removal.
    EXPECT_EQ (wantsImages.events.joinIntoString ("|"), "removed|chosen null none");
    EXPECT_FALSE (row->hasImage);
    EXPECT_FALSE (row->closeButton->isVisible());
    EXPECT_NE (row->imageButton->getNormalImage(), thumbnail);
    delete row;
}

TEST (CustomImageRow, ATallImageAndAMissingFile)
{
    KitTestWindow window;
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory().wasOk());
    // 1000 x 4000 turned on its side: bands now run top to bottom
    juce::Image tall (juce::Image::RGB, 100, 400, false);
    {
        juce::Graphics g (tall);
        g.fillAll (juce::Colours::red);
        g.setColour (juce::Colour (0, 255, 0));
        g.fillRect (0, 150, 100, 100);
    }
    const auto file = folder.getFile().getChildFile ("tall.jpg");
    {
        // The inner scope destroys the stream, and so completes the file, before the row reads it.
        juce::FileOutputStream out (file);
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (1.0f);
        jpeg.writeImageToStream (tall, out);
    }

    auto* row = addCustomRow (window);
    RowLog log;
    row->callbacks = { &log };
    // The report is checked without pumping messages, so setImageFile must have decoded the file
    // and told the receivers before it returns.
    row->setImageFile (file.getFullPathName(), true);
    EXPECT_EQ (log.events.joinIntoString ("|"), "chosen 100x400 tall.jpg");
    const auto thumbnail = row->imageButton->getNormalImage();
    // The preview is 76 x 301, so the square shows about 101 of the 400 rows, from near 149 to
    // 251. Row 3 of the thumbnail falls just inside the green at 150 to 250. The limits are loose
    // because JPEG is lossy.
    EXPECT_GT (thumbnail.getPixelAt (100, 3).getGreen(), 200);
    EXPECT_LT (thumbnail.getPixelAt (100, 3).getRed(), 60);

    // A file that is missing counts as no image at all: the receiver gets neither image nor file
    // and hasImage goes back to false, unlike the unreadable text file in the drop test.
    row->setImageFile (folder.getFile().getChildFile ("gone.png").getFullPathName(), true);
    EXPECT_EQ (log.events[1], "chosen null none");
    EXPECT_FALSE (row->hasImage);
    delete row;
}

TEST (CustomImageRow, TheChooserReportsAFileOrItsDismissal)
{
    KitTestWindow window;
    window.loadPhoto();
    // With the native chooser off, the dialog is a JUCE component that the poller can find and
    // click. The flag is static, so it is set back at the end for the tests that follow.
    SxCustomImageComponent::useNativeFileChooser = false;
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory().wasOk());
    const auto picture = writeBandsPng (folder.getFile(), "pick.png", 60, 30, 20, 40);

    auto* row = addCustomRow (window);
    RowLog log;
    row->callbacks = { &log };

    for (const bool choose : { false, true })
    {
        // The dialog runs its own modal loop: a poller answers it once it shows, typing the
        // name into its file-name box and pressing its button, once the dialog has taken the
        // name and enabled it, with events through the dialog's own peer.
        bool typed = false, answered = false;
        // The flags are captured by reference and declared before the poller, so they outlive it
        // in each round.
        const Poller answer ([&, choose]
                             {
            auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());

            if (box == nullptr || answered)
                return;

            if (choose && ! typed)
            {
                auto* name = findDescendant<juce::TextEditor> (*box, [] (juce::TextEditor& e) { return e.isShowing(); });
                ASSERT_NE (name, nullptr);
                // The second argument sends the change message, through which the dialog learns of
                // the name. Typing happens once per round; later polls only wait for the button.
                name->setText (picture.getFullPathName(), true);
                typed = true;
            }

            auto* button = findDescendant<juce::TextButton> (*box, [&] (juce::TextButton& t) { return t.getButtonText() == (choose ? "Open" : "Cancel"); });
            ASSERT_NE (button, nullptr);

            if (! button->isEnabled())
                return;

            auto* peer = box->getPeer();
            // The dialog has its own peer, so the position is relative to the dialog and not to
            // the test window.
            const auto centre = box->getLocalPoint (button, button->getLocalBounds().getCentre()).toFloat();
            const auto time = juce::Time::currentTimeMillis() + 5000;
            // Set before the events go out, so that a poll running while they are handled sends no
            // second click.
            answered = true;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, time);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, centre, {}, 1.0f, 0.0f, time + 10); });

        // Keeps the second round's click from being joined to the first as a double click.
        window.waitPastDoubleClick();
        // The dialog's modal loop runs inside this click, so by the time it returns the poller
        // must have answered.
        window.click (window.positionOf (*row->imageButton, { 25, 25 }));
        EXPECT_TRUE (answered);
    }

    EXPECT_EQ (log.events.joinIntoString ("|"), "cancelled|chosen 60x30 pick.png");
    SxCustomImageComponent::useNativeFileChooser = true;
    delete row;
}
