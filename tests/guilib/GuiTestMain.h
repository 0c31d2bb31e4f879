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
    parkThePointer(); // the server starts it in the middle of the screen

    if (setUp)
        setUp();

    return RUN_ALL_TESTS();
}
