/*
 * Finds the widest instruction set that both the build and the processor support once, during
 * static initialisation, and answers each query from that value and an adjustable cap.
 */
#include "core/base/SxSimd.h"

#include "core/base/SxTestHooks.h"

#include <atomic>

namespace
{
SxSimdPath widestAvailablePath() noexcept
{
#if defined(__x86_64__) && defined(__GNUC__)
    // Both features are required: a processor with F but not VL goes on to the AVX2 test.
    if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl"))
        return SxSimdPath::avx512;

    if (__builtin_cpu_supports ("avx2"))
        return SxSimdPath::avx2;
#endif

#if defined(__SSE2__)
    return SxSimdPath::sse2;
#else
    return SxSimdPath::scalar;
#endif
}

const SxSimdPath widest = widestAvailablePath();

// Lowered only by tests, to run the narrower paths on a machine that has wider ones.
std::atomic<SxSimdPath> limit { SxSimdPath::avx512 };
} // namespace

bool isSimdPathAvailable (SxSimdPath path) noexcept
{
    // Depends on SxSimdPath listing its values from narrowest to widest.
    return path <= widest;
}

SxSimdPath activeSimdPath() noexcept
{
    const auto cap = limit.load (std::memory_order_relaxed);
    return cap < widest ? cap : widest;
}

SxSimdPath limitSimdPathForTesting (SxSimdPath widestAllowed) noexcept
{
    return limit.exchange (widestAllowed, std::memory_order_relaxed);
}
