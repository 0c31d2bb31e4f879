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

TEST (PrivateXServer, AServerThatIgnoresTheRequestToEndIsKilledAndItsOwnFilesGo)
{
    // A stand-in "Xvfb" first on the path: it reports a display of an unlikely number, writes
    // the lock file and socket a server writes (the lock naming the pid it is told), ignores
    // SIGTERM and waits.
    struct StandIn
    {
        StandIn() { folder.createDirectory(); }
        ~StandIn()
        {
            ::setenv ("PATH", path.toRawUTF8(), 1);
            ::unsetenv ("STAND_IN_DISPLAY");
            ::unsetenv ("STAND_IN_LOCK_PID");
            folder.deleteRecursively();
        }

        const juce::File folder = juce::File::createTempFile ("stand-in-xvfb");
        const juce::String path { std::getenv ("PATH") };
    } standIn;

    const auto script = standIn.folder.getChildFile ("Xvfb");
    ASSERT_TRUE (script.replaceWithText ("#!/bin/sh\n"
                                         "trap '' TERM\n"
                                         "n=$STAND_IN_DISPLAY\n"
                                         "printf '%10d\\n' \"${STAND_IN_LOCK_PID:-$$}\" > /tmp/.X$n-lock\n"
                                         "[ -d /tmp/.X11-unix ] && : > /tmp/.X11-unix/X$n\n"
                                         "eval \"echo $n >&$2\"\n"
                                         "exec sleep 600\n",
                                         false, false, "\n"));
    ASSERT_TRUE (script.setExecutePermission (true));

    ::setenv ("PATH", (standIn.folder.getFullPathName() + ":" + standIn.path).toRawUTF8(), 1);

    struct Case
    {
        const char* lockPid; // empty: the server's own
        bool filesGo;
    };

    for (const auto& c : { Case { "", true }, Case { "1", false } })
    {
        const auto number = juce::String (60000 + ::getpid() % 5000);
        const juce::File lock ("/tmp/.X" + number + "-lock"), socket ("/tmp/.X11-unix/X" + number);
        ::setenv ("STAND_IN_DISPLAY", number.toRawUTF8(), 1);
        if (*c.lockPid != 0)
            ::setenv ("STAND_IN_LOCK_PID", c.lockPid, 1);
        else
            ::unsetenv ("STAND_IN_LOCK_PID");

        PrivateXServer server;
        std::string failure;
        ASSERT_TRUE (server.start (64, 48, failure)) << failure;
        EXPECT_EQ (server.getDisplayName(), ":" + number.toStdString());
        ASSERT_TRUE (lock.existsAsFile());

        const int pid = server.getProcessId();
        server.stop(); // returns although the server ignores SIGTERM
        EXPECT_EQ (server.getProcessId(), -1);
        EXPECT_TRUE (processEnded (pid));
        EXPECT_EQ (lock.existsAsFile(), ! c.filesGo) << "lock naming " << (*c.lockPid != 0 ? c.lockPid : "the server");

        if (socket.getParentDirectory().isDirectory())
        {
            EXPECT_EQ (socket.exists(), ! c.filesGo);
        }

        lock.deleteFile();
        socket.deleteFile();
    }
}
