/*
 * Holds one process-wide flag in an atomic; relaxed order suffices because it guards no other
 * data.
 */
#include "filters/SxFilterSimd.h"

#include <atomic>

namespace
{
std::atomic<bool> useSimd { true };
}

bool filtersUseSimd() noexcept
{
    return useSimd.load (std::memory_order_relaxed);
}

void setFiltersUseSimd (bool shouldUseSimd) noexcept
{
    useSimd.store (shouldUseSimd, std::memory_order_relaxed);
}
