/*
 * Checks the small shared helpers and then parallelForRows, which hands out rows to a pool of
 * threads. The cached CPU count ties the two halves together: it decides how many threads a
 * parallel call may use, so the parallel tests set it to make their expectations exact. That count
 * is process-wide, as is the current logger, so a test that changes the count puts the earlier
 * value back, and the logger is cleared, or later tests in the same run would inherit the change.
 */
#include "core/base/SxParallel.h"
#include "core/base/SxTestHooks.h"
#include "core/base/SxUtilities.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>
#include <thread>
#include <typeinfo>
#include <vector>

namespace
{
    constexpr float nanF = std::numeric_limits<float>::quiet_NaN();

    struct CapturingLogger : juce::Logger
    {
        void logMessage (const juce::String& message) override { lines.add (message); }
        juce::StringArray lines;
    };

    // JUCE keeps only the pointer it is given, so the logger must outlive this scope; the timing
    // test gets that by declaring the logger first. The end sets no logger, not the one that was
    // there before.
    struct ScopedLogger
    {
        explicit ScopedLogger (juce::Logger* logger) { juce::Logger::setCurrentLogger (logger); }
        ~ScopedLogger() { juce::Logger::setCurrentLogger (nullptr); }
    };
} // namespace

class CreaseEffectStandIn {};
struct PlainStruct {};
namespace vantrokeTest { class Nested {}; }

//==============================================================================
TEST (Utilities, MinMaxAndAbsFollowTheirNanRules)
{
    EXPECT_EQ (maxInt (3, -7), 3);
    EXPECT_EQ (minInt (3, -7), -7);
    // A comparison with NaN is false, and these helpers then give their second argument: NaN first
    // gives 1, NaN second gives NaN. Swapping the arguments therefore changes the result.
    EXPECT_EQ (minFloat (nanF, 1.0f), 1.0f);
    EXPECT_TRUE (std::isnan (minFloat (1.0f, nanF)));
    EXPECT_TRUE (std::isnan (maxFloat (1.0f, nanF)));
    EXPECT_EQ (maxFloat (nanF, 1.0f), 1.0f);
    EXPECT_EQ (maxDouble (2.0, 1.0), 2.0);
    EXPECT_EQ (minDouble (2.0, 1.0), 1.0);

    EXPECT_EQ (absFloat (-2.5f), 2.5f);
    // -0.0f equals 0.0f, so an equality check could not tell whether the sign was cleared; signbit
    // can, also for NaN, which equals nothing.
    EXPECT_FALSE (std::signbit (absFloat (-0.0f)));
    EXPECT_FALSE (std::signbit (absFloat (-nanF)));

    EXPECT_FALSE (prefersSmallRenderSize());
    EXPECT_FALSE (prefersMediumRenderSize());
    EXPECT_FALSE (supportsAllOrientations());
    EXPECT_GT (getTotalMemoryMegabytes(), 1);
}

TEST (Utilities, CpuCountIsReadOnceAndCanBeSet)
{
    const int first = getNumCpusCached();
    const int second = getNumCpusCached();
    EXPECT_EQ (first, second);
    EXPECT_GE (first, 1);
    EXPECT_LE (getNumCpusSystemReads(), 1);

    setNumCpusCached (3);
    EXPECT_EQ (getNumCpusCached(), 3);
    setNumCpusCached (0);
    EXPECT_EQ (getNumCpusCached(), 1);
    setNumCpusCached (first);
}

// A process started with taskset (or in a container given some CPUs) splits its work for
// the CPUs it may run on, not for every CPU of the machine.
TEST (Utilities, CpuCountIsTheCpusTheProcessMayRunOn)
{
    cpu_set_t allowed;
    CPU_ZERO (&allowed);
    ASSERT_EQ (sched_getaffinity (0, sizeof (allowed), &allowed), 0);

    // The first one or two CPUs of those allowed.
    cpu_set_t narrowed;
    CPU_ZERO (&narrowed);
    // Picks the lowest allowed CPUs, so {2, 5, 7} gives {2, 5}. With a single allowed CPU both
    // sets are the same.
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT (&narrowed) < 2; ++cpu)
        if (CPU_ISSET (cpu, &allowed))
            CPU_SET (cpu, &narrowed);

    const int previous = getNumCpusCached();
    // The thread writes these and the test reads them only after join(), which orders the
    // accesses, so plain ints are enough.
    int seen = 0, seenUnlimited = 0;

    // sched_setaffinity (0) narrows only the calling thread: a thread of its own.
    std::thread ([&]
    {
        forgetNumCpusCachedForTesting();
        seenUnlimited = getNumCpusCached();
        // If narrowing fails, seen stays 0, and since the narrowed set holds at least one CPU the
        // last check then fails.
        if (sched_setaffinity (0, sizeof (narrowed), &narrowed) != 0)
            return;
        forgetNumCpusCachedForTesting();
        seen = getNumCpusCached();
    }).join();

    // Drops the count taken under the narrowed mask before the earlier one is put back for later
    // tests.
    forgetNumCpusCachedForTesting();
    setNumCpusCached (previous);

    EXPECT_EQ (seenUnlimited, CPU_COUNT (&allowed));
    EXPECT_EQ (seen, CPU_COUNT (&narrowed));
}

