/*
 * Runs component animations as a list of tasks driven by one shared timer. Starting an animation
 * finds or adds the component's task, resets it from the component's present state and makes sure
 * the timer runs. Each tick hands the elapsed time to the tasks, which ease bounds and alpha on
 * the component or on a snapshot proxy, and drops those that report they are done. A task owns its
 * proxy, so removing the task removes the picture too. The linked variant replaces the step and
 * final bounds so that the bottom edge follows another component.
 */
#include "widgets/animation/EaseComponentAnimator.h"

#include "widgets/animation/SxEasing.h"

#include <cmath>

namespace
{
/** A snapshot of a component that is animated in its place. */
class ProxyComponent : public juce::Component
{
public:
    explicit ProxyComponent (juce::Component& c)
    {
        // The snapshot leaves out the component's own alpha, which is why the alpha is set on the
        // proxy separately below.
        image = c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
        setWantsKeyboardFocus (false);
        setBounds (c.getBounds());
        setTransform (c.getTransform());
        setAlpha (c.getAlpha());
        setInterceptsMouseClicks (false, false);

        // Sharing the parent lets the copied bounds and transform mean the same for both. A
        // component that is itself a desktop window gets a proxy window of the same style that
        // takes no key presses.
        if (auto* parent = c.getParentComponent())
            parent->addAndMakeVisible (this);
        else if (c.isOnDesktop() && c.getPeer() != nullptr)
            addToDesktop (c.getPeer()->getStyleFlags() | juce::ComponentPeer::windowIgnoresKeyPresses);

        setVisible (true);
        toBehind (&c);
    }

    void paint (juce::Graphics& g) override
    {
        g.setOpacity (1.0f);
        // The picture is stretched to the current bounds, so a resize scales the snapshot and does
        // not lay out the real component at each step.
        g.drawImage (image, getLocalBounds().toFloat());
    }

private:
    juce::Image image;
};
} // namespace

//==============================================================================
EaseComponentAnimatorAnimationTask::EaseComponentAnimatorAnimationTask (juce::Component* c)
    : component (c)
{
}

EaseComponentAnimatorAnimationTask::~EaseComponentAnimatorAnimationTask()
{
    deleteProxy();
}

void EaseComponentAnimatorAnimationTask::deleteProxy()
{
    // The proxy sits in the component's parent; a parent that deletes its children may have
    // taken it already, which the weak reference shows.
    delete proxy.getComponent();
    proxy = nullptr;
}

juce::Component* EaseComponentAnimatorAnimationTask::getTarget() const noexcept
{
    return proxy != nullptr ? proxy.getComponent() : component.getComponent();
}

float EaseComponentAnimatorAnimationTask::eased (double start, double end) const noexcept
{
    // The curve takes the start and the change, not the end: going from 100 to 300 passes 100 and
    // 200.
    return easeValue (curve, (float) msElapsed, (float) start, (float) (end - start), (float) msTotal);
}

void EaseComponentAnimatorAnimationTask::reset (const juce::Rectangle<int>& finalBounds, float finalAlpha, int durationMs, bool useProxy, double, double, int curveNumber)
{
    msElapsed = 0;
    // A duration of 0 or less becomes 1 ms, which keeps the division by msTotal valid.
    msTotal = juce::jmax (1, durationMs);
    destination = finalBounds;
    destAlpha = finalAlpha;
    curve = curveNumber;

    auto* c = component.getComponent();

    if (c == nullptr)
        return;

    // When neither bounds nor alpha differ, both flags stay false and the first tick finishes the
    // task.
    isMoving = finalBounds != c->getBounds();
    isFading = (float) c->getAlpha() != finalAlpha;
    startLeft = c->getX();
    startTop = c->getY();
    startRight = c->getX() + c->getWidth();
    startBottom = c->getY() + c->getHeight();
    startAlpha = c->getAlpha();

    if (useProxy)
    {
        deleteProxy();
        // The snapshot is taken here, before the component is hidden below.
        proxy = new ProxyComponent (*c);
    }
    else
    {
        deleteProxy();
    }

    // Without a proxy this also shows a component that was hidden before the animation.
    c->setVisible (! useProxy);
}

juce::Rectangle<int> EaseComponentAnimatorAnimationTask::getStepBounds() const
{
    // Left and top are truncated while right and bottom are rounded up, so at positive coordinates
    // the step covers the whole eased area: edges 10.6 and 50.2 become 10 and 51, a width of 41.
    const int x = (int) eased (startLeft, destination.getX());
    const int y = (int) eased (startTop, destination.getY());
    const int right = (int) std::ceil (eased (startRight, destination.getRight()));
    const int bottom = (int) std::ceil (eased (startBottom, destination.getBottom()));
    return { x, y, right - x, bottom - y };
}

