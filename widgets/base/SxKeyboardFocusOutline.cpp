/*
 * Keeps a ring around the focused control while keys steer the focus. Focus changes, reparenting
 * of the target and keyboardMovedFocus all go through followFocus, which picks a control or null
 * and hands it to setTarget; setTarget swaps the listener and the ring, and placeRing fits the
 * ring to the control. A mouse press clears followingKeyboard, so later focus changes choose null
 * until a key sets it again.
 */
#include "widgets/base/SxKeyboardFocusOutline.h"

#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxSharedInstance.h"

namespace
{
constexpr int ringThickness = 2;

/** Draws the ring; transparent to the mouse and the keyboard. */
struct FocusRing : juce::Component
{
    FocusRing()
    {
        setName ("sxFocusOutline");
        setInterceptsMouseClicks (false, false);
        setWantsKeyboardFocus (false);
    }

    void paint (juce::Graphics& g) override
    {
        g.setColour (kitCyan);
        const auto half = (float) ringThickness * 0.5f;
        // The stroke is centred on its path, so pulling the path in by half the thickness (1 of 2
        // pixels) keeps the whole line inside the ring's bounds.
        g.drawRoundedRectangle (getLocalBounds().toFloat().reduced (half), 3.0f, (float) ringThickness);
    }
};

SxKeyboardFocusOutline& outline()
{
    return getSharedInstanceDeletedAtShutdown<SxKeyboardFocusOutline>();
}
} // namespace

//==============================================================================
SxKeyboardFocusOutline::SxKeyboardFocusOutline()
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::Desktop::getInstance().addFocusChangeListener (this);
    juce::Desktop::getInstance().addGlobalMouseListener (this);
}

SxKeyboardFocusOutline::~SxKeyboardFocusOutline()
{
    setTarget (nullptr);
    juce::Desktop::getInstance().removeGlobalMouseListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void SxKeyboardFocusOutline::keyboardMovedFocus()
{
    auto& o = outline();
    o.followingKeyboard = true;
    o.followFocus(); // the focus may already be where the key sent it
}

juce::Component* SxKeyboardFocusOutline::getOutlinedComponent()
{
    auto& o = outline();
    return o.ring != nullptr && o.ring->isVisible() ? o.target.getComponent() : nullptr;
}

juce::Component* SxKeyboardFocusOutline::getRing()
{
    return outline().ring.getComponent();
}

bool SxKeyboardFocusOutline::isFollowingKeyboard()
{
    return outline().followingKeyboard;
}

//==============================================================================
void SxKeyboardFocusOutline::globalFocusChanged (juce::Component*)
{
    followFocus();
}

void SxKeyboardFocusOutline::mouseDown (const juce::MouseEvent&)
{
    followingKeyboard = false;
    setTarget (nullptr);
}

bool SxKeyboardFocusOutline::deservesRing (juce::Component& c)
{
    // The window and the component that fills it hold the focus between controls.
    auto* parent = c.getParentComponent();
    return parent != nullptr && parent->getParentComponent() != nullptr;
}

void SxKeyboardFocusOutline::followFocus()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    setTarget (followingKeyboard && focused != nullptr && deservesRing (*focused) ? focused : nullptr);
}

void SxKeyboardFocusOutline::setTarget (juce::Component* newTarget)
{
    // The same control in the same parent only needs its ring placed again. A control moved to
    // another parent, or one whose ring is gone, falls through and gets a new ring.
    if (newTarget == target.getComponent() && (newTarget == nullptr || (ring != nullptr && ring->getParentComponent() == newTarget->getParentComponent())))
    {
        placeRing();
        return;
    }

    if (auto* old = target.getComponent())
        old->removeComponentListener (this);

    removeRing();
    target = newTarget;

    if (newTarget == nullptr)
        return;

    newTarget->addComponentListener (this);
    auto* parent = newTarget->getParentComponent();
    auto* made = new FocusRing();
    ring = made;
    // The parent is not null here, because a non-null target has passed deservesRing. A control at
    // index 2 gets its ring at 3, directly in front; the ring is added hidden and placeRing shows
    // it once it has bounds.
    parent->addChildComponent (made, parent->getIndexOfChildComponent (newTarget) + 1);
    placeRing();
}

void SxKeyboardFocusOutline::placeRing()
{
    auto* t = target.getComponent();
    auto* r = ring.getComponent();

    if (t == nullptr || r == nullptr || r->getParentComponent() != t->getParentComponent())
        return;

    // Around the control where its parent leaves room, on its edge where it does not.
    const auto area = t->getBounds().expanded (ringThickness).getIntersection (t->getParentComponent()->getLocalBounds());
    // A control at (0, 10, 50, 20) in a 100 by 100 parent gives (0, 8, 52, 24): the left side lies
    // on the control's edge, the others outside it.
    r->setBounds (area);
    r->setVisible (t->isVisible() && ! area.isEmpty());
}

void SxKeyboardFocusOutline::removeRing()
{
    // Null when the parent has already deleted the ring with its other children, so it is not
    // deleted twice.
    if (auto* r = ring.getComponent())
        delete r; // leaves its parent as it goes

    ring = nullptr;
}
