// The state and functions every component gains: the kept bounds expression, the
// descendant walks, the listener notification and the overridable child insertion.

#include "tests/guilib/GuiTestMain.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace
{
// The parent only links to the child, so owner must keep it alive. Growing the vector moves the
// unique_ptrs but not the components, so pointers returned earlier stay valid.
juce::Component* named (juce::Component& parent, const juce::String& name, std::vector<std::unique_ptr<juce::Component>>& owner)
{
    owner.push_back (std::make_unique<juce::Component> (name));
    parent.addAndMakeVisible (owner.back().get());
    return owner.back().get();
}

std::vector<juce::String> namesOf (const std::vector<juce::Component*>& components)
{
    std::vector<juce::String> names;

    for (auto* c : components)
        names.push_back (c->getName());

    return names;
}
} // namespace

TEST (ComponentBoundsExpression, KeepsTheTextAcrossNumericBoundsAndFollowsTheParent)
{
    juce::Component parent, child;
    parent.setSize (300, 200);
    parent.addAndMakeVisible (child);

    // The third and fourth parts are the right and bottom edges, not a size: 0 + 300 gives the
    // right edge and 0 + 20 the bottom.
    child.setBounds ("0, 0, left + parent.width, top + 20");
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (0, 0, 300, 20));

    child.setBounds (0, 0, 10, 10);
    EXPECT_EQ (child.lastBoundsExpression, "0, 0, left + parent.width, top + 20");

    // The resize evaluates the kept text again, which replaces the 10 x 10 set by numbers. The
    // height stays 20 because the bottom edge depends on top alone.
    parent.setSize (500, 120);
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (0, 0, 500, 20));
}

TEST (ComponentBoundsExpression, FollowsASiblingNamedByItsComponentId)
{
    juce::Component parent, anchor, follower;
    parent.setSize (400, 300);
    parent.addAndMakeVisible (anchor);
    parent.addAndMakeVisible (follower);
    anchor.setComponentID ("anchorComponent");
    anchor.setBounds (10, 20, 100, 50);

    // x is the anchor's right edge plus 5, so 10 + 100 + 5 = 115. Width and height come out as 30
    // and 23 wherever the anchor is, since both far edges are relative to left and top.
    follower.setBounds ("anchorComponent.right + 5, anchorComponent.top, left + 30, top + 23");
    EXPECT_EQ (follower.getBounds(), juce::Rectangle<int> (115, 20, 30, 23));

    // Only the anchor is touched here. The follower must move by itself, to 60 + 100 + 5 = 165.
    anchor.setBounds (60, 40, 100, 50);
    EXPECT_EQ (follower.getBounds(), juce::Rectangle<int> (165, 40, 30, 23));

    // dropping the positioner detaches the component but keeps the text
    follower.setPositioner (nullptr);
    // A follower still attached would go to x = 0 + 10 + 5 = 15, y = 0.
    anchor.setBounds (0, 0, 10, 10);
    EXPECT_EQ (follower.getBounds(), juce::Rectangle<int> (165, 40, 30, 23));
    EXPECT_EQ (follower.lastBoundsExpression, "anchorComponent.right + 5, anchorComponent.top, left + 30, top + 23");
}

TEST (ComponentBoundsExpression, AMalformedTextIsKeptButChangesNothingElse)
{
    juce::Component parent, child;
    parent.setSize (100, 100);
    parent.addAndMakeVisible (child);
    EXPECT_TRUE (child.lastBoundsExpression.isEmpty());

    // A valid placement first, giving 5, 6, 7, 8, so the loop can tell bounds left alone from
    // bounds reset to zero.
    child.setBounds ("5, 6, left + 7, top + 8");

    for (auto* text : { ",,,", "(((", "1 +, 2, 3, 4", "0, 0, left + , top + 5", "0, 0, )" })
    {
        child.setBounds (juce::String (text));
        EXPECT_EQ (child.lastBoundsExpression, text);
        EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (5, 6, 7, 8)) << text;
    }

    // missing parts read as 0, an edge that depends on itself (reported as an error) or
    // divides by zero stops within screen range: no crash
    child.setBounds ("0, 0, left + parent.width");
    {
        // The scope covers just the self-dependent top edge, the one expression here that has to
        // be reported.
        const ScopedExpectedLayoutErrors errors;
        child.setBounds ("0, top + 23, left + 10, top + 10");
        EXPECT_GT (errors.count(), 0);
    }
    // Just an upper limit is checked; the exact position where evaluation stops is left open.
    EXPECT_LE (child.getY(), 1000000);
    child.setBounds ("1/0, 0, left + 5, top + 5");
    EXPECT_LE (child.getX(), 1000000);
}

