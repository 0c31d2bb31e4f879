// Easing curves (worked from their formulas), the eased animator and the spinner.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/animation/ActivityIndicator.h"
#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/animation/SxEasing.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (Easing, EveryCurveRunsFromTheStartToTheTarget)
{
    const float b = 12.0f, c = -30.0f, d = 400.0f;

    for (int curve = 0; curve <= 17; ++curve)
    {
        EXPECT_NEAR (easeValue (curve, 0.0f, b, c, d), b, 1.0e-4f) << curve;
        EXPECT_NEAR (easeValue (curve, d, b, c, d), b + c, 1.0e-4f) << curve;
    }
}

TEST (Easing, CurvesMatchTheirFormulasAtChosenPoints)
{
    const float b = 10.0f, c = 100.0f, d = 1.0f;

    // bounce out at half time: 7.5625 (0.5 - 0.54545456)^2 + 0.75 = 0.765625
    EXPECT_NEAR (easeValue (16, 0.5f, b, c, d), b + 0.765625f * c, 1.0e-3f);
    // sine out at half time: sin (pi / 4)
    EXPECT_NEAR (easeValue (1, 0.5f, b, c, d), b + c * std::sin (0.7853982f), 1.0e-3f);
    // the in-out curves pass the middle at b + c / 2
    for (int curve : { 2, 5, 8, 11, 14, 17 })
        EXPECT_NEAR (easeValue (curve, 0.5f, b, c, d), b + c / 2, 1.0e-3f) << curve;

    // back in dips below the start (about b - 0.1 c); back out overshoots (about b + 1.1 c)
    float lowest = b, highest = b;

    for (int i = 0; i <= 100; ++i)
    {
        lowest = juce::jmin (lowest, easeValue (9, (float) i / 100.0f, b, c, d));
        highest = juce::jmax (highest, easeValue (10, (float) i / 100.0f, b, c, d));
    }

    EXPECT_NEAR (lowest, b - 0.1f * c, 0.01f * c);
    EXPECT_NEAR (highest, b + 1.1f * c, 0.01f * c);

    // elastic out at a quarter: sin ((0.25 - 0.075) 2 pi / 0.3) 2^-2.5 c + c + b
    const double expected = std::sin ((0.25 - 0.075) * 6.2831855 / 0.3) * std::pow (2.0, -2.5) * 100.0 + 110.0;
    EXPECT_NEAR (easeValue (13, 0.25f, b, c, d), (float) expected, 1.0e-3f);
}

TEST (Easing, UnknownCurvesGiveZeroAndAnEmptyDurationGivesTheTarget)
{
    EXPECT_EQ (easeValue (18, 0.5f, 3.0f, 4.0f, 1.0f), 0.0f);
    EXPECT_EQ (easeValue (-1, 0.5f, 3.0f, 4.0f, 1.0f), 0.0f);

    for (int curve = 0; curve <= 17; ++curve)
    {
        for (float d : { 0.0f, -5.0f })
        {
            const float v = easeValue (curve, 0.0f, 3.0f, 4.0f, d);
            EXPECT_FALSE (std::isnan (v)) << curve;
            EXPECT_EQ (v, 7.0f) << curve;
        }
    }
}

//==============================================================================
namespace
{
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};
} // namespace

TEST (Animator, AZeroDurationEndsAtTheFirstTickAtTheDestination)
{
    KitTestWindow window;
    EaseComponentAnimator animator;
    juce::Component box;
    window.app->addAndMakeVisible (box);
    box.setBounds ("10, 10, left + parent.width - 100, top + 20");
    EXPECT_NE (box.getPositioner(), nullptr);

    animator.animateComponent (&box, { 200, 100, 80, 40 }, 1.0f, 0, false, 0.5, 0.5, 9);
    EXPECT_EQ (box.getPositioner(), nullptr); // the expression no longer pulls it back
    EXPECT_TRUE (animator.isAnimating (&box));
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! animator.isAnimating(); }));
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (200, 100, 80, 40));
}

TEST (Animator, BackOutOvershootsAndLandsExactly)
{
    KitTestWindow window;
    EaseComponentAnimator animator;
    ChangeCounter counter;
    animator.addChangeListener (&counter);
    juce::Component box;
    window.app->addAndMakeVisible (box);
    box.setBounds (0, 0, 20, 20);

    animator.animateComponent (&box, { 300, 0, 20, 20 }, 1.0f, 300, false, 0.5, 0.5, 10);
    animator.animateComponent (&box, { 300, 0, 20, 20 }, 1.0f, 300, false, 0.5, 0.5, 10); // same task again
    auto* task = animator.findTaskFor (&box);
    ASSERT_NE (task, nullptr);

    // The slide's frames 10 ms apart, as the animator's ticks take them on a machine that
    // keeps up (a loaded one draws fewer): the overshoot shows in the last part.
    int furthest = 0;

    while (task->useTimeslice (10))
        furthest = juce::jmax (furthest, box.getX());

    EXPECT_GT (furthest, 300);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (300, 0, 20, 20));

    // The animator's next tick ends the finished task.
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! animator.isAnimating(); }));
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (300, 0, 20, 20));
    pumpMessages();
    EXPECT_EQ (counter.changes, 2); // one task started, one ended
    animator.removeChangeListener (&counter);
}

