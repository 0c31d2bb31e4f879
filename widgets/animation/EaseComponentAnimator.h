#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class EaseComponentAnimatorAnimationTask;

//==============================================================================
/** Moves, resizes and fades components along the easing curves (easeValue) on a 10 ms
    timer. Each step is computed from the state at the start, so no error accumulates; a
    component that is animated loses its bounds-expression positioner so its expression no
    longer pulls it back. A change message goes out when a task starts and when one ends.
    Message thread only.
*/
class EaseComponentAnimator : public juce::ChangeBroadcaster,
                              private juce::Timer
{
public:
    EaseComponentAnimator();

    /** Deletes every running task (and its proxy); the components stay where they are. */
    ~EaseComponentAnimator() override;

    /** Animates the component (nothing for null) to finalBounds and finalAlpha over
        durationMs along the numbered curve, restarting its task when it has one. With
        useProxy a snapshot moves in its place while the component is hidden. The speeds are
        accepted for compatibility and do not change the motion.
    */
    virtual void animateComponent (juce::Component* component, const juce::Rectangle<int>& finalBounds, float finalAlpha, int durationMs, bool useProxy, double startSpeed, double endSpeed, int curve);

    /** Fades a showing component out through a proxy (sine out), then hides it; a component
        that is not showing, or a duration of 0 or less, just hides it.
    */
    void fadeOut (juce::Component* component, int durationMs);

    /** Makes the component visible and fades it in from alpha 0 (sine in); nothing when it is
        already visible at alpha 1.
    */
    void fadeIn (juce::Component* component, int durationMs);

    /** Ends the component's task, first moving it to its destination when asked. */
    void cancelAnimation (juce::Component* component, bool moveToFinalPosition);

    /** Ends every task, first moving each component to its destination when asked. */
    void cancelAllAnimations (bool moveComponentsToFinalPositions);

    /** The destination of the component's task, or its current bounds. */
    juce::Rectangle<int> getComponentDestination (juce::Component* component);

    bool isAnimating (juce::Component* component) const noexcept;
    bool isAnimating() const noexcept;

    /** The component's task, or null. */
    EaseComponentAnimatorAnimationTask* findTaskFor (juce::Component* component) const noexcept;

protected:
    /** Appends a task for the component (a change message goes out). */
    void addTask (std::unique_ptr<EaseComponentAnimatorAnimationTask> task);

    /** Starts the tick timer unless it runs. */
    void startTicking();

private:
    void timerCallback() override;

    std::vector<std::unique_ptr<EaseComponentAnimatorAnimationTask>> tasks;
    juce::uint32 lastTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EaseComponentAnimator)
};

//==============================================================================
/** An animator whose tasks keep the animated component's bottom edge on the top edge of a
    linked component at every step (the application component owns one).
*/
class EaseComponentAnimatorLinkedBottomToTopComponent : public EaseComponentAnimator
{
public:
    /** As animateComponent, but the component keeps its positioner, and its bottom follows
        the linked component's top. An existing task keeps the linked component it was
        created with.
    */
    virtual void animateComponentLinked (juce::Component* component, const juce::Rectangle<int>& finalBounds, float finalAlpha, int durationMs, bool useProxy, double startSpeed, double endSpeed, int curve, juce::Component* linkedComponent);
};

//==============================================================================
/** One running animation of one component. */
class EaseComponentAnimatorAnimationTask
{
public:
    explicit EaseComponentAnimatorAnimationTask (juce::Component* component);

    /** Deletes the proxy (if its parent has not already). */
    virtual ~EaseComponentAnimatorAnimationTask();

    /** Starts over from the component's current state towards the new destination. */
    virtual void reset (const juce::Rectangle<int>& finalBounds, float finalAlpha, int durationMs, bool useProxy, double startSpeed, double endSpeed, int curve);

    /** Advances by elapsedMs; returns whether the animation goes on. */
    virtual bool useTimeslice (int elapsedMs);

    /** Puts the component (when it still exists) at the destination bounds and alpha. */
    virtual void moveToFinalDestination();

    juce::Component::SafePointer<juce::Component> component;
    juce::Component::SafePointer<juce::Component> proxy; // owned; deleted with the task
    juce::Rectangle<int> destination;
    double destAlpha = 1.0;
    int msElapsed = 0, msTotal = 1;
    double startLeft = 0, startTop = 0, startRight = 0, startBottom = 0, startAlpha = 1.0;
    bool isMoving = false, isFading = false;
    int curve = 0;

protected:
    /** The proxy when there is one, else the component (null when it was deleted). */
    juce::Component* getTarget() const noexcept;

    /** The eased value from start towards end at the current time. */
    float eased (double start, double end) const noexcept;

    /** The bounds of the current step (the right and bottom edges rounded up). */
    virtual juce::Rectangle<int> getStepBounds() const;

    void deleteProxy();
    void showComponentAfterProxy();
};

/** A task whose bottom edge follows the linked component's top edge. */
class EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask : public EaseComponentAnimatorAnimationTask
{
public:
    EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask (juce::Component* component, juce::Component* linked);

    bool useTimeslice (int elapsedMs) override;
    void moveToFinalDestination() override;

protected:
    /** The right edge truncated; the bottom is the linked component's top. */
    juce::Rectangle<int> getStepBounds() const override;

    juce::Component::SafePointer<juce::Component> linkedComponent;
};
