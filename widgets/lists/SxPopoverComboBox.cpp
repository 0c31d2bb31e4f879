/*
 * Implements a pop-up item list and a strip of captioned picture buttons. In the list, the add
 * methods create buttons named by index, showPopover lays them out in a scroller and hands that to
 * a modal call-out, and buttonClicked turns the name back into an index. A choice or a dismissal
 * ends in deleteWhenIdle, whose queued message deletes the list, and the destructor closes the
 * call-out if it is still there. The strip collects buttons and captions in parallel arrays, which
 * buildTiles turns into children.
 */
#include "widgets/lists/SxPopoverComboBox.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/lookandfeel/SxNoDisableButton.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/popups/SxCallOutBox.h"

//==============================================================================
SxPopoverComboBox::SxPopoverComboBox (const juce::String& name, int width, int maxHeight, bool flag)
    : SxComponent ({}), popoverWidth (width), maxPopoverHeight (maxHeight), callOutFlag (flag)
{
    setName (name);
}

SxPopoverComboBox::~SxPopoverComboBox()
{
    // Comes first so that the scroller is back from an open call-out before it is deleted. The
    // loop below must also run before that deletion, while the button pointers can still be read.
    closeCallOut();

    // Buttons not yet in the list are the list's own; the rest go with the scroller.
    for (auto& item : items)
        if (item->button != nullptr && item->button->getParentComponent() == nullptr)
            delete item->button;

    delete scroller;
    scroller = nullptr;
    listComponent = nullptr;
    items.clear();
    deleteAllChildren();
}

void SxPopoverComboBox::setItemHeight (int height)
{
    itemHeight = height;
}

juce::ImageButton* SxPopoverComboBox::appendItem (const juce::String& text, const juce::Image& normal, float normalOpacity, const juce::Image& highlight, int fontHeight, juce::Colour textColour)
{
    // Taken before the item is stored, so the first item gets 0. The button's name carries this
    // number to buttonClicked, which relies on items keeping their order.
    const int index = (int) items.size();
    auto* button = new SxImageButton ({});
    button->setKitImages (false, true, false, normal, normalOpacity, {}, highlight, 1.0f, {}, highlight, 1.0f, {}, 0.0f);
    button->addListener (this);
    button->setName (juce::String (index));

    auto* label = new juce::Label ("popovercomboBoxLabel" + juce::String (index), text);
    label->setFont (juce::Font ((float) fontHeight, juce::Font::plain));
    label->setColour (juce::Label::textColourId, textColour);
    // Leaves the caption as child 0, where addDisabledItem looks for it.
    button->removeAllChildren();
    button->addAndMakeVisible (label);
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    label->setBounds ("0, 0, left + parent.width, top + parent.height");

    auto item = std::make_unique<Item>();
    item->text = text;
    item->button = button;
    items.push_back (std::move (item));
    return button;
}

void SxPopoverComboBox::addItem (const juce::String& text, int fontHeight, juce::Colour textColour)
{
    const auto highlight = getKitImage (uiImageShareTableButtonDown);
    appendItem (text, highlight, 0.0f, highlight, fontHeight, textColour);
}

void SxPopoverComboBox::addDisabledItem (const juce::String& text, int fontHeight, juce::Colour textColour)
{
    const auto highlight = getKitImage (uiImageShareTableButtonDown);
    auto* button = appendItem (text, highlight, 0.0f, highlight, fontHeight, textColour);
    button->setEnabled (false);

    // A JUCE component counts as disabled when its parent is, so the caption needs its own look to
    // avoid being drawn greyed.
    if (auto* label = button->getChildComponent (0))
        label->setLookAndFeel (&getSharedNoDisableLookAndFeel());
}

void SxPopoverComboBox::addImageItem (const juce::String& text, const juce::Image& image)
{
    appendItem (text, image, 0.9f, image, 14, kitCaptionColour);
}