bool EaseComponentAnimatorAnimationTask::useTimeslice (int elapsedMs)
{
    auto* target = getTarget();

    // Neither the component nor a proxy is left, so there is nothing to move; returning false gets
    // the task erased.
    if (target == nullptr)
    {
        moveToFinalDestination();
        return false;
    }

    msElapsed += elapsedMs;

    // A task of no duration ends at its first tick (0 / 0 would never reach the end).
    const double progress = msTotal > 0 ? (double) msElapsed / (double) msTotal : 1.0;

    if (progress < 0.0 || progress >= 1.0)
    {
        moveToFinalDestination();
        return false;
    }

    bool busy = false;

    if (isMoving)
    {
        const auto bounds = getStepBounds();

        // A step that rounds to the destination does not count as busy, so a pure move can end
        // before its time is up.
        if (bounds != destination)
        {
            target->setBounds (bounds);
            busy = true;
        }
    }

    if (isFading)
    {
        // A fade keeps the task alive until the full duration has passed, even when the move has
        // already arrived.
        target->setAlpha (eased (startAlpha, destAlpha));
        return true;
    }

    if (busy)
        return true;

    moveToFinalDestination();
    return false;
}

void EaseComponentAnimatorAnimationTask::showComponentAfterProxy()
{
    // Visibility is touched only when a proxy stood in for the component. After a fade to alpha 0
    // the component stays hidden; otherwise it takes the proxy's place.
    if (proxy != nullptr && component != nullptr)
        component->setVisible (destAlpha > 0.0);
}

void EaseComponentAnimatorAnimationTask::moveToFinalDestination()
{
    if (auto* c = component.getComponent())
    {
        c->setAlpha ((float) destAlpha);
        c->setBounds (destination);
        showComponentAfterProxy();
    }
}

//==============================================================================
EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask (juce::Component* c, juce::Component* linked)
    : EaseComponentAnimatorAnimationTask (c), linkedComponent (linked)
{
}

bool EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::useTimeslice (int elapsedMs)
{
    // getStepBounds reads the linked component without a check of its own, so a task whose linked
    // component has gone must finish here.
    if (linkedComponent == nullptr)
    {
        moveToFinalDestination();
        return false;
    }

    return EaseComponentAnimatorAnimationTask::useTimeslice (elapsedMs);
}

juce::Rectangle<int> EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::getStepBounds() const
{
    const int x = (int) eased (startLeft, destination.getX());
    const int y = (int) eased (startTop, destination.getY());
    const int right = (int) eased (startRight, destination.getRight());
    // The height follows from the linked component's present position: with y = 100 and a linked
    // top of 340 it is 240, whatever height the destination asks for.
    return { x, y, right - x, linkedComponent->getY() - y };
}

void EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask::moveToFinalDestination()
{
    if (auto* c = component.getComponent())
    {
        c->setAlpha ((float) destAlpha);
        // The linked component may be gone by now; the destination's own bottom edge is used then.
        const int linkedTop = linkedComponent != nullptr ? linkedComponent->getY() : destination.getBottom();
        c->setBounds (destination.getX(), destination.getY(), destination.getWidth(), linkedTop - destination.getY());
        showComponentAfterProxy();
    }
}

//==============================================================================
EaseComponentAnimator::EaseComponentAnimator() = default;

EaseComponentAnimator::~EaseComponentAnimator()
{
    while (! tasks.empty())
        tasks.pop_back();

    stopTimer();
}

void EaseComponentAnimator::addTask (std::unique_ptr<EaseComponentAnimatorAnimationTask> task)
{
    tasks.push_back (std::move (task));
    sendChangeMessage();
}

void EaseComponentAnimator::startTicking()
{
    if (! isTimerRunning())
    {
        // The clock is read only when the timer starts, so the first tick does not count the idle
        // time before it.
        lastTime = juce::Time::getMillisecondCounter();
        startTimer (10);
    }
}

void EaseComponentAnimator::animateComponent (juce::Component* c, const juce::Rectangle<int>& finalBounds, float finalAlpha, int durationMs, bool useProxy, double startSpeed, double endSpeed, int curve)
{
    if (c == nullptr)
        return;

    c->setPositioner (nullptr);
    auto* task = findTaskFor (c);

    if (task == nullptr)
    {
        addTask (std::make_unique<EaseComponentAnimatorAnimationTask> (c));
        // addTask appends and its change message is delivered later, so the last entry is still
        // the new task.
        task = tasks.back().get();
    }

    task->reset (finalBounds, finalAlpha, durationMs, useProxy, startSpeed, endSpeed, curve);
    startTicking();
}

