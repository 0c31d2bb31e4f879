// The test watchdog linked into every test program (tests/TestWatchdog.cpp): a test that
// hangs prints every thread's stack and ends its process before ctest's time-out would.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace
{
std::mutex neverLock;
std::condition_variable neverSignalled;

// noipa: identical bodies must not be folded into one, the stacks name each.
[[gnu::noipa]] void waitForeverInTheWatchedTest()
{
    std::unique_lock<std::mutex> lock (neverLock);
    neverSignalled.wait (lock, [] { return false; });
}

[[gnu::noipa]] void waitForeverBesideTheWatchedTest()
{
    std::unique_lock<std::mutex> lock (neverLock);
    neverSignalled.wait (lock, [] { return false; });
}

std::string ownProgram()
{
    char path[4096] = {};
    const auto length = ::readlink ("/proc/self/exe", path, sizeof (path) - 1);
    return length > 0 ? std::string (path, (size_t) length) : std::string();
}

/** This test run again in a process that hangs, with a one-second watchdog. */
FILE* startHangingRun (const std::string& program, bool withGdb)
{
    const auto command = std::string ("VANTROKE_WATCHDOG_TEST_HANG=1 VANTROKE_TEST_WATCHDOG_SECONDS=1 VANTROKE_TEST_WATCHDOG_GDB=")
                         + (withGdb ? "1" : "0") + " '" + program + "' --gtest_filter="
                         + ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "."
                         + ::testing::UnitTest::GetInstance()->current_test_info()->name() + " 2>&1";
    return ::popen (command.c_str(), "r");
}

/** The run's output; status gets its exit status. */
std::string finishRun (FILE* run, int& status)
{
    std::string output;
    char buffer[4096];

    while (const auto count = std::fread (buffer, 1, sizeof (buffer), run))
        output.append (buffer, count);

    status = ::pclose (run);
    return output;
}

size_t countOf (const std::string& text, const std::string& part)
{
    size_t count = 0;

    for (auto at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
        ++count;

    return count;
}
} // namespace

TEST (TestWatchdog, AHangingTestPrintsEveryThreadsStackAndEndsItsProcess)
{
    if (std::getenv ("VANTROKE_WATCHDOG_TEST_HANG") != nullptr)
    {
        std::thread beside (waitForeverBesideTheWatchedTest);
        beside.detach();
        waitForeverInTheWatchedTest();
    }

    ASSERT_EQ (std::system ("command -v gdb >/dev/null 2>&1"), 0) << "gdb is missing (apt-get install gdb)";
    const auto program = ownProgram();
    ASSERT_FALSE (program.empty());

    auto* withGdb = startHangingRun (program, true);
    auto* bySignal = startHangingRun (program, false);
    ASSERT_NE (withGdb, nullptr);
    ASSERT_NE (bySignal, nullptr);
    int gdbStatus = 0, signalStatus = 0;
    const auto gdbOutput = finishRun (withGdb, gdbStatus);
    const auto signalOutput = finishRun (bySignal, signalStatus);

    for (const auto* output : { &gdbOutput, &signalOutput })
    {
        EXPECT_NE (output->find ("*** Test watchdog: TestWatchdog.AHangingTestPrintsEveryThreadsStackAndEndsItsProcess still runs after 1 s"),
                   std::string::npos)
            << *output;
        EXPECT_NE (output->find ("*** Test watchdog: TestWatchdog.AHangingTestPrintsEveryThreadsStackAndEndsItsProcess ended"),
                   std::string::npos)
            << *output;
    }

    // The process ends as a failure, not by the time-out's kill.
    EXPECT_TRUE (WIFEXITED (gdbStatus) && WEXITSTATUS (gdbStatus) == EXIT_FAILURE) << gdbStatus;
    EXPECT_TRUE (WIFEXITED (signalStatus) && WEXITSTATUS (signalStatus) == EXIT_FAILURE) << signalStatus;

    // gdb names the functions both threads wait in.
    EXPECT_NE (gdbOutput.find ("waitForeverInTheWatchedTest"), std::string::npos) << gdbOutput;
    EXPECT_NE (gdbOutput.find ("waitForeverBesideTheWatchedTest"), std::string::npos) << gdbOutput;

    // Without gdb each other thread prints its frames: both waiting threads, at least, in
    // this program, as module offsets ("name(+0x..)") or, in a program linked at a fixed
    // address, as addresses ("name[0x..]").
    const auto name = program.substr (program.rfind ('/') + 1);
    EXPECT_GE (countOf (signalOutput, "\nThread "), 2u) << signalOutput;
    EXPECT_GE (countOf (signalOutput, name + "(") + countOf (signalOutput, name + "[0x"), 2u) << signalOutput;
}
