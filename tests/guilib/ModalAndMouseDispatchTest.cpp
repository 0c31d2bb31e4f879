// Event dispatch inside the library: clicks and drops outside a modal pop-up, the
// one-shot suppression of the mouse-listener broadcast set by sliders, Tab focus, the focus
// a window gets back, and input that its source had already read ahead.
// These run on a real (virtual) display, with events fed through the window's peer.

#include "tests/guilib/GuiTestMain.h"
#include "tests/guilib/GuiTestWindow.h"

#include <gtest/gtest.h>

#include <deque>
#include <fcntl.h>
#include <unistd.h>

namespace juce
{
// The message loop's hook for a source's own input queue (the library's Linux messaging).
void juce_setQueuedInputCheck (int fd, std::function<bool()> check);
} // namespace juce

namespace
{
struct MouseLog : juce::Component
{
    int downs = 0, drags = 0, ups = 0, doubleClicks = 0;

    void mouseDown (const juce::MouseEvent&) override { ++downs; }
    void mouseDrag (const juce::MouseEvent&) override { ++drags; }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }
    void mouseDoubleClick (const juce::MouseEvent&) override { ++doubleClicks; }
};

struct ModalPopup : juce::Component
{
    int attempts = 0, completions = 0;
    bool closeOnCompletion = false;

    void inputAttemptWhenModal() override { ++attempts; }

    void inputCompletedWhenModal() override
    {
        ++completions;

        if (closeOnCompletion)
            exitModalState (0);
    }
};

struct DropTarget : juce::Component, juce::FileDragAndDropTarget
{
    juce::StringArray dropped;

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int, int) override { dropped = files; }
};

class ModalPopupInWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.addAndMakeVisible (clicked);
        clicked.setBounds (10, 10, 100, 100);
        window.addAndMakeVisible (dropTarget);
        dropTarget.setBounds (120, 10, 100, 100);
        window.addAndMakeVisible (popup);
        popup.setBounds (250, 150, 100, 100);
        popup.enterModalState (false);
    }

    void TearDown() override
    {
        popup.exitModalState (0);
        pumpMessages();
    }

    GuiTestWindow window;
    MouseLog clicked;
    DropTarget dropTarget;
    ModalPopup popup;
};
} // namespace

TEST_F (ModalPopupInWindow, AClickOutsideIsAnAttemptOnPressAndACompletionOnRelease)
{
    const auto pos = window.positionOf (clicked, { 50, 50 });

    window.press (pos);
    EXPECT_EQ (popup.attempts, 1);
    EXPECT_EQ (popup.completions, 0);

    window.release (pos);
    EXPECT_EQ (popup.attempts, 1);
    EXPECT_EQ (popup.completions, 1);

    EXPECT_EQ (clicked.downs + clicked.ups + clicked.drags + clicked.doubleClicks, 0);
}

TEST_F (ModalPopupInWindow, AReleaseOnABlockedComponentCompletesEvenWhenThePressWasNot)
{
    popup.exitModalState (0);
    const auto pos = window.positionOf (clicked, { 50, 50 });

    window.press (pos);
    EXPECT_EQ (clicked.downs, 1);

    popup.enterModalState (false); // a pop-up opened while the button is held
    window.release (pos);

    EXPECT_EQ (popup.completions, 1);
    EXPECT_EQ (clicked.ups, 0);
}

TEST_F (ModalPopupInWindow, ADropOutsideCompletesInputAndIsDeliveredOnlyWhenThePopupCloses)
{
    juce::ComponentPeer::DragInfo drop;
    drop.files = { "/tmp/first.png", "/tmp/second.png" };
    drop.position = window.positionOf (dropTarget, { 20, 20 }).toInt();

    EXPECT_TRUE (window.peer().handleDragDrop (drop));
    pumpMessages();
    EXPECT_EQ (popup.completions, 1);
    EXPECT_TRUE (dropTarget.dropped.isEmpty());

    popup.closeOnCompletion = true;
    EXPECT_TRUE (window.peer().handleDragDrop (drop));
    EXPECT_TRUE (pumpUntil ([this]
                            { return ! dropTarget.dropped.isEmpty(); }));
    EXPECT_EQ (popup.completions, 2);
    EXPECT_EQ (dropTarget.dropped, drop.files);
}