void SxPopoverComboBox::showPopover (juce::Component* anchor)
{
    auto* app = getAppComponentAccess();
    jassert (app != nullptr && anchor != nullptr); // a pop-over opens inside the application

    // An open call-out already holds the scroller, so a second request while it is showing is
    // ignored.
    if (app == nullptr || anchor == nullptr || callOutBox != nullptr)
        return;

    const int n = (int) items.size();
    // The 3 extra pixels hold the separator. At the default height of 32 the step is 35, so ten
    // items need 350; with a maximum of 200 the scroller is 200 high and the rest is reached by
    // scrolling.
    const int step = itemHeight + 3;
    const int height = juce::jmin (step * n, maxPopoverHeight);

    if (scroller == nullptr)
    {
        scroller = new SxScroller ("SxPopoverComponentScroller");
        addAndMakeVisible (scroller);
        scroller->setInterceptsMouseClicks (true, true);
        scroller->setScrollBarsShown (true, false);
        scroller->setScrollBarThickness (10);
        scroller->horizontalDrag = false;
        listComponent = new SxComponent ("SxLayoutComponentScrollerInsideComponent");
        scroller->setViewedComponent (listComponent, true);
    }

    scroller->setBounds (0, 0, popoverWidth, height);

    // Separators of an earlier showing go; the item buttons stay the list's.
    for (int i = listComponent->getNumChildComponents(); --i >= 0;)
    {
        // Every child is detached, counting down so that removals don't shift the indices still to
        // visit. Only separators are deleted, as the items still point to their buttons, which are
        // added again below.
        auto* child = listComponent->getChildComponent (i);
        listComponent->removeChildComponent (i);
        const bool isItem = std::any_of (items.begin(), items.end(), [child] (auto& item)
                                         { return item->button == child; });

        if (! isItem)
            delete child;
    }

    // The content gets the full, uncapped height; the difference from the scroller's height is
    // what can be scrolled.
    listComponent->setSize (popoverWidth, step * n);
    const auto separator = getKitImage (uiImageBreakerBarShare);

    for (int i = 0; i < n; ++i)
    {
        auto* button = items[(size_t) i]->button;
        listComponent->addAndMakeVisible (button);
        button->setBounds (0, i * step, listComponent->getWidth(), itemHeight);

        auto* line = new SxImageComponent ({});
        line->setImage (separator, juce::RectanglePlacement::stretchToFit);
        line->setInterceptsMouseClicks (false, false);
        listComponent->addAndMakeVisible (line);
        // With a step of 35, item 2 covers y 70 to 102, its separator starts at 103 and item 3 at
        // 105.
        line->setBounds (3, i * step + itemHeight + 1, listComponent->getWidth() - 6, separator.getHeight() / 2);
    }

    // Lets a drag that begins on an item button scroll the list. Registering the same listener
    // again at a later showing has no effect.
    listComponent->addMouseListener (scroller, true);

    auto* window = app->getAppContainer().getTopLevelComponent();
    // These bounds are relative to the anchor's parent, so they are converted from the parent's
    // space to the window's, not from the anchor's own.
    auto area = anchor->getBounds();

    if (auto* parent = anchor->getParentComponent())
        area = window->getLocalArea (parent, area);

    callOutBox = new SxCallOutBox (*scroller, area, window, callOutFlag);
    callOutBox->setDismissCallback (this);
    app->enterModalComponent (callOutBox, 0);
}

void SxPopoverComboBox::setItemEnabled (const juce::String& text, bool enabled)
{
    for (auto& item : items)
        if (item->text == text)
            item->button->setEnabled (enabled);
}

juce::String SxPopoverComboBox::getItemText (int index) const
{
    return juce::isPositiveAndBelow (index, (int) items.size()) ? items[(size_t) index]->text : juce::String();
}

void SxPopoverComboBox::buttonClicked (juce::Button* button)
{
    // Between a choice and the queued deletion the list still exists; the flag keeps a further
    // click from being reported in that time.
    if (popoverCallback == nullptr || deletionPending)
        return;

    const int index = button->getName().getIntValue();
    // The callback may delete this list, so no member may be touched after it until the pointer
    // has been checked.
    juce::Component::SafePointer<SxPopoverComboBox> self (this);
    popoverCallback->popoverItemChosen (this, index);

    if (self == nullptr) // the owner deleted the list
        return;

    closeCallOut();
    deleteWhenIdle();
}

void SxPopoverComboBox::controlChanged (juce::Component*)
{
    // The call-out has left modal state and hidden itself.
    juce::Component::SafePointer<SxPopoverComboBox> self (this);

    // callOutBox stays set here: the box is still running this callback, so its deletion waits for
    // the destructor's closeCallOut.
    if (popoverCallback != nullptr)
        popoverCallback->popoverClosed (this);

    if (self != nullptr)
        deleteWhenIdle();
}

