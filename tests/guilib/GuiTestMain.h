#pragma once

// The main of the display tests: they need JUCE's message manager on the thread that runs
// them and the program's GUI library settings installed, as the application has them. Each
// test process draws on an X server of its own, so tests running side by side never move
// each other's pointer, take each other's focus or cover each other's windows.

#include "guilib/GuiLibraryHooks.h"
#include "tests/guilib/GuiTestWindow.h"
#include "tests/guilib/PrivateXServer.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

#include <atomic>
#include <functional>

namespace gui_test_main_detail
{
inline juce::JUCEApplicationBase* noApplication() { return nullptr; }

// JUCE opens the X libraries itself and closes them when it shuts down. Their caches
// (display data, cursor themes) then lose the only references to them, and LeakSanitizer
// reports them as leaks. Loading the libraries once more, never to be unloaded, keeps them.
inline void keepXLibrariesLoaded()
{
    for (auto* name : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1", "libXrandr.so.2" })
        dlopen (name, RTLD_LAZY | RTLD_NODELETE);
}

// Errors counted by a live ScopedExpectedLayoutErrors; negative while none lives.
inline std::atomic<int> expectedLayoutErrors { -1 };

// A layout expression that does not resolve is a fault of the code under test.
inline void failOnLayoutExpressionError (const juce::String& description)
{
    int expected = expectedLayoutErrors.load();

    while (expected >= 0)
        if (expectedLayoutErrors.compare_exchange_weak (expected, expected + 1))
            return;

    ADD_FAILURE() << layoutExpressionErrorPrefix << description;
}

// The tests of a suite share their process and its server: each starts with the pointer
// parked, wherever the test before it left it. JUCE keeps the last position its events
// gave, and a control that later appears there would be hovered: a hidden window's peer
// takes one move at the parking place so that JUCE forgets it.
inline void parkThePointerForTheNextTest()
{
    parkThePointer();

    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();

    if (display == nullptr)
        return;

    juce::Component probe;
    probe.setBounds (juce::Rectangle<int> (1, 1).withPosition (display->totalArea.getBottomRight() - juce::Point<int> (1, 1)));
    probe.addToDesktop (juce::ComponentPeer::windowIsTemporary);

    if (auto* peer = probe.getPeer())
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, {}, juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());

    probe.removeFromDesktop();
}

struct ParkThePointerBeforeEachTest : ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo&) override { parkThePointerForTheNextTest(); }
};
} // namespace gui_test_main_detail

/** While it lives, layout-expression errors are counted (count()) rather than failing
    the test: for the tests that check how a bad expression is reported. Message thread. */
struct ScopedExpectedLayoutErrors
{
    ScopedExpectedLayoutErrors() { gui_test_main_detail::expectedLayoutErrors = 0; }
    ~ScopedExpectedLayoutErrors() { gui_test_main_detail::expectedLayoutErrors = -1; }

    int count() const { return gui_test_main_detail::expectedLayoutErrors.load(); }
};

/** Runs every test with JUCE initialised on an X server of the process's own; setUp runs
    after the GUI library hooks are in, before the first test. Returns the tests' result.
*/
inline int runDisplayTests (int argc, char** argv, const std::function<void()>& setUp = {})
{
    ::testing::InitGoogleTest (&argc, argv);

    // Listing the tests (ctest's discovery does) needs no display.
    if (GTEST_FLAG_GET (list_tests))
        return RUN_ALL_TESTS();

    // Declared before JUCE's initialiser, so the server outlives JUCE's connection to it.
    PrivateXServer server;
    std::string failure;

    if (! server.start (1920, 1080, failure))
    {
        std::fprintf (stderr, "No X server for the display tests: %s\n", failure.c_str());
        return 1;
    }

    ::setenv ("DISPLAY", server.getDisplayName().c_str(), 1); // JUCE and any program started inherit it
    gui_test_main_detail::keepXLibrariesLoaded();

    // A connection the display server drops must end the run with X's own error message,
    // which names the cause, rather than a silent SIGPIPE (the application ignores it too).
    std::signal (SIGPIPE, SIG_IGN);

    // Run as the application does: JUCE then installs its X error handlers, which ignore the
    // harmless errors a display without a window manager reports (the default handler would
    // end the process). The factory itself is never called.
    juce::JUCEApplicationBase::createInstance = &gui_test_main_detail::noApplication;

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    installGuiLibraryHooks();
    juce::Expression::evaluationErrorHandler = gui_test_main_detail::failOnLayoutExpressionError;
    ::testing::UnitTest::GetInstance()->listeners().Append (new gui_test_main_detail::ParkThePointerBeforeEachTest);

    if (setUp)
        setUp();

    return RUN_ALL_TESTS();
}
