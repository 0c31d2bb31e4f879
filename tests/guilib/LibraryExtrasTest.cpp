// The smaller library changes: the version banner, the relative-path drop of text
// properties, the application base's added operations, the natural order of files and
// child processes' pipes.

#include "guilib/GuiLibraryHooks.h"
#include "tests/guilib/GuiTestWindow.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <set>

TEST (LibraryBanner, TheVersionQueryAnswersWithTheFrameworkBanner)
{
    EXPECT_EQ (juce::SystemStats::getJUCEVersion(), getFrameworkBanner());
    EXPECT_TRUE (getFrameworkBanner().startsWith ("ORLO_CORE "));
    EXPECT_TRUE (getFrameworkBanner().endsWith (" v3.0.0"));
}

TEST (TextPropertyDrop, TheFirstDroppedFileShowsRelativeToTheRootAndOpensTheEditor)
{
    struct Property : juce::TextPropertyComponent
    {
        Property()
            : juce::TextPropertyComponent ("path", 200, false) {}
        void setText (const juce::String& newText) override
        {
            received.add (newText);
            juce::TextPropertyComponent::setText (newText);
        }
        juce::StringArray received;
    };

    GuiTestWindow window;
    Property property;
    window.addAndMakeVisible (property);
    property.setBounds (0, 0, 300, 25);

    std::vector<juce::Component*> all;
    property.getAllDescendants (all);
    juce::FileDragAndDropTarget* target = nullptr;
    juce::Label* label = nullptr;

    for (auto* c : all)
        if (auto* t = dynamic_cast<juce::FileDragAndDropTarget*> (c))
            target = t, label = dynamic_cast<juce::Label*> (c);

    ASSERT_NE (target, nullptr);
    ASSERT_NE (label, nullptr);

    const auto root = getDroppedFileRootFolder();
    target->filesDropped ({ root.getChildFile ("src/tools/a.txt").getFullPathName(), "/elsewhere/b.txt" }, 5, 5);

    EXPECT_EQ (property.getText(), "src/tools/a.txt");
    EXPECT_TRUE (property.received.contains ("src/tools/a.txt"));
    ASSERT_TRUE (label->isBeingEdited());
    EXPECT_EQ (label->getCurrentTextEditor()->getHighlightedText(), "src/tools/a.txt");
    label->hideEditor (true);
}

TEST (ApplicationBaseAdditions, TheAddedOperationsReachTheApplicationsOverrides)
{
    // The application overrides the added operations; calls through the library's base
    // class must arrive there, and the suspended flag follows suspended () and resumed ().
    struct App : juce::JUCEApplicationBase
    {
        const juce::String getApplicationName() override { return "t"; }
        const juce::String getApplicationVersion() override { return "1"; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void initialise (const juce::String&) override {}
        void shutdown() override {}
        void anotherInstanceStarted (const juce::String&) override {}
        void systemRequestedQuit() override {}
        void suspended() override { setSuspendedFlag (true); }
        void resumed() override { setSuspendedFlag (false); }
        void unhandledException (const std::exception*, const juce::String&, int) override {}

        void openFiles (const std::vector<juce::String>& paths) override { opened = paths; }
        void afterResumedHook() override { ++resumedHooks; }
        void afterUnhandledExceptionHook() override { ++exceptionHooks; }

        std::vector<juce::String> opened;
        int resumedHooks = 0, exceptionHooks = 0;
    };

    App app;
    juce::JUCEApplicationBase& base = app;
    EXPECT_FALSE (base.isSuspendedFlagSet());
    base.suspended();
    EXPECT_TRUE (base.isSuspendedFlagSet());
    base.resumed();
    EXPECT_FALSE (base.isSuspendedFlagSet());

    base.openFiles ({ "/tmp/a.png", "/tmp/b c.jpg" });
    EXPECT_EQ (app.opened, (std::vector<juce::String> { "/tmp/a.png", "/tmp/b c.jpg" }));
    base.afterResumedHook();
    base.afterUnhandledExceptionHook();
    base.afterUnhandledExceptionHook();
    EXPECT_EQ (app.resumedHooks, 1);
    EXPECT_EQ (app.exceptionHooks, 2);
}

TEST (FileNameOrder, SortedFilesCountNumbersByValueAndIgnoreLetterCase)
{
    const juce::File folder ("/presets");
    const char* names[] = { "Preset 10.pre", "preset 2.pre", "Preset 1.pre", "Preset.pre", "Preset 02.pre", "Preset 1a.pre", "_first.pre", "9 lives.pre", "Preset 100000000000000000000.pre", "a/x" };

    juce::Array<juce::File> files;

    for (auto* n : names)
        files.add (folder.getChildFile (n));

    files.sort();

    juce::StringArray sorted;

    for (auto& f : files)
        sorted.add (f.getFileName());

    // digits before other characters ("9 lives" before "_first", "Preset 1" before
    // "Preset.pre"); "02" equals "2" by value, the full path then decides
    const juce::StringArray expected { "9 lives.pre", "_first.pre", "Preset 1.pre", "Preset 1a.pre", "Preset 02.pre", "preset 2.pre", "Preset 10.pre", "Preset 100000000000000000000.pre", "Preset.pre", "x" };
    EXPECT_EQ (sorted, expected);
}

TEST (FileNameOrder, EqualNamesInDifferentFoldersStayDistinct)
{
    const juce::File a ("/one/name.txt"), b ("/two/name.txt");
    EXPECT_TRUE (a < b);
    EXPECT_FALSE (b < a);
    EXPECT_TRUE (b > a);
    EXPECT_FALSE (a < a);

    std::set<juce::File> set { a, b, a };
    EXPECT_EQ (set.size(), 2u);
}

TEST (MalformedOutsideText, StringsWithOverlongUtf8CopyWithinTheirBuffers)
{
    // C1 99 is an overlong (forbidden) form of 'Y'; copies re-encode it as one byte
    const char bytes[] = "a\xc1\x99"
                         "bc";
    const auto text = juce::String::fromUTF8 (bytes, 5);
    const auto tail = text.substring (1);

    EXPECT_EQ (tail, "Ybc");
    EXPECT_EQ (tail.getNumBytesAsUTF8(), (size_t) 3);
    EXPECT_EQ (juce::String (text.getCharPointer() + 1).length(), 3);
}

TEST (MalformedOutsideText, NumbersWithEndlessExponentsReadAsInfinityOrZero)
{
    EXPECT_TRUE (std::isinf (juce::String ("1e999999999999999999").getDoubleValue()));
    EXPECT_EQ (juce::String ("1e-999999999999999999").getDoubleValue(), 0.0);
    EXPECT_EQ (juce::String ("2.5e3").getDoubleValue(), 2500.0);
}

TEST (ChildProcessPipe, AProcessWhoseOutputWasReadClosesItsPipeOnlyOnce)
{
    // The output stream owns the pipe's descriptor once reading starts. Closing that number
    // again after the stream went fails with EBADF here, and in a threaded program closes
    // whatever another thread opened under it in between.
    auto child = std::make_unique<juce::ChildProcess>();
    ASSERT_TRUE (child->start ("/bin/echo read", juce::ChildProcess::wantStdOut));
    EXPECT_EQ (child->readAllProcessOutput().trim(), "read");

    errno = 0;
    child.reset();
    EXPECT_NE (errno, EBADF);
}