TEST (Utilities, StripClassPrefixGivesBareClassNames)
{
    // GCC and Clang give mangled names here, such as 19CreaseEffectStandIn with its length in
    // front, so more than a keyword has to go. The namespace stays.
    EXPECT_EQ (stripClassPrefix (typeid (CreaseEffectStandIn).name()), "CreaseEffectStandIn");
    EXPECT_EQ (stripClassPrefix (typeid (PlainStruct).name()), "PlainStruct");
    EXPECT_EQ (stripClassPrefix (typeid (vantrokeTest::Nested).name()), "vantrokeTest::Nested");

    // Names without a keyword pass through unchanged, even the single letter i, which a demangler
    // would turn into int. The keyword matches in either case.
    const std::pair<const char*, const char*> cases[] = {
        { "class CreaseEffect", "CreaseEffect" },
        { "CLASS CreaseEffect", "CreaseEffect" },
        { "struct SxBounds", "SxBounds" },
        { "CreaseEffect", "CreaseEffect" },
        { "NoiseLayer", "NoiseLayer" },
        { "i", "i" },
        { "", "" },
    };

    for (const auto& [in, expected] : cases)
        EXPECT_EQ (stripClassPrefix (in), expected) << in;
}

TEST (Utilities, TimingLinesCarryTheMessageAndSeconds)
{
    // The later time comes first, both in milliseconds. The result has six significant digits, so
    // 123456.789 seconds becomes 123457, and no trailing zeros.
    EXPECT_EQ (formatElapsedSeconds (1500, 0), "1.5");
    EXPECT_EQ (formatElapsedSeconds (123456789, 0), "123457");
    EXPECT_EQ (formatElapsedSeconds (5, 5), "0");

    CapturingLogger logger;
    const ScopedLogger scope (&logger);
    startTimingA();
    startTimingB();
    logTimingCheckpoint ("nothing");
    logTimingTotalA ("Step ");
    logTimingTotalB ("Render Complete");

    ASSERT_EQ (logger.lines.size(), 2);
    EXPECT_TRUE (logger.lines[0].startsWith ("Step Total : "));
    EXPECT_TRUE (logger.lines[1].startsWith ("Render CompleteTotal : "));
    EXPECT_LT (logger.lines[1].fromFirstOccurrenceOf (": ", false, false).getDoubleValue(), 60.0);
}

TEST (Utilities, FileLogWritesAndUninstallsItself)
{
    const auto file = juce::File::createTempFile ("log");
    logFileTiming ("ignored before start");

    startFileLog (file.getFullPathName());
    logFileTiming ("load");
    endFileLog ("done");

    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr);
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("load:"));
    EXPECT_TRUE (text.contains ("done:"));
    EXPECT_FALSE (text.contains ("ignored"));

    logFileTiming ("after end");   // no logger any more: nothing happens
    file.deleteFile();
}

//==============================================================================
TEST (ParallelRows, EveryRowRunsExactlyOnceForAnyThreadCount)
{
    const int previous = getNumCpusCached();

    for (int threads : { 1, 2, 7 })
        for (int rows : { 1, 5, 1000 })
        {
            setNumCpusCached (threads);
            std::vector<std::atomic<int>> visits ((size_t) rows);
            std::mutex lock;
            std::set<std::thread::id> ids;

            parallelForRows (rows, 1000, [&] (int begin, int end)
            {
                EXPECT_TRUE (isInsideParallelBand());
                { const std::lock_guard<std::mutex> guard (lock); ids.insert (std::this_thread::get_id()); }

                for (int r = begin; r < end; ++r)
                    visits[(size_t) r]++;
            }, 1000);

            for (auto& v : visits)
                EXPECT_EQ (v.load(), 1);

            // Only an upper limit can be checked, because a quick thread may take every tile
            // before the others wake. With 7 threads and 5 rows, at most 5 threads can have had
            // work.
            EXPECT_LE ((int) ids.size(), std::min (threads, rows));
            EXPECT_FALSE (isInsideParallelBand());
        }

    setNumCpusCached (previous);
}

TEST (ParallelRows, TilesShrinkFromHalfAThreadsShareOfTheRowsLeftWhoeverTakesThem)
{
    const int previous = getNumCpusCached();
    setNumCpusCached (2);

    // 100 rows on two threads: each tile is a quarter of the rows left, at least
    // 100 / 32 = 3 rows, worked out by hand.
    const std::vector<std::pair<int, int>> expected { { 0, 25 }, { 25, 43 }, { 43, 57 }, { 57, 67 }, { 67, 75 }, { 75, 81 },
                                                      { 81, 85 }, { 85, 88 }, { 88, 91 }, { 91, 94 }, { 94, 97 }, { 97, 100 } };

    // Of the 75 rows left after the first tile a quarter is 18, of the next 57 it is 14, and so
    // on; from 9 rows left the minimum of 3 replaces the quarter, which would be 2. Which thread
    // takes a tile, and when, differs from run to run, hence the repeats and the sort before
    // comparing.
    for (int run = 0; run < 20; ++run)
    {
        std::mutex lock;
        std::vector<std::pair<int, int>> tiles;

        parallelForRows (100, 1000, [&] (int begin, int end)
        {
            const std::lock_guard<std::mutex> guard (lock);
            tiles.emplace_back (begin, end);
        }, 1000);

        std::sort (tiles.begin(), tiles.end());
        EXPECT_EQ (tiles, expected);
    }

    setNumCpusCached (previous);
}