TEST (ComponentBoundsExpression, ANameThatDoesNotResolveIsReportedAsAnError)
{
    // The display tests fail on such a report; here it is counted instead.
    juce::Component parent, child, sibling;
    parent.setSize (100, 100);
    parent.addAndMakeVisible (child);
    parent.addAndMakeVisible (sibling);
    sibling.setComponentID ("sibling");

    {
        // The counter-check: a sibling's ID and the parent both resolve, so a correct expression
        // must leave the count at 0.
        const ScopedExpectedLayoutErrors errors;
        child.setBounds ("sibling.right, 0, left + 10, parent.height");
        EXPECT_EQ (errors.count(), 0);
    }

    // Three kinds of unknown name: a component, a bare symbol and a function.
    for (auto* text : { "nosuch.left, 0, 10, 10", "0, 0, left + 10, top + nosuch", "0, 0, left + nofunction (3), 10" })
    {
        // A new scope for each text, so that a report caused by one cannot satisfy the check for
        // the next.
        const ScopedExpectedLayoutErrors errors;
        child.setBounds (juce::String (text));
        EXPECT_GT (errors.count(), 0) << text;
    }
}

TEST (ComponentBoundsExpression, AComponentWaitsWhileWhatItNamesIsNotThere)
{
    // Any report fails the test (the display tests' handler): none may come.
    juce::Component parent, follower;
    parent.setSize (400, 300);

    // Placed before it has a parent: placed once it has one.
    follower.setBounds ("anchor.right + 5, 10, left + parent.width / 4, parent.height - 10");
    // Held by pointer because it is deleted halfway through the test, while the other components
    // live until the end.
    auto anchor = std::make_unique<juce::Component>();
    anchor->setComponentID ("anchor");
    anchor->setBounds (10, 20, 100, 50);
    parent.addAndMakeVisible (*anchor);
    parent.addAndMakeVisible (follower);
    // x = 10 + 100 + 5 = 115 and width = 400 / 4 = 100. The bottom edge is 300 - 10 = 290, which
    // with top at 10 leaves a height of 280.
    EXPECT_EQ (follower.getBounds(), juce::Rectangle<int> (115, 10, 100, 280));

    // Taken out, and its sibling deleted: it keeps its bounds.
    parent.removeChildComponent (&follower);
    EXPECT_EQ (follower.getBounds(), juce::Rectangle<int> (115, 10, 100, 280));
    // Put back before the anchor goes, so the follower is attached to the parent when the
    // component it names disappears.
    parent.addAndMakeVisible (follower);
    anchor.reset();
    // With the anchor gone the whole expression waits, even the part that needs only the parent:
    // the width stays 100 instead of becoming 800 / 4 = 200.
    parent.setSize (800, 300);
    EXPECT_EQ (follower.getBounds(), juce::Rectangle<int> (115, 10, 100, 280));

    // A new component of that name places it again.
    juce::Component second;
    second.setComponentID ("anchor");
    second.setBounds (0, 0, 40, 40);
    parent.addAndMakeVisible (second);
    // Now the parent's width of 800 counts as well: x = 0 + 40 + 5 = 45, width 200.
    EXPECT_EQ (follower.getBounds(), juce::Rectangle<int> (45, 10, 200, 280));

    // Naming nothing but its parent, it does not listen to itself: taken out, it keeps its
    // bounds while the old parent changes size, and follows the parent it is given next.
    juce::Component filler, other;
    parent.addAndMakeVisible (filler);
    filler.setBounds ("0, 10, parent.width, parent.height - 10"); // right and bottom edges
    EXPECT_EQ (filler.getBounds(), juce::Rectangle<int> (0, 10, 800, 280));
    parent.removeChildComponent (&filler);
    // If the filler still followed this parent it would become 500 x 180.
    parent.setSize (500, 200);
    EXPECT_EQ (filler.getBounds(), juce::Rectangle<int> (0, 10, 800, 280));
    other.setSize (60, 70);
    other.addAndMakeVisible (filler);
    // Being added is enough to place it, with no resize of the new parent: the bottom edge is 70 -
    // 10 = 60, less top 10 gives height 50.
    EXPECT_EQ (filler.getBounds(), juce::Rectangle<int> (0, 10, 60, 50));
}

// Two components share the name "C" at different depths, which lets the tests tell search order
// and listing order apart.
class ComponentDescendants : public ::testing::Test
{
protected:
    // children A, B (with B1, B2), C; B1 has a child "C" of its own
    void SetUp() override
    {
        named (root, "A", owned);
        auto* b = named (root, "B", owned);
        auto* b1 = named (*b, "B1", owned);
        named (*b, "B2", owned);
        named (root, "C", owned);
        deepC = named (*b1, "C", owned);
    }

    // Declared before owned, so the children are destroyed first and detach from a root that still
    // exists.
    juce::Component root;
    std::vector<std::unique_ptr<juce::Component>> owned;
    // The inner "C", kept by pointer because a search by name from the root finds the outer one.
    juce::Component* deepC = nullptr;
};

TEST_F (ComponentDescendants, ListsChildrenFrontToBackThenEachSubtreeAndCountsThem)
{
    std::vector<juce::Component*> all { &root }; // appended to, never cleared
    root.getAllDescendants (all);

    // The first entry is the root put in above. Then come its children, last added first, then B's
    // subtree in the same way: B2, B1, and B1's own "C". The count below leaves out the root: 3 +
    // 2 + 1 = 6.
    const std::vector<juce::String> expected { "", "C", "B", "A", "B2", "B1", "C" };
    EXPECT_EQ (namesOf (all), expected);
    EXPECT_EQ (root.getNumDescendants(), 6);
    EXPECT_EQ (deepC->getNumDescendants(), 0);
}

