// Each display test process draws on an X server of its own, which ends with the process
// however the process ends.

#include "tests/guilib/PrivateXServer.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr auto ownerVariable = "VANTROKE_TEST_KILLED_SERVER_OWNER";

/** True once the process is gone (a zombie awaiting its new parent's wait has ended too). */
bool processEnded (int pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    return stat.isEmpty() || stat.fromLastOccurrenceOf (")", false, false).trim().startsWithChar ('Z');
}

bool endsSoon (int pid)
{
    for (int waited = 0; waited < 30000 && ! processEnded (pid); waited += 20)
        juce::Thread::sleep (20);

    return processEnded (pid);
}
} // namespace

TEST (PrivateXServer, EachServerHasADisplayOfItsOwnAndStopEndsIt)
{
    PrivateXServer a, b;
    std::string failure;
    ASSERT_TRUE (a.start (64, 48, failure)) << failure;
    ASSERT_TRUE (b.start (64, 48, failure)) << failure;
    EXPECT_NE (a.getDisplayName(), b.getDisplayName());
    EXPECT_NE (a.getDisplayName(), std::getenv ("DISPLAY")); // nor the test process's own

    const int pid = a.getProcessId();
    ASSERT_GT (pid, 0);
    a.stop();
    EXPECT_EQ (a.getProcessId(), -1);
    EXPECT_TRUE (processEnded (pid));
}

TEST (PrivateXServer, EndsWithAProcessThatIsKilled)
{
    if (std::getenv (ownerVariable) != nullptr)
    {
        // The owner: it names its two servers (the test main's and one of its own), and is
        // killed without a chance to stop them, as a crash or a time-out's kill would end it.
        PrivateXServer server;
        std::string failure;

        if (! server.start (64, 48, failure))
            ::_exit (2);

        juce::StringArray servers;

        for (const auto& child : juce::StringArray::fromTokens (juce::File ("/proc/self/task/" + juce::String (::getpid()) + "/children").loadFileAsString(), false))
            if (juce::File ("/proc/" + child + "/comm").loadFileAsString().trim() == "Xvfb") // not a helper JUCE ran
                servers.add (child);

        std::printf ("servers %s\n", servers.joinIntoString (" ").toRawUTF8());
        std::fflush (stdout);
        ::kill (::getpid(), SIGKILL);
    }

    ::setenv (ownerVariable, "1", 1);
    juce::ChildProcess owner;
    const bool started = owner.start (juce::StringArray { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                                          "--gtest_filter=PrivateXServer.EndsWithAProcessThatIsKilled" },
                                      juce::ChildProcess::wantStdOut);
    ::unsetenv (ownerVariable);
    ASSERT_TRUE (started);

    const auto output = owner.readAllProcessOutput();
    const auto line = output.fromFirstOccurrenceOf ("servers ", false, false).upToFirstOccurrenceOf ("\n", false, false);
    const auto ids = juce::StringArray::fromTokens (line, false);
    ASSERT_EQ (ids.size(), 2) << output;

    for (const auto& id : ids)
    {
        ASSERT_GT (id.getIntValue(), 0) << output;
        EXPECT_TRUE (endsSoon (id.getIntValue())) << "server " << id << " outlived its owner";
    }
}
