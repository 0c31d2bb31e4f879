/*
 * Draws, places and dismisses a pop-over bubble around content that someone else owns. Placement
 * works in the parent's coordinates: placeOnTwoSides picks a side, stores the arrow tip in
 * targetPoint and sets the bounds, and makeOutline later turns both into the bubble that paint
 * fills and strokes. Escape and a loss of visibility both lead to inputCompletedWhenModal, where
 * the dismissed flag and the cleared callback keep one dismissal from being reported twice. A
 * receiver therefore has to be set before the box is dismissed.
 */
#include "widgets/popups/SxCallOutBox.h"

#include "widgets/base/SxAppAccess.h"

SxCallOutBox::SxCallOutBox (juce::Component& c, juce::Rectangle<int> area, juce::Component* parent, bool verticalOnlyFlag)
    : juce::CallOutBox (c, area, parent, verticalOnlyFlag), juce::ComponentMovementWatcher (this)
{
}

SxCallOutBox::~SxCallOutBox() = default;

juce::Path SxCallOutBox::makeOutline() const
{
    juce::Path outline;
    const float gap = 4.5f;
    // The path is in the box's own coordinates while targetPoint is in the parent's, hence the
    // subtraction: a box at (100, 50) with its tip at (104, 120) draws the tip at (4, 70). The
    // const_cast is there because the look-and-feel call takes a non-const box.
    outline.addBubble (getLocalArea (&content, content.getLocalBounds().toFloat()).expanded (gap, gap), getLocalBounds().toFloat(), targetPoint - getPosition().toFloat(), getLookAndFeel().getCallOutBoxCornerSize (const_cast<SxCallOutBox&> (*this)), arrowSize * 0.7f);
    return outline;
}

void SxCallOutBox::paint (juce::Graphics& g)
{
    const auto outline = makeOutline();
    g.setColour (juce::Colour::greyLevel (0.23f).withAlpha (backgroundAlpha));
    g.fillPath (outline);
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.strokePath (outline, juce::PathStrokeType (2.0f));
}

bool SxCallOutBox::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::escapeKey)
    {
        inputCompletedWhenModal();
        return true;
    }

    return false;
}

// The match is by identity, so a child of the document component does not pass. Without an
// application or a document the answer is false and the box stays fully modal.
bool SxCallOutBox::canModalEventBeSentToComponent (const juce::Component* target)
{
    if (! allowDocumentInput || target == nullptr)
        return false;

    auto* app = getAppComponentAccess();
    auto* document = app != nullptr ? app->getDocumentAccess() : nullptr;
    return document != nullptr && target == &document->getDocumentComponent();
}

// A null dismissCallbackComponent can mean a deleted component or a receiver that never was one,
// so the flag records which case holds. The cast has to happen here, while the receiver is certain
// to exist. Null removes the receiver.
void SxCallOutBox::setDismissCallback (SxControlChangedCallback* callback)
{
    dismissCallback = callback;
    auto* asComponent = dynamic_cast<juce::Component*> (callback);
    dismissCallbackIsComponent = asComponent != nullptr;
    dismissCallbackComponent = asComponent;
}

SxControlChangedCallback* SxCallOutBox::getDismissCallback() const noexcept
{
    return dismissCallback;
}

void SxCallOutBox::inputCompletedWhenModal()
{
    // Set before anything is hidden: setVisible (false) below can bring on
    // componentVisibilityChanged, which would otherwise start a second dismissal.
    dismissed = true;
    auto* app = getAppComponentAccess();

    if (app != nullptr && app->isShuttingDown())
        return;

    if (app != nullptr)
        app->exitModalComponent (this);
    else if (isCurrentlyModal())
        exitModalState (1);

    setVisible (false);

    if (auto* callback = dismissCallback)
    {
        // The pointer is copied and the members cleared before the call, so a dismissal started
        // from inside controlChanged finds no receiver. No member is touched after the call.
        const bool receiverGone = dismissCallbackIsComponent && dismissCallbackComponent == nullptr;
        dismissCallback = nullptr;
        dismissCallbackComponent = nullptr;

        if (! receiverGone)
            callback->controlChanged (this);
    }
}

void SxCallOutBox::refreshPosition()
{
    updatePosition (targetArea, availableArea);
}

