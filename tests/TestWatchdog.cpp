// Linked into every test program: a test still running shortly before its time is up prints
// every thread's stack and ends its process, so a hang shows where it waits instead of a
// bare "Timeout" (ctest gives a suite's process that time for each of its tests). gdb prints the stacks; without gdb each thread prints its own frames
// from a signal handler (addresses and modules only, for addr2line).
//
// The limit is a test's time (VANTROKE_TEST_TIMEOUT_SECONDS, from the build) less a
// minute for the dump; it counts from the process's start for the first test and from the
// end of the previous test for each later one. VANTROKE_TEST_WATCHDOG_SECONDS replaces it
// (0 turns the watchdog off), VANTROKE_TEST_WATCHDOG_GDB=0 skips gdb.

#include <gtest/gtest.h>

#include <dirent.h>
#include <execinfo.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int dumpMarginSeconds = 60;
constexpr int gdbLimitSeconds = 45;

std::atomic<int> threadsDumped { 0 };

void printOwnStack (int)
{
    void* frames[64];
    const int count = ::backtrace (frames, 64);
    char header[64];
    const int length = std::snprintf (header, sizeof (header), "\nThread %ld:\n", (long) ::syscall (SYS_gettid));
    [[maybe_unused]] const auto written = ::write (STDERR_FILENO, header, (size_t) length);
    ::backtrace_symbols_fd (frames, count, STDERR_FILENO);
    ++threadsDumped;
}

class Watchdog
{
public:
    Watchdog()
    {
        limitSeconds = VANTROKE_TEST_TIMEOUT_SECONDS - dumpMarginSeconds;

        if (const char* text = std::getenv ("VANTROKE_TEST_WATCHDOG_SECONDS"))
            limitSeconds = std::atoi (text);

        if (limitSeconds <= 0)
            return;

        // backtrace loads its unwinder on first use, which a signal handler must not do.
        void* frame = nullptr;
        ::backtrace (&frame, 1);

        deadline = Clock::now() + std::chrono::seconds (limitSeconds);
        owner = ::getpid();
        watcher = std::thread ([this] { watch(); });
    }

    ~Watchdog()
    {
        if (! watcher.joinable())
            return;

        // A forked child that exits normally has no watcher thread to join.
        if (::getpid() != owner)
        {
            watcher.detach();
            return;
        }

        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
        }

        wake.notify_all();
        watcher.join();
    }

    Watchdog (const Watchdog&) = delete;
    Watchdog& operator= (const Watchdog&) = delete;

    void testStarted (const std::string& name)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        currentTest = name;
    }

    void testEnded()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        currentTest.clear();
        deadline = Clock::now() + std::chrono::seconds (limitSeconds);
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock (mutex);

        while (! stopping)
        {
            wake.wait_until (lock, deadline);

            if (! stopping && Clock::now() >= deadline)
            {
                const auto name = currentTest.empty() ? std::string ("(outside a test: start-up or shut-down)") : currentTest;
                lock.unlock();
                dumpAndEnd (name);
            }
        }
    }

    void dumpAndEnd (const std::string& test) const
    {
        std::fprintf (stderr, "\n*** Test watchdog: %s still runs after %d s, near ctest's time-out; every thread's stack follows.\n",
                      test.c_str(), limitSeconds);
        std::fflush (stderr);

        const char* useGdb = std::getenv ("VANTROKE_TEST_WATCHDOG_GDB");

        if ((useGdb != nullptr && std::strcmp (useGdb, "0") == 0) || ! printStacksWithGdb())
            printStacksBySignal();

        std::fprintf (stderr, "\n*** Test watchdog: %s ended after its stacks were printed.\n", test.c_str());
        std::fflush (stdout);
        std::fflush (stderr);
        std::_Exit (EXIT_FAILURE);
    }

    /** gdb attached to this process prints each thread's stack to stderr; false when it
        cannot run or attach.
    */
    static bool printStacksWithGdb()
    {
        // Where Yama's ptrace scope is 1, only a process this one allows may attach.
        ::prctl (PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);

        const auto pid = std::to_string (::getpid());
        std::vector<std::string> words { "gdb", "-batch", "-nx", "-p", pid, "-ex", "set pagination off", "-ex", "thread apply all bt" };
        std::vector<char*> arguments;

        for (auto& word : words)
            arguments.push_back (word.data());

        arguments.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init (&actions);
        ::posix_spawn_file_actions_adddup2 (&actions, STDERR_FILENO, STDOUT_FILENO);
        pid_t gdb = -1;
        const int failed = ::posix_spawnp (&gdb, "gdb", &actions, nullptr, arguments.data(), environ);
        ::posix_spawn_file_actions_destroy (&actions);

        if (failed != 0)
        {
            std::fprintf (stderr, "*** Test watchdog: gdb does not run (%s; apt-get install gdb).\n", std::strerror (failed));
            return false;
        }

        // A gdb that never finishes must not cost the time-out the dump was meant to beat.
        const auto giveUp = Clock::now() + std::chrono::seconds (gdbLimitSeconds);
        int status = 0;

        for (;;)
        {
            const auto ended = ::waitpid (gdb, &status, WNOHANG);

            if (ended == gdb)
                break;

            if (ended < 0 && errno != EINTR)
                return true; // reaped elsewhere: it ran

            if (Clock::now() >= giveUp)
            {
                ::kill (gdb, SIGKILL);
                ::waitpid (gdb, &status, 0);
                std::fprintf (stderr, "*** Test watchdog: gdb took longer than %d s.\n", gdbLimitSeconds);
                return false;
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }

        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }

    /** Each other thread, in turn, prints its own frames from a signal handler. */
    static void printStacksBySignal()
    {
        struct sigaction action {};
        action.sa_handler = printOwnStack;
        ::sigemptyset (&action.sa_mask);
        ::sigaction (SIGUSR2, &action, nullptr);

        const auto self = (long) ::syscall (SYS_gettid);
        std::vector<long> threads;

        if (auto* tasks = ::opendir ("/proc/self/task"))
        {
            while (const auto* entry = ::readdir (tasks))
                if (const long id = std::atol (entry->d_name); id > 0 && id != self)
                    threads.push_back (id);

            ::closedir (tasks);
        }

        for (const long id : threads)
        {
            const int before = threadsDumped.load();

            if (::syscall (SYS_tgkill, ::getpid(), id, SIGUSR2) != 0)
                continue;

            const auto giveUp = Clock::now() + std::chrono::seconds (5);

            while (threadsDumped.load() == before && Clock::now() < giveUp)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    }

    int limitSeconds = 0;
    pid_t owner = 0;
    std::mutex mutex;
    std::condition_variable wake;
    Clock::time_point deadline;
    std::string currentTest;
    bool stopping = false;
    std::thread watcher;
};

Watchdog watchdog;

/** Tells the watchdog where the run is; gtest owns it. */
struct WatchdogListener : ::testing::EmptyTestEventListener
{
    void OnTestStart (const ::testing::TestInfo& info) override
    {
        watchdog.testStarted (std::string (info.test_suite_name()) + "." + info.name());
    }

    void OnTestEnd (const ::testing::TestInfo&) override { watchdog.testEnded(); }
};

const bool listening = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append (new WatchdogListener());
    return true;
}();
} // namespace
