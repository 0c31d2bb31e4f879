// The kit's base: children die with their parent, last first; a panel refreshes every
// control below it; a modal box closes itself on a click outside; due timers never act
// before their time.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/base/SxComponent.h"
#include "widgets/base/SxDueTimers.h"

#include <gtest/gtest.h>

namespace
{
struct Recorder : SxComponent
{
    Recorder (const juce::String& name, std::vector<juce::String>& log)
        : SxComponent (name), deaths (log) {}
    ~Recorder() override { deaths.push_back (getName()); }

    std::vector<juce::String>& deaths;
};

struct CountingControl : SxComponent
{
    CountingControl()
        : SxComponent ("countingControl") {}
    void update() override { ++updates; }
    int updates = 0;
};

struct CountingPanel : SxUIComponent
{
    using SxUIComponent::SxUIComponent;
    void update() override
    {
        ++ownUpdates;
        SxUIComponent::update();
    }
    int ownUpdates = 0;
};

/** Deletes a sibling control when refreshed, as a row that rebuilds itself would. */
struct DeletingControl : SxComponent
{
    DeletingControl()
        : SxComponent ("deletingControl") {}
    void update() override { delete victim; }
    juce::Component* victim = nullptr;
};

struct InputLog : SxModelInputCallback
{
    void modelInputCompleted (SxComponent* c) override
    {
        ++calls;
        last = c;
    }
    int calls = 0;
    SxComponent* last = nullptr;
};
} // namespace

TEST (KitBase, ChildrenAreDeletedWithTheirParentLastFirst)
{
    std::vector<juce::String> deaths;
    auto* parent = new SxComponent ("parent");

    for (auto* name : { "first", "second", "third" })
        parent->addAndMakeVisible (new Recorder (name, deaths));

    delete parent;
    EXPECT_EQ (deaths, (std::vector<juce::String> { "third", "second", "first" }));
}

TEST (KitBase, UpdateRefreshesControlsOncePerEnclosingPanelAndNeverThePanel)
{
    CountingPanel outer ("outerPanel");
    auto* inner = new CountingPanel ("innerPanel");
    auto* control = new CountingControl();
    inner->addAndMakeVisible (control);
    outer.addAndMakeVisible (inner);

    outer.SxUIComponent::update();

    EXPECT_EQ (control->updates, 2);
    EXPECT_EQ (inner->ownUpdates, 1);
    EXPECT_EQ (outer.ownUpdates, 0);
}

TEST (KitBase, UpdateSkipsControlsDeletedEarlierInTheSameWalk)
{
    SxUIComponent panel ("panel");
    auto* victim = new CountingControl();
    auto* killer = new DeletingControl();
    killer->victim = victim;
    panel.addAndMakeVisible (victim);
    panel.addAndMakeVisible (killer); // updated first: children are walked last first

    panel.update(); // ASan would report a call into the deleted control
    EXPECT_EQ (panel.getNumChildComponents(), 1);
}

TEST (KitBase, AClickOutsideAModalComponentWithoutReceiverDoesNothing)
{
    KitTestWindow window;
    auto* box = new SxComponent ("modalBox");
    window.app->addAndMakeVisible (box);
    box->setBounds (500, 300, 100, 100);
    box->enterModalState (false);

    window.click (window.documentPoint (20, 20));
    EXPECT_TRUE (box->isCurrentlyModal());

    InputLog log;
    box->modelInputCallback = &log;
    window.click (window.documentPoint (20, 20));
    EXPECT_EQ (log.calls, 1);
    EXPECT_EQ (log.last, box);
    EXPECT_TRUE (box->isCurrentlyModal()); // the receiver decides what follows

    box->exitModalState (0);
    delete box;
}

TEST (KitBase, InputCloseBoxClosesOnTheFirstClickOutsideAndReenablesOnlyWhenLast)
{
    KitTestWindow window;
    window.loadPhoto();
    auto* panel = window.app->findScreenChild ("savePhotoButton"); // an edit control
    ASSERT_NE (panel, nullptr);

    auto* lower = new SxInputCloseComponent ("lowerBox");
    window.app->addAndMakeVisible (lower);
    lower->setBounds (300, 300, 60, 60);
    EXPECT_FALSE (panel->isEnabled());

    InputLog log;
    auto* upper = new SxInputCloseComponent ("upperBox");
    upper->modelInputCallback = &log;
    juce::Component::SafePointer<juce::Component> upperAlive (upper), lowerAlive (lower);
    window.app->addAndMakeVisible (upper);
    upper->setBounds (400, 300, 60, 60);

    // the click closes the topmost box, which was not the last modal one
    window.click (window.documentPoint (20, 20));
    EXPECT_EQ (log.calls, 1);
    EXPECT_EQ (upperAlive.getComponent(), nullptr);
    EXPECT_NE (lowerAlive.getComponent(), nullptr);
    pumpMessages();
    EXPECT_FALSE (panel->isEnabled());

    // the second click closes the last one and the controls come back
    window.click (window.documentPoint (20, 20));
    EXPECT_EQ (lowerAlive.getComponent(), nullptr);
    pumpMessages();
    EXPECT_TRUE (panel->isEnabled());
    EXPECT_EQ (log.calls, 1);

    // nothing left to close
    window.click (window.documentPoint (20, 20));
    EXPECT_EQ (log.calls, 1);
}

namespace
{
/** Logs when each call arrives and whether it was early; acts only on calls that are due. */
struct DueTimerLog : juce::MultiTimer
{
    void timerCallback (int timerId) override
    {
        stopTimer (timerId);
        calls.push_back ({ timerId, juce::Time::getMillisecondCounterHiRes(), due.restartIfEarly (timerId) });
    }

    struct Call
    {
        int timerId;
        double atMs;
        bool early;
    };

    SxDueTimers due { *this };
    std::vector<Call> calls;
};
} // namespace

TEST (KitBase, DueTimersStartAgainForWhatIsLeftWhenCalledEarly)
{
    DueTimerLog log;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    log.due.start (7, 300);

    // A call straight away, as JUCE's timer thread can make one: early, so started again.
    log.timerCallback (7);
    ASSERT_EQ (log.calls.size(), 1u);
    EXPECT_TRUE (log.calls[0].early);
    EXPECT_TRUE (log.isTimerRunning (7));

    // The next call is the one that acts, never before the 300 ms.
    ASSERT_TRUE (pumpUntil ([&] { return ! log.calls.back().early; }));
    EXPECT_GE (log.calls.back().atMs - started, 300.0);
    EXPECT_FALSE (log.isTimerRunning (7));

    // A timer it did not start is never held back.
    log.timerCallback (8);
    EXPECT_FALSE (log.calls.back().early);
    EXPECT_FALSE (log.isTimerRunning (8));
}
