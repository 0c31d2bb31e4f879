/*
 * Counts references atomically and deletes the object with the last one.
 */
#include "core/base/SxSmartPtr.h"

void SxSmartPtr::retain() noexcept
{
    refcount.fetch_add (1, std::memory_order_relaxed);
}

void SxSmartPtr::release() noexcept
{
    // fetch_sub returns the count before the drop, so 1 means none remain.
    if (refcount.fetch_sub (1, std::memory_order_acq_rel) == 1)
        delete this;
}
