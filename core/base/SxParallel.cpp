#include "core/base/SxParallel.h"

#include "core/base/SxTestHooks.h"
#include "core/base/SxUtilities.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
thread_local bool insideBand = false;

// The most threads one call may use (0: no limit); see limitParallelThreadsForTesting.
std::atomic<int> threadLimit { 0 };

int limitedThreads (int numThreads) noexcept
{
    const int limit = threadLimit.load (std::memory_order_relaxed);
    return limit > 0 ? std::min (numThreads, limit) : numThreads;
}

// The cancel flags of the innermost SxParallelCancelScope of this thread.
thread_local const std::atomic<bool>* cancelFlags[2] = { nullptr, nullptr };

// See raiseCancelAfterTilesForTesting.
std::atomic<std::atomic<bool>*> testCancelFlag { nullptr };
std::atomic<int> testTilesLeft { 0 };

/** After each tile of cancellable work: counts it towards a test's cancel point. */
void countCancellableTile() noexcept
{
    if (auto* flag = testCancelFlag.load (std::memory_order_relaxed); flag != nullptr && testTilesLeft.fetch_sub (1) == 1)
        flag->store (true);
}

bool isRaised (const std::atomic<bool>* const flags[2]) noexcept
{
    return (flags[0] != nullptr && flags[0]->load (std::memory_order_relaxed))
           || (flags[1] != nullptr && flags[1]->load (std::memory_order_relaxed));
}

struct ScopedBandFlag
{
    ScopedBandFlag() noexcept
        : previous (insideBand) { insideBand = true; }
    ~ScopedBandFlag() { insideBand = previous; }
    bool previous;
};

/** One call of runParticipants: lives on the caller's stack until every helper it
        got has returned. Every member but participant is guarded by the pool's mutex.
    */
struct Job
{
    const std::function<void()>* participant = nullptr;
    const std::atomic<bool>* cancel[2] = { nullptr, nullptr }; // the caller's cancel scope
    int helpersWanted = 0;
    std::atomic<int> helpersActive { 0 };   // changed under the mutex; the caller also reads it while spinning
    std::exception_ptr error;
    std::condition_variable finished;
};

/** The process-wide workers. They sleep on a condition variable until a job wants
        helpers, run its participant once, and go back to sleep.
    */
class WorkerPool
{
public:
    static WorkerPool& getInstance()
    {
        static WorkerPool pool;
        return pool;
    }

    ~WorkerPool()
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            stopping = true;
            stopSpinning = true;
        }

        wake.notify_all();

        for (auto& worker : workers)
            worker.join();
    }

    void run (int numThreads, const std::function<void()>& participant)
    {
        Job job;
        job.participant = &participant;
        job.cancel[0] = cancelFlags[0];
        job.cancel[1] = cancelFlags[1];
        int helpers = 0;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            helpers = job.helpersWanted = startWorkers (numThreads - 1);

            if (helpers > 0)
            {
                jobs.push_back (&job);
                pendingJobs.fetch_add (1, std::memory_order_relaxed);
            }
        }

        // A local count: the workers take job.helpersWanted down under the lock meanwhile.
        for (int i = 0; i < helpers; ++i)
            wake.notify_one();

        std::exception_ptr callerError;

        try
        {
            const ScopedBandFlag flag;
            participant();
        }
        catch (...)
        {
            callerError = std::current_exception();
        }

        // Helpers that have not started are no longer needed: the caller's
        // participant only returns once the shared work is taken.
        std::unique_lock<std::mutex> lock (mutex);
        job.helpersWanted = 0;

        if (const auto queued = std::find (jobs.begin(), jobs.end(), &job); queued != jobs.end())
        {
            jobs.erase (queued);
            pendingJobs.fetch_sub (1, std::memory_order_relaxed);
        }

        // The helpers' last tiles usually end within microseconds; waking from a
        // blocked wait takes tens of them on a virtual machine.
        if (job.helpersActive.load (std::memory_order_relaxed) != 0)
        {
            lock.unlock();
            spinBriefly ([&job]
                         { return job.helpersActive.load (std::memory_order_acquire) == 0; });
            lock.lock();
        }

        job.finished.wait (lock, [&job]
                           { return job.helpersActive == 0; });

        if (callerError != nullptr)
            std::rethrow_exception (callerError);

        if (job.error != nullptr)
            std::rethrow_exception (job.error);
    }

    int getNumWorkers()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return (int) workers.size();
    }