//==============================================================================
namespace
{
// A panel that hears the mouse events of all its nested children.
struct ListeningPanel : MouseLog
{
    ListeningPanel() { addMouseListener (this, true); }
    ~ListeningPanel() override { removeMouseListener (this); }
};

class SliderInListeningPanel : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.addAndMakeVisible (panel);
        panel.setBounds (0, 0, 300, 100);
        panel.addAndMakeVisible (slider);
        slider.setBounds (10, 10, 200, 30);
        slider.setRange (0.0, 100.0);
        slider.setValue (50.0);
    }

    juce::Point<float> thumb()
    {
        const auto x = (int) slider.getPositionOfValue (slider.getValue());
        return window.positionOf (slider, { x, slider.getHeight() / 2 });
    }

    GuiTestWindow window;
    ListeningPanel panel;
    juce::Slider slider { juce::Slider::LinearHorizontal, juce::Slider::NoTextBox };
};
} // namespace

TEST_F (SliderInListeningPanel, APressThatStartsADragIsKeptFromThePanelButTheDragAndReleaseAreNot)
{
    window.press (thumb());
    EXPECT_EQ (panel.downs, 0);
    EXPECT_FALSE (slider.suppressNextMouseListenerEvent); // cleared in the same dispatch

    window.dragTo (thumb() + juce::Point<float> (30.0f, 0.0f));
    window.release (thumb());

    EXPECT_GT (panel.drags, 0);
    EXPECT_EQ (panel.ups, 1);
    EXPECT_GT (slider.getValue(), 50.0);
}

TEST_F (SliderInListeningPanel, ADoubleClickStillReachesTheListeners)
{
    window.click (thumb());
    window.click (thumb());

    EXPECT_EQ (panel.downs, 0);
    EXPECT_EQ (panel.ups, 2);
    EXPECT_EQ (panel.doubleClicks, 1);
}

TEST_F (SliderInListeningPanel, APressThatStartsNoDragIsBroadcast)
{
    slider.setEnabled (false); // a disabled slider starts no drag
    window.click (thumb());

    EXPECT_EQ (panel.downs, 1);
    EXPECT_EQ (panel.ups, 1);
}

TEST (MouseListenerSuppression, AHandlerSkipsItsOwnBroadcastOnceAndNoMore)
{
    struct Suppressing : MouseLog
    {
        void mouseDown (const juce::MouseEvent& e) override
        {
            MouseLog::mouseDown (e);
            suppressNextMouseListenerEvent = true;
        }
    };

    GuiTestWindow window;
    ListeningPanel panel;
    Suppressing child;
    window.addAndMakeVisible (panel);
    panel.setBounds (0, 0, 200, 200);
    panel.addAndMakeVisible (child);
    child.setBounds (10, 10, 50, 50);

    const auto pos = window.positionOf (child, { 5, 5 });
    window.press (pos);
    window.dragTo (pos + juce::Point<float> (3.0f, 0.0f));
    window.release (pos);

    EXPECT_EQ (child.downs, 1);
    EXPECT_EQ (panel.downs, 0);
    EXPECT_EQ (panel.drags, 1);
    EXPECT_EQ (panel.ups, 1);
}

//==============================================================================
namespace
{
/** A window with two text fields, one above the other. */
struct FieldFocus : ::testing::Test
{
    void SetUp() override
    {
        window.addAndMakeVisible (first);
        window.addAndMakeVisible (second);
        first.setBounds (10, 10, 100, 24);
        second.setBounds (10, 40, 100, 24);
    }

    /** Gives the field the focus, taking the window's back first where another took it. */
    bool focus (juce::Component& field)
    {
        return pumpUntil ([&]
                          {
                              if (! field.hasKeyboardFocus (false))
                              {
                                  window.toFront (true);
                                  field.grabKeyboardFocus();
                              }
                              return field.hasKeyboardFocus (false); });
    }