TEST (ParallelRows, WorkersArePersistentAndSharedByConcurrentCallers)
{
    const int previous = getNumCpusCached();
    setNumCpusCached (4);

    std::atomic<int64_t> total { 0 };
    auto job = [&]
    {
        parallelForRows (400, 1 << 16, [&] (int begin, int end)
        {
            for (int r = begin; r < end; ++r)
                total += r;
        });
    };

    // Starts the workers, so the count read next is a baseline. Earlier tests may have asked for
    // more threads, so it can exceed 3.
    job();
    const int workers = getNumPoolWorkers();
    EXPECT_GE (workers, 3);   // at least the three helpers of a four-thread call

    // Many calls, two callers at once: no new threads, every row once per call.
    std::thread other ([&] { for (int i = 0; i < 50; ++i) job(); });

    for (int i = 0; i < 50; ++i)
        job();

    other.join();
    EXPECT_EQ (getNumPoolWorkers(), workers);
    // Rows 0 to 399 add up to 79800 per call, and there are 101 calls: the first one and 50 from
    // each caller.
    EXPECT_EQ (total.load(), 101 * (int64_t) (399 * 400 / 2));
    setNumCpusCached (previous);
}

TEST (ParallelRows, AnExceptionInATileReachesTheCaller)
{
    const int previous = getNumCpusCached();
    setNumCpusCached (4);

    for (const int failingRow : { 0, 350 })
    {
        EXPECT_THROW (parallelForRows (400, 1 << 16, [&] (int begin, int end)
                      {
                          if (failingRow >= begin && failingRow < end)
                              throw std::runtime_error ("tile failed");
                      }),
                      std::runtime_error);
    }

    // The pool still works afterwards.
    std::atomic<int> rows { 0 };
    parallelForRows (400, 1 << 16, [&] (int begin, int end) { rows += end - begin; });
    EXPECT_EQ (rows.load(), 400);
    setNumCpusCached (previous);
}

TEST (ParallelRows, NestedAndSmallJobsStayOnTheCallingThread)
{
    const int previous = getNumCpusCached();
    setNumCpusCached (4);
    std::atomic<int> nestedThreads { 0 };

    parallelForRows (8, 1 << 20, [&] (int, int)
    {
        // The outer body may run on any participant, so the inner call is compared with the thread
        // that made it, not with the test's own thread.
        const auto outer = std::this_thread::get_id();
        parallelForRows (100, 1 << 20, [&] (int, int)
        {
            if (std::this_thread::get_id() != outer)
                nestedThreads++;
        });
    });

    EXPECT_EQ (nestedThreads.load(), 0);

    const auto caller = std::this_thread::get_id();
    bool sameThread = true;
    parallelForRows (10, 10, [&] (int, int) { sameThread = sameThread && std::this_thread::get_id() == caller; });
    EXPECT_TRUE (sameThread);

    // No rows means no call of the body at all, not one call with an empty range.
    parallelForRows (0, 10, [] (int, int) { FAIL(); });
    setNumCpusCached (previous);
}

TEST (ParallelRows, AThreadLimitOfOneKeepsAllWorkOnTheCaller)
{
    const int previous = getNumCpusCached();
    setNumCpusCached (4);
    const auto caller = std::this_thread::get_id();

    // The same jobs with and without the limit: every row and participant runs once either
    // way, and with the limit only on the calling thread.
    for (const int limit : { 1, 0 })
    {
        // 0 lifts the limit, so having it last in the list also leaves later tests without one.
        limitParallelThreadsForTesting (limit);
        std::mutex lock;
        std::set<std::thread::id> ids;
        std::atomic<int> rows { 0 }, items { 0 };
        auto note = [&] { const std::lock_guard<std::mutex> guard (lock); ids.insert (std::this_thread::get_id()); };

        parallelForRows (400, 1 << 16, [&] (int begin, int end) { note(); rows += end - begin; });
        std::atomic<int> next { 0 };
        runParticipants (4, [&]
        {
            // Items come from one shared counter, so all 64 are used up however many participants
            // run; each leaves its loop once it draws 64 or more.
            for (int item = next++; item < 64; item = next++)
            {
                note();
                ++items;
            }
        });

        EXPECT_EQ (rows.load(), 400);
        EXPECT_EQ (items.load(), 64);

        if (limit == 1)
        {
            EXPECT_EQ (ids, (std::set<std::thread::id> { caller }));
        }
    }

    setNumCpusCached (previous);
}