TEST (Animator, FadesAndDeletedComponentsEndCleanly)
{
    KitTestWindow window;
    EaseComponentAnimator animator;
    juce::Component shown;
    window.app->addAndMakeVisible (shown);
    shown.setBounds (0, 0, 30, 30);
    const int children = window.app->getNumChildComponents(); // the main screen's and this one

    animator.fadeIn (&shown, 100); // visible at alpha 1: nothing
    EXPECT_FALSE (animator.isAnimating());

    shown.setVisible (false);
    animator.fadeIn (&shown, 100);
    EXPECT_TRUE (shown.isVisible());
    EXPECT_EQ (shown.getAlpha(), 0.0f);
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! animator.isAnimating(); }));
    EXPECT_EQ (shown.getAlpha(), 1.0f);

    juce::Component hidden;
    animator.fadeOut (&hidden, 100); // not showing: hidden at once, no task
    EXPECT_FALSE (animator.isAnimating());

    animator.fadeOut (&shown, 200); // through a proxy in the same parent
    EXPECT_FALSE (shown.isVisible());
    EXPECT_TRUE (animator.isAnimating());
    EXPECT_EQ (window.app->getNumChildComponents(), children + 1); // and the proxy

    auto* doomed = new juce::Component();
    window.app->addAndMakeVisible (doomed);
    doomed->setBounds (0, 0, 10, 10);
    animator.animateComponent (doomed, { 100, 100, 10, 10 }, 1.0f, 500, false, 1.0, 1.0, 0);
    delete doomed; // its task ends at the next tick without touching it
    ASSERT_TRUE (pumpUntil ([&]
                            { return ! animator.isAnimating(); }));
    EXPECT_EQ (window.app->getNumChildComponents(), children); // the proxy went with its task
}

TEST (Animator, LinkedTasksKeepTheBottomOnTheLinkedTop)
{
    KitTestWindow window;
    auto& animator = window.app->getLinkedAnimator();
    juce::Component sheet, bar;
    window.app->addAndMakeVisible (sheet);
    window.app->addAndMakeVisible (bar);
    sheet.setBounds (0, 0, 100, 50);
    bar.setBounds (0, 200, 100, 20);

    animator.animateComponentLinked (&sheet, { 0, 40, 100, 160 }, 1.0f, 100, false, 1.0, 1.0, 1, &bar);

    const auto start = sheet.getBounds();

    while (animator.isAnimating())
    {
        pumpMessages (5);

        if (animator.isAnimating() && sheet.getBounds() != start)
        {
            EXPECT_EQ (sheet.getBottom(), bar.getY());
        }
    }

    EXPECT_EQ (sheet.getBounds(), juce::Rectangle<int> (0, 40, 100, 160));
}

TEST (ActivityIndicatorTest, TurnsByOneBarPerTickAndComesRoundAfterSixteen)
{
    KitTestWindow window;
    ActivityIndicator spinner;
    window.app->addAndMakeVisible (spinner);
    spinner.setBounds (100, 100, 65, 65);

    // A loaded machine may run two ticks between two looks, so each look pairs the step the
    // next tick shows with the rotation drawn now: a tick draws step k at k bars and then
    // shows k + 1, so what is drawn is always one bar behind the step, modulo sixteen.
    struct Look
    {
        int step;
        juce::AffineTransform transform;
    };
    std::vector<Look> looks;
    spinner.start();
    EXPECT_EQ (spinner.getStep(), 0);
    int lastStep = 0, wraps = 0;

    ASSERT_TRUE (pumpUntil ([&]
                            {
        const int now = spinner.getStep();
        if (now != lastStep)
        {
            wraps += now < lastStep ? 1 : 0;
            lastStep = now;
            looks.push_back ({ now, spinner.getTransform() });
        }
        return wraps >= 1 && looks.size() >= 3; },
                            10000));
    spinner.stop();

    const auto centre = juce::Point<float> (132.5f, 132.5f);
    const float bar = 0.3926991f; // 22.5 degrees

    for (const auto& look : looks)
    {
        auto p = centre + juce::Point<float> (0.0f, -30.0f);
        look.transform.transformPoint (p.x, p.y);
        const float angle = std::atan2 (p.x - centre.x, centre.y - p.y); // -pi..pi, clockwise from up
        const int drawn = (look.step + 15) % 16; // the bar count the last tick drew
        const float off = std::remainder (angle - (float) drawn * bar, 2.0f * juce::MathConstants<float>::pi);
        EXPECT_NEAR (off, 0.0f, 1.0e-4f) << "step " << look.step;

        auto fixed = centre;
        look.transform.transformPoint (fixed.x, fixed.y);
        EXPECT_NEAR (fixed.x, centre.x, 1.0e-3f); // about its centre
        EXPECT_NEAR (fixed.y, centre.y, 1.0e-3f);
    }
    spinner.setTransform ({});
}