void SxCallOutBox::componentVisibilityChanged()
{
    // isShowing also takes the parents into account, so hiding a parent dismisses the box too.
    if (! isShowing() && ! dismissed)
        inputCompletedWhenModal();
}

//==============================================================================
SxHorizontalCallOutBox::SxHorizontalCallOutBox (juce::Component& c, juce::Rectangle<int> area, juce::Component* parent)
    : SxCallOutBox (c, area, parent, false)
{
    // The base placed the box by its own rule while it was being built; place it again by ours.
    updatePosition (targetArea, availableArea);
}

void SxHorizontalCallOutBox::updatePosition (const juce::Rectangle<int>& newAreaToPointTo, const juce::Rectangle<int>& newAreaToFitIn)
{
    placeOnTwoSides (newAreaToPointTo, newAreaToFitIn, false);
}

void SxCallOutBox::placeOnTwoSides (const juce::Rectangle<int>& newAreaToPointTo, const juce::Rectangle<int>& newAreaToFitIn, bool belowOrAbove)
{
    targetArea = newAreaToPointTo;
    availableArea = newAreaToFitIn;

    const int border = getBorderSize();
    auto newBounds = juce::Rectangle<int> (content.getWidth() + border * 2, content.getHeight() + border * 2);
    const int hw = newBounds.getWidth() / 2, hh = newBounds.getHeight() / 2;
    // Shortening the line keeps the arrow away from the corners: content 100 high with a border of
    // 20 gives hh 70 and hhReduced 30, so along the line the centre moves at most 30 up or down
    // from the target's centre.
    const auto hwReduced = (float) (hw - border * 2), hhReduced = (float) (hh - border * 2);
    // The tip lies this far inside the box's edge. With a border of 20 and an arrowSize of 16 it
    // is 4, so a box with hw 120 has its centre 116 from the target's edge.
    const auto arrowIndent = (float) border - arrowSize;
    const auto fhw = (float) hw, fhh = (float) hh;

    juce::Point<float> targets[2];
    juce::Line<float> lines[2];

    if (belowOrAbove)
    {
        targets[0] = { (float) targetArea.getCentreX(), (float) targetArea.getBottom() };
        targets[1] = { (float) targetArea.getCentreX(), (float) targetArea.getY() };
        lines[0] = { targets[0].translated (-hwReduced, fhh - arrowIndent), targets[0].translated (hwReduced, fhh - arrowIndent) };
        lines[1] = { targets[1].translated (-hwReduced, -(fhh - arrowIndent)), targets[1].translated (hwReduced, -(fhh - arrowIndent)) };
    }
    else
    {
        targets[0] = { (float) targetArea.getRight(), (float) targetArea.getCentreY() };
        targets[1] = { (float) targetArea.getX(), (float) targetArea.getCentreY() };
        lines[0] = { targets[0].translated (fhw - arrowIndent, -hhReduced), targets[0].translated (fhw - arrowIndent, hhReduced) };
        lines[1] = { targets[1].translated (-(fhw - arrowIndent), -hhReduced), targets[1].translated (-(fhw - arrowIndent), hhReduced) };
    }

    const auto centrePointArea = newAreaToFitIn.reduced (hw, hh).toFloat();
    const auto targetCentre = targetArea.getCentre().toFloat();
    float nearest = 1.0e9f;

    for (int i = 0; i < 2; ++i)
    {
        const juce::Line<float> constrained (centrePointArea.getConstrainedPoint (lines[i].getStart()), centrePointArea.getConstrainedPoint (lines[i].getEnd()));
        const auto centre = constrained.findNearestPointTo (targetCentre);
        auto distance = centre.getDistanceFrom (targets[i]);

        // Clamping can make a side that does not fit look near. Take a 240 x 140 box, a fit area
        // 800 wide from 0, a target from x 600 to 700 and an indent of 4: the right line at 816 is
        // clamped to 680, only 20 from its tip, while the left one at 484 fits at distance 116.
        // The penalty makes it 1020 against 116, so left wins.
        if (! centrePointArea.intersects (lines[i]))
            distance += 1000.0f;

        if (distance < nearest)
        {
            nearest = distance;
            targetPoint = targets[i];
            newBounds.setPosition ((int) (centre.x - fhw), (int) (centre.y - fhh));
        }
    }

    setBounds (newBounds);
    refreshPath();
}
