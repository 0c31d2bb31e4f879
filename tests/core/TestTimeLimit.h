// A time limit in a test tells work that ends (a capped pass count, a forged size refused)
// from work that runs away; it never says how fast the code is, which the benchmarks judge.
// So it counts the processor time of the whole test process (every thread, the GL driver's
// workers too): unlike the wall clock that hardly moves with what else runs on the machine,
// and a limit of several times what a sanitizer build takes holds on a machine five times
// slower.

#pragma once

#include <time.h>

/** Processor time used by every thread of this process since the timer was made. */
class ProcessCpuTimer
{
public:
    ProcessCpuTimer() noexcept : start (now()) {}

    double seconds() const noexcept { return now() - start; }

private:
    static double now() noexcept
    {
        timespec t {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    double start;
};