TEST_F (ComponentDescendants, FindByNamePrefersADirectChildOverADeeperOne)
{
    auto* found = root.findDescendantWithName ("C");
    ASSERT_NE (found, nullptr);
    // Both candidates have the same name, so the parent is what shows which one was found.
    EXPECT_EQ (found->getParentComponent(), &root);

    EXPECT_EQ (root.findDescendantWithName ("B2")->getParentComponent()->getName(), "B");
    EXPECT_EQ (root.findDescendantWithName ("b2"), nullptr); // case-sensitive
    EXPECT_EQ (root.findDescendantWithName ("nothing"), nullptr);
}

TEST (ComponentNotification, ReachesListenersLastRegisteredFirstAndStopsWhenDeleted)
{
    // All recorders write to one shared log, so its order is the order of the calls across
    // listeners.
    struct Recorder : juce::ComponentListener
    {
        Recorder (std::vector<int>& log, int id, bool deletes)
            : calls (log), number (id), deleteComponent (deletes) {}

        void componentNotification (juce::Component& c) override
        {
            // Logged before the delete, after which c must not be used. The recorder itself is not
            // deleted, so its log stays reachable.
            calls.push_back (number);

            if (deleteComponent)
                delete &c;
        }

        std::vector<int>& calls;
        int number;
        bool deleteComponent;
    };

    std::vector<int> calls;
    Recorder first (calls, 1, false), second (calls, 2, false), third (calls, 3, false);

    // Declared after its listeners, so it is destroyed while they still exist.
    juce::Component c;
    c.addComponentListener (&first);
    c.addComponentListener (&second);
    c.addComponentListener (&third);
    c.sendComponentNotification();
    EXPECT_EQ (calls, (std::vector<int> { 3, 2, 1 }));

    calls.clear();
    Recorder deleter (calls, 9, true);
    // On the heap because the listener deletes it; the test must not touch or delete it after the
    // notification.
    auto* doomed = new juce::Component();
    doomed->addComponentListener (&first);
    // Added last, so it is called first. A 1 after the 9 in the log would mean the loop went on
    // after the component was gone.
    doomed->addComponentListener (&deleter);
    doomed->sendComponentNotification();
    EXPECT_EQ (calls, (std::vector<int> { 9 }));
}

TEST (ComponentVirtuals, AddAndMakeVisibleOverrideSeesEveryWayOfAddingAChild)
{
    // The using declaration keeps the base overloads callable on a Container, where the override
    // would otherwise hide them.
    struct Container : juce::Component
    {
        using juce::Component::addAndMakeVisible;

        void addAndMakeVisible (juce::Component* child, int zOrder) override
        {
            seen.push_back (child);
            // Without this call the child would be recorded but never added, and the visibility
            // and child count checks would fail.
            juce::Component::addAndMakeVisible (child, zOrder);
        }

        std::vector<juce::Component*> seen;
    };

    Container container;
    juce::Component byPointer, byReference, byId;
    // Calls through the base type show that dispatch is virtual. The base declaration also
    // supplies the zOrder left out below.
    juce::Component& asBase = container;

    asBase.addAndMakeVisible (&byPointer);
    asBase.addAndMakeVisible (byReference);
    asBase.addChildAndSetID (&byId, "withId");

    // Each child appears exactly once, so no way of adding bypasses the override or passes through
    // it twice.
    EXPECT_EQ (container.seen, (std::vector<juce::Component*> { &byPointer, &byReference, &byId }));
    EXPECT_TRUE (byReference.isVisible());
    EXPECT_EQ (container.getNumChildComponents(), 3);
}

TEST (ComponentVirtuals, SizeAndEnablementCanBeOverridden)
{
    struct Reporting : juce::Component
    {
        int getWidth() const noexcept override { return 77; }
        void setEnabled (bool shouldBeEnabled) override { enableRequests.push_back (shouldBeEnabled); }
        // Doubling makes the override visible in the result: 10 x 20 is stored as 20 x 40.
        void setSize (int w, int h) override { juce::Component::setSize (w * 2, h * 2); }

        std::vector<bool> enableRequests;
    };

    Reporting r;
    juce::Component& asBase = r;
    asBase.setSize (10, 20);
    // 77 rather than the stored 20, so the width comes from the override, while the height, not
    // overridden, shows the doubled 40.
    EXPECT_EQ (asBase.getWidth(), 77);
    EXPECT_EQ (asBase.getHeight(), 40);

    asBase.setEnabled (false);
    // The braces make a list of one element, false, not an empty vector.
    EXPECT_EQ (r.enableRequests, std::vector<bool> { false });
    EXPECT_TRUE (r.isEnabled()); // the override did not call the base
}