void SxPopoverComboBox::closeCallOut()
{
    if (callOutBox == nullptr)
        return;

    // The member is cleared before anything else happens, so a nested call returns at the check
    // above and the box is deleted once.
    auto* box = callOutBox;
    callOutBox = nullptr;

    if (auto* app = getAppComponentAccess())
        app->exitModalComponent (box);

    box->setDismissCallback (nullptr);
    box->dismissed = true; // being deleted is no dismissal
    delete box;

    // The content comes back to the list, unshown.
    if (scroller != nullptr && scroller->getParentComponent() == nullptr)
        addChildComponent (scroller);
}

void SxPopoverComboBox::deleteWhenIdle()
{
    // The call-out or a button of the list may still be on the stack.
    if (deletionPending)
        return;

    deletionPending = true;
    // The safe pointer turns null if the owner deletes the list before the message runs, and
    // deleting null does nothing.
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<SxPopoverComboBox> (this)]
                                     { delete self.getComponent(); });
}

//==============================================================================
SxTiledButtons::SxTiledButtons (bool shouldCentre)
    : SxComponent ({}), centred (shouldCentre)
{
}

SxTiledButtons::~SxTiledButtons()
{
    // Buttons not yet laid out are the strip's own; the rest go with the strip.
    for (auto* button : tileButtons)
        if (button->getParentComponent() == nullptr)
            delete button;

    // Runs after the loop above, which must still be able to ask each button for its parent.
    deleteAllChildren();

    for (auto* image : tileImages)
        delete image;
}

void SxTiledButtons::addButton (const juce::Image& normal, const juce::Image& over, const juce::Image& down, const juce::String& caption)
{
    auto* button = new SxImageButton ("newButton");
    button->setKitImages (true, true, true, normal, 0.9f, {}, over, 1.0f, {}, down, 1.0f, {}, 0.5f);
    // Button and caption share an index in the two arrays; buildTiles pairs them by it, so both
    // must grow together.
    tileButtons.add (button);
    tileLabels.add (caption);
}

void SxTiledButtons::addImage (const juce::Image& image)
{
    auto* component = new SxImageComponent ("newComp");
    component->setImage (image);
    component->setInterceptsMouseClicks (false, false);
    tileImages.add (component);
}

void SxTiledButtons::buildTiles()
{
    jassert (! tileButtons.isEmpty()); // add the buttons first

    if (tileButtons.isEmpty())
        return;

    // A second build keeps the buttons and replaces the strip.
    for (auto* button : tileButtons)
    {
        // Buttons leave the old strip before it is deleted, since they are used again in the new
        // one.
        if (auto* parent = button->getParentComponent())
            parent->removeChildComponent (button);

        button->deleteAllChildren(); // the caption of an earlier build
    }

    // On the first build strip is null, and both this call and the delete do nothing.
    removeChildComponent (strip);
    delete strip;
    removeAllChildren();

    // The first button's picture sets the size for every tile. With a 120 by 80 picture and three
    // buttons, tiles are 60 by 40 at x 0, 60 and 120, and the strip is 180 wide.
    const auto first = tileButtons.getFirst()->getNormalImage();
    const int w = first.getWidth(), h = first.getHeight();
    const int tile = w / 2;
    const int n = tileButtons.size();
    const juce::String stripWidth (tile * n);

    strip = new SxComponent ({});
    addAndMakeVisible (strip);
    strip->setBounds ("0, 0, left + " + stripWidth + ", top + parent.height");

    for (int i = 0; i < n; ++i)
    {
        auto* button = tileButtons[i];
        button->setName (juce::String (i));
        button->setBounds (i * tile, 0, tile, h / 2);
        button->addListener (this);
        strip->addAndMakeVisible (button);
        button->toFront (false);

        auto* label = new juce::Label ("SxTiledButtonsLabel", tileLabels[i]);
        label->setColour (juce::Label::textColourId, kitCaptionColour);
        button->addAndMakeVisible (label);
        // The size must be set before centring, which works from the label's size and its
        // parent's. On a 60-wide tile the label runs from x -65 to 125 and the button clips it,
        // leaving the centred text in the middle.
        label->setSize (190, 23);
        label->setCentreRelative (0.5f, 0.5f);
        label->setJustificationType (juce::Justification::centred);
        label->setInterceptsMouseClicks (false, false);
    }

    // Replaces the left-aligned expression. In a 400-wide component a 180-wide strip starts at 200
    // - 90 = 110, and the expression keeps it centred when the parent's width changes.
    if (centred)
        strip->setBounds ("(parent.width / 2) - (width / 2), 0, left + " + stripWidth + ", top + parent.height");
}
