#pragma once

#include "core/base/SxSimd.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

//==============================================================================
// Hooks into the library's process-wide state for tests and benchmarks only: the
// library defines them, program code never calls them. Any thread unless said.

/** Puts the shared generator back into its start-up state (seed 0, not seeded). */
void resetSharedRandomForTesting();

/** Whether the shared generator has been seeded. */
bool isSharedRandomSeeded();

/** Makes randomFloat draw from a generator of its own started at the seed (with the
    sequence of SxSeededRandom), so that randomize actions repeat; until
    clearRandomFloatSeedForTesting it does not use the system generator. Every thread's
    callingThreadRandom restarts at the same seed before its next draw.
*/
void seedRandomFloatForTesting (int64_t seed);

/** randomFloat draws from the system generator again, callingThreadRandom from the clock. */
void clearRandomFloatSeedForTesting();

/** How many times getNumCpusCached has asked the system. */
int getNumCpusSystemReads() noexcept;

/** Makes the next getNumCpusCached ask the system again, and counts its reads from 0. */
void forgetNumCpusCachedForTesting() noexcept;

/** Holds every parallelForRows and runParticipants call to at most maxThreads threads,
    the caller included (1: all work on the calling thread, so a process runs one
    thread's worth of work, as the fuzz targets do); 0 lifts the limit. Results are the
    same for any limit. Call it while no parallel work runs. */
void limitParallelThreadsForTesting (int maxThreads) noexcept;

/** Raises flag once the given number of tiles (at least 1) of cancellable
    parallelForRows calls have run, counted over every thread, so that a test can stop
    work at any tile; null turns it off. Call it while no parallel work runs. */
void raiseCancelAfterTilesForTesting (std::atomic<bool>* flag, int tiles) noexcept;

/** Number of pool worker threads started so far. */
int getNumPoolWorkers() noexcept;

/** Bytes of freed large pixel buffers kept for reuse right now. */
size_t getKeptPixelBufferBytes() noexcept;

/** The number the next image will be named with. */
int peekNextImageNumber() noexcept;

/** Lets the row kernels take no instruction set wider than the one given (so that the
    narrower paths run on a machine with wider ones); returns the previous limit.
*/
SxSimdPath limitSimdPathForTesting (SxSimdPath widestAllowed) noexcept;