    GuiTestWindow window;
    juce::TextEditor first, second;
};
} // namespace

TEST_F (FieldFocus, TabLeavesTheFocusInAFieldThatMayNotMoveIt)
{
    ASSERT_TRUE (focus (first));

    first.canMoveFocusToSibling = false;
    window.pressKey (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (first.hasKeyboardFocus (false));

    first.canMoveFocusToSibling = true;
    window.pressKey (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (second.hasKeyboardFocus (false));
}

//==============================================================================
TEST_F (FieldFocus, AFocusGivenWhileTheWindowWasInactiveStaysWhenItIsActiveAgain)
{
    ASSERT_TRUE (focus (first));

    // The system takes the focus away (to a menu's window); the program gives a dialog's
    // field the focus before the system reports the window active again.
    window.peer().handleFocusLoss();
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
    second.grabKeyboardFocus();
    ASSERT_TRUE (second.hasKeyboardFocus (false) || focus (second));
    window.peer().handleFocusGain();
    EXPECT_TRUE (second.hasKeyboardFocus (false));

    // With nothing focused meanwhile the window's last focus comes back, as before.
    window.peer().handleFocusLoss();
    window.peer().handleFocusGain();
    EXPECT_TRUE (second.hasKeyboardFocus (false));
}

//==============================================================================
TEST (ModalBringToFront, AModalComponentOnNoWindowLeavesAWindowComingForwardAlone)
{
    // A sheet of a window is modal, and above it a component that is on no window (its
    // owner not yet shown). The window coming forward brought the modal windows forward,
    // which brought the window forward again, without end.
    GuiTestWindow window;
    juce::Component sheet, loose;
    window.addAndMakeVisible (sheet);
    sheet.setBounds (10, 10, 100, 50);
    sheet.enterModalState (false);
    loose.enterModalState (false);
    ASSERT_EQ (juce::Component::getCurrentlyModalComponent(), &loose);

    window.peer().handleBroughtToFront();
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &loose);

    loose.exitModalState (0);
    sheet.exitModalState (0);
    pumpMessages (50);
}

//==============================================================================
TEST (MessageLoopInput, InputASourceReadAheadIntoItsOwnQueueIsDispatchedWithoutMoreArriving)
{
    // A pipe stands for the X connection and `queue` for Xlib's event queue: a round trip
    // outside the callback reads the input into the queue and leaves the pipe quiet.
    int fds[2];
    ASSERT_EQ (::pipe (fds), 0);
    ::fcntl (fds[0], F_SETFL, O_NONBLOCK);
    std::deque<char> queue, handled;

    const auto readAhead = [&]
    {
        char c = 0;

        while (::read (fds[0], &c, 1) == 1)
            queue.push_back (c);
    };

    juce::LinuxEventLoop::registerFdCallback (fds[0], [&] (int)
                                              {
                                                  readAhead();

                                                  for (; ! queue.empty(); queue.pop_front())
                                                      handled.push_back (queue.front()); });
    juce::juce_setQueuedInputCheck (fds[0], [&]
                                    { return ! queue.empty(); });

    ASSERT_EQ (::write (fds[1], "k", 1), 1);
    readAhead();
    ASSERT_EQ (queue.size(), 1u);

    EXPECT_TRUE (pumpUntil ([&]
                            { return handled.size() == 1; },
                            3000))
        << "the queued input waited for more input";

    juce::LinuxEventLoop::unregisterFdCallback (fds[0]);
    ::close (fds[0]);
    ::close (fds[1]);
}

//==============================================================================
TEST (DisplayTestSetUp, TheRealPointerWaitsOutsideEveryTestWindow)
{
    // Test windows sit at (50, 50) and are at most a screen's width less that; the pointer,
    // parked in the corner as each appears, sends them no crossing or motion events of its
    // own. The display is the test process's own: nothing else moves the pointer.
    const GuiTestWindow window (1200, 900);
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    const auto corner = area.getBottomRight() - juce::Point<int> (1, 1);

    EXPECT_EQ (juce::Desktop::getMousePosition(), corner);
    EXPECT_FALSE (window.getScreenBounds().contains (corner));
}
