#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

//==============================================================================
/*
    Parallel work on one process-wide pool of worker threads: started on first use,
    sized to the processors, woken by a condition variable and joined at exit. Work is
    cut into tiles that the calling thread and the workers take one at a time, so a
    thread that finishes early takes more. The caller always takes part, so a call
    completes even when every worker is busy elsewhere.
*/

/**
    Runs body over the rows 0..numRows-1, cut into contiguous tiles that up to
    getNumCpusCached() threads (the caller and pool workers) take in turn. Small jobs
    (fewer than minPixelsPerBand pixels per thread, counting pixelsPerRow per row) and
    calls made from inside a tile run on the calling thread alone, so nested use never
    oversubscribes.

    body (rowBegin, rowEnd) must write only its own rows' results; then the output is
    identical for any thread count. Returns when every row has run. Any thread.
*/
void parallelForRows (int numRows, int64_t pixelsPerRow, const std::function<void (int rowBegin, int rowEnd)>& body, int64_t minPixelsPerBand = 65536);

/**
    Runs participant on up to numThreads threads at once: the caller and numThreads - 1
    pool workers (fewer when the pool is busy). Each participant typically takes work
    items from a shared atomic counter until none is left, keeping its own scratch
    memory for the items it takes. Inside a participant isInsideParallelBand() is true
    and nested calls run on the caller alone; every participant sees the caller's
    SxParallelCancelScope, so SxParallelCancelScope::isCancelled() answers for the
    caller's flags on the helpers too. Returns when every participant that started has
    returned. Any thread.
*/
void runParticipants (int numThreads, const std::function<void()>& participant);

/** True while the current thread runs a tile of parallelForRows or a participant. */
bool isInsideParallelBand() noexcept;

/**
    While it lives, parallelForRows calls made on the thread that created it stop handing
    out tiles once either flag is raised: tiles already running finish, the rest are
    skipped (their rows keep whatever they held), so a cancelled render stops within one
    tile. Work without a raised flag runs exactly as before. Scopes nest; a null flag is
    never raised. The flags must outlive the scope.
*/
class SxParallelCancelScope
{
public:
    explicit SxParallelCancelScope (const std::atomic<bool>* flag, const std::atomic<bool>* secondFlag = nullptr) noexcept;
    ~SxParallelCancelScope();

    SxParallelCancelScope (const SxParallelCancelScope&) = delete;
    SxParallelCancelScope& operator= (const SxParallelCancelScope&) = delete;

    /** True when a flag of the innermost scope of this thread is raised. */
    static bool isCancelled() noexcept;

private:
    const std::atomic<bool>* previous[2];
};