void EaseComponentAnimatorLinkedBottomToTopComponent::animateComponentLinked (juce::Component* c, const juce::Rectangle<int>& finalBounds, float finalAlpha, int durationMs, bool useProxy, double startSpeed, double endSpeed, int curve, juce::Component* linked)
{
    if (c == nullptr)
        return;

    auto* task = findTaskFor (c);

    if (task == nullptr)
    {
        addTask (std::make_unique<EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask> (c, linked));
        task = findTaskFor (c);
    }

    task->reset (finalBounds, finalAlpha, durationMs, useProxy, startSpeed, endSpeed, curve);
    startTicking();
}

void EaseComponentAnimator::fadeOut (juce::Component* c, int durationMs)
{
    if (c == nullptr)
        return;

    // Aiming at the present destination lets a component that is already moving carry on while it
    // fades: one on its way to x = 300 still heads for 300.
    if (c->isShowing() && durationMs > 0)
        animateComponent (c, getComponentDestination (c), 0.0f, durationMs, true, 1.0, 1.0, (int) SxEasingCurve::sineOut);

    c->setVisible (false);
}

void EaseComponentAnimator::fadeIn (juce::Component* c, int durationMs)
{
    if (c == nullptr || (c->isVisible() && c->getAlpha() == 1.0f))
        return;

    // Alpha goes to 0 before the component is shown, so it does not flash at full strength, and
    // the task then reads 0 as its starting alpha.
    c->setAlpha (0.0f);
    c->setVisible (true);
    animateComponent (c, getComponentDestination (c), 1.0f, durationMs, false, 1.0, 1.0, (int) SxEasingCurve::sineIn);
}

void EaseComponentAnimator::cancelAnimation (juce::Component* c, bool moveToFinalPosition)
{
    for (auto it = tasks.begin(); it != tasks.end(); ++it)
    {
        if ((*it)->component.getComponent() == c)
        {
            if (moveToFinalPosition)
                (*it)->moveToFinalDestination();

            tasks.erase (it);
            sendChangeMessage();
            // Erasing invalidates the iterator, so the loop must end here; the animate methods
            // reuse an existing task, so a component has no second one to look for.
            return;
        }
    }
}

void EaseComponentAnimator::cancelAllAnimations (bool moveComponentsToFinalPositions)
{
    if (tasks.empty())
        return;

    if (moveComponentsToFinalPositions)
        for (auto it = tasks.rbegin(); it != tasks.rend(); ++it)
            (*it)->moveToFinalDestination();

    tasks.clear();
    sendChangeMessage();
}

juce::Rectangle<int> EaseComponentAnimator::getComponentDestination (juce::Component* c)
{
    if (auto* task = findTaskFor (c))
        return task->destination;

    return c != nullptr ? c->getBounds() : juce::Rectangle<int>();
}

bool EaseComponentAnimator::isAnimating (juce::Component* c) const noexcept
{
    return findTaskFor (c) != nullptr;
}

bool EaseComponentAnimator::isAnimating() const noexcept
{
    return ! tasks.empty();
}

EaseComponentAnimatorAnimationTask* EaseComponentAnimator::findTaskFor (juce::Component* c) const noexcept
{
    for (auto it = tasks.rbegin(); it != tasks.rend(); ++it)
        if (c != nullptr && (*it)->component.getComponent() == c)
            return it->get();

    return nullptr;
}

void EaseComponentAnimator::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();

    if (lastTime == 0 || lastTime == now)
        lastTime = now;

    // unsigned difference: right across the counter's wrap
    const auto elapsed = (int) (now - lastTime);

    // Going backwards, an erase shifts only tasks already visited. The index is checked again
    // because moving a component runs its resize callbacks at once, and those may cancel tasks and
    // shorten the list.
    for (int i = (int) tasks.size(); --i >= 0;)
    {
        if (i >= (int) tasks.size())
            continue;

        if (! tasks[(size_t) i]->useTimeslice (elapsed))
        {
            tasks.erase (tasks.begin() + i);
            sendChangeMessage();
        }
    }

    lastTime = now;

    // The timer rests while there is nothing to animate; startTicking starts it again with a fresh
    // clock.
    if (tasks.empty())
        stopTimer();
}