private:
    WorkerPool() = default;

    /** Makes sure wanted workers exist (mutex held); returns how many do. */
    int startWorkers (int wanted)
    {
        // A generous ceiling: a thread count set by hand must not start thousands.
        constexpr int maxWorkers = 255;
        wanted = std::clamp (wanted, 0, maxWorkers);

        while ((int) workers.size() < wanted)
        {
            try
            {
                workers.emplace_back ([this]
                                      { workerLoop(); });
            }
            catch (const std::system_error&)
            {
                // Out of threads: the callers do more of the work themselves.
                break;
            }
        }

        return std::min (wanted, (int) workers.size());
    }

    /** Polls done() for up to spinTime, so that a thread that will have work within
        microseconds does not go to sleep and pay for being woken; true when done() came true.
    */
    template <typename Done>
    static bool spinBriefly (Done&& done)
    {
        const auto until = std::chrono::steady_clock::now() + spinTime;

        for (int i = 0;; ++i)
        {
            if (done())
                return true;

            pauseOnce();

            // The clock is read only now and then: it costs more than a pause.
            if ((i & 63) == 63 && std::chrono::steady_clock::now() >= until)
                return false;
        }
    }

    static void pauseOnce() noexcept
    {
       #if defined (__x86_64__) || defined (__i386__)
        __builtin_ia32_pause();
       #else
        std::this_thread::yield();
       #endif
    }

    void workerLoop()
    {
        std::unique_lock<std::mutex> lock (mutex);

        for (;;)
        {
            // Parallel kernels come in runs (one render calls several): after a job, stay
            // awake for a moment so that the next one starts without waking anyone.
            if (! stopping && jobs.empty())
            {
                lock.unlock();
                spinBriefly ([this]
                             { return pendingJobs.load (std::memory_order_relaxed) > 0 || stopSpinning.load (std::memory_order_relaxed); });
                lock.lock();
            }

            wake.wait (lock, [this]
                       { return stopping || ! jobs.empty(); });

            if (stopping)
                return;

            Job* job = jobs.front();

            if (--job->helpersWanted <= 0)
            {
                jobs.pop_front();
                pendingJobs.fetch_sub (1, std::memory_order_relaxed);
            }

            ++job->helpersActive;
            lock.unlock();

            std::exception_ptr error;

            try
            {
                // A helper works under its caller's cancel scope.
                const ScopedBandFlag flag;
                const SxParallelCancelScope scope (job->cancel[0], job->cancel[1]);
                (*job->participant)();
            }
            catch (...)
            {
                error = std::current_exception();
            }

            lock.lock();

            if (error != nullptr && job->error == nullptr)
                job->error = error;

            // The job may be gone as soon as the lock is released after this.
            if (--job->helpersActive == 0)
                job->finished.notify_one();
        }
    }

    static constexpr auto spinTime = std::chrono::microseconds (100);

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job*> jobs;
    std::atomic<int> pendingJobs { 0 };       // jobs.size(), for spinning threads that hold no lock
    std::atomic<bool> stopSpinning { false };
    std::vector<std::thread> workers;
    bool stopping = false;
};

/** Tiles of a cancellable job on one thread: it stops at the next tile once asked. */
constexpr int cancellableTiles = 4;
} // namespace

bool isInsideParallelBand() noexcept
{
    return insideBand;
}

SxParallelCancelScope::SxParallelCancelScope (const std::atomic<bool>* flag, const std::atomic<bool>* secondFlag) noexcept
    : previous { cancelFlags[0], cancelFlags[1] }
{
    cancelFlags[0] = flag;
    cancelFlags[1] = secondFlag;
}

SxParallelCancelScope::~SxParallelCancelScope()
{
    cancelFlags[0] = previous[0];
    cancelFlags[1] = previous[1];
}

bool SxParallelCancelScope::isCancelled() noexcept
{
    return isRaised (cancelFlags);
}

void limitParallelThreadsForTesting (int maxThreads) noexcept
{
    threadLimit.store (std::max (maxThreads, 0), std::memory_order_relaxed);
}

void raiseCancelAfterTilesForTesting (std::atomic<bool>* flag, int tiles) noexcept
{
    testCancelFlag.store (nullptr);
    testTilesLeft.store (std::max (tiles, 1));
    testCancelFlag.store (flag);
}

int getNumPoolWorkers() noexcept
{
    return WorkerPool::getInstance().getNumWorkers();
}

void runParticipants (int numThreads, const std::function<void()>& participant)
{
    numThreads = limitedThreads (numThreads);

    if (numThreads <= 1 || insideBand)
    {
        const ScopedBandFlag flag;
        participant();
        return;
    }

    WorkerPool::getInstance().run (numThreads, participant);
}

void parallelForRows (int numRows, int64_t pixelsPerRow, const std::function<void (int rowBegin, int rowEnd)>& body, int64_t minPixelsPerBand)
{
    if (numRows <= 0)
        return;

    int numThreads = 1;

    if (! insideBand)
    {
        const auto totalPixels = (int64_t) numRows * std::max<int64_t> (pixelsPerRow, 1);
        const auto byWork = totalPixels / std::max<int64_t> (minPixelsPerBand, 1);
        numThreads = (int) std::clamp<int64_t> (std::min<int64_t> (byWork, limitedThreads (getNumCpusCached())), 1, numRows);
    }

    const std::atomic<bool>* const cancel[2] = { cancelFlags[0], cancelFlags[1] };
    const bool cancellable = cancel[0] != nullptr || cancel[1] != nullptr;

    if (numThreads == 1 && ! cancellable)
    {
        const ScopedBandFlag flag;
        body (0, numRows);
        return;
    }

    // A cancellable job is cut into tiles even on one thread, so that it can stop early.
    if (numThreads == 1)
    {
        const int numTiles = std::min (numRows, cancellableTiles);

        for (int tile = 0; tile < numTiles && ! isRaised (cancel); ++tile)
        {
            const ScopedBandFlag flag;
            body ((int) ((int64_t) numRows * tile / numTiles), (int) ((int64_t) numRows * (tile + 1) / numTiles));
            countCancellableTile();
        }

        return;
    }

    // Tiles shrink as the rows run out: each takes half a thread's share of the rows left,
    // down to a sixteenth of a thread's share. Large first tiles keep per-tile set-up low;
    // small last ones let threads that run at different speeds finish together. Each
    // boundary follows from the one before, so the tiles are the same whoever takes them.
    const int smallest = std::max (1, numRows / (numThreads * 16));
    std::atomic<int> nextRow { 0 };

    runParticipants (numThreads, [&]
                     {
        for (;;)
        {
            int top = nextRow.load (std::memory_order_relaxed);
            int rows = 0;

            do
            {
                if (top >= numRows || isRaised (cancel))
                    return;

                rows = std::min (numRows - top, std::max (smallest, (numRows - top) / (2 * numThreads)));
            } while (! nextRow.compare_exchange_weak (top, top + rows, std::memory_order_relaxed));

            body (top, top + rows);

            if (cancellable)
                countCancellableTile();
        } });
}
