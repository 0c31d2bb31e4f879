// Linked into every fuzz target. The worker pool runs one thread: targets run side by
// side without oversubscribing the machine, and an input is slow only because of its
// own work (threads have their own tests and ThreadSanitizer). The random generators
// the code draws from start from fixed seeds rather than the clock, so a fixed-seed
// run meets the same coverage every time.
//
// With VANTROKE_FUZZ_REPLAY set, the target runs each file named on its command line
// once instead of fuzzing and prints the processor time each took: the replay of
// scripts/fuzz-gate.sh. Processor time is what the input's work costs whatever else the
// machine runs. As libFuzzer does, the target first runs the empty input, untimed: a
// target's one-time set-up (the GUI library, catalogues, tables) is then not charged to
// the first file. A file still running after VANTROKE_FUZZ_REPLAY seconds (wall clock)
// ends the process (SIGALRM); leaks are looked for once all have run.

#include "core/base/SxRandom.h"
#include "core/base/SxTestHooks.h"
#include "core/base/SxUtilities.h"

#include <juce_core/juce_core.h>

#include <sanitizer/lsan_interface.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace
{
double processorMilliseconds()
{
    timespec t {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

[[noreturn]] void replay (int argc, char** argv, unsigned wallLimitSeconds)
{
    {
        const auto empty = std::make_unique<uint8_t[]> (1);
        alarm (wallLimitSeconds);
        LLVMFuzzerTestOneInput (empty.get(), 0);
        alarm (0);
    }

    for (int i = 1; i < argc; ++i)
    {
        if (argv[i][0] == '-')
            continue; // a libFuzzer flag

        std::ifstream in (argv[i], std::ios::binary);

        if (! in)
        {
            std::fprintf (stderr, "cannot read %s\n", argv[i]);
            std::_Exit (1);
        }

        const std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

        // A buffer of exactly the input's size, as libFuzzer hands it: a read past its
        // end is a sanitizer error here too.
        const auto input = std::make_unique<uint8_t[]> (bytes.size());
        std::copy (bytes.begin(), bytes.end(), input.get());

        std::printf ("Replaying %s\n", argv[i]);
        std::fflush (stdout);

        const auto wallStart = std::chrono::steady_clock::now();
        const double start = processorMilliseconds();
        alarm (wallLimitSeconds);
        LLVMFuzzerTestOneInput (input.get(), bytes.size());
        alarm (0);
        const double used = processorMilliseconds() - start;
        const auto wall = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - wallStart).count();

        std::printf ("Replayed %s in %.0f ms CPU (%.0f ms wall)\n", argv[i], used, wall);
        std::fflush (stdout);
    }

    __lsan_do_leak_check(); // ends the process with a report when anything leaked
    std::fflush (stdout);
    std::_Exit (0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv)
{
    // No target reaches an X server, not even one that runs beside it: without $DISPLAY the
    // GUI library tries ":0", where another program's server may come and go during the run
    // (its loss ends the process). No other thread runs yet.
    ::setenv ("DISPLAY", ":59999", 1);

    limitParallelThreadsForTesting (1);
    // Work is split into bands by the CPU count, so the paths an input takes, and with
    // them the fixed-seed mutation's course, would differ between a 2-core and an
    // 8-core machine: every machine splits as a 4-core one does.
    setNumCpusCached (4);
    setRandomSeed (1);
    std::srand (1);
    juce::Random::getSystemRandom().setSeed (1);

    if (const char* limit = std::getenv ("VANTROKE_FUZZ_REPLAY"))
        replay (*argc, *argv, (unsigned) std::max (1, std::atoi (limit)));

    return 0;
}
