#pragma once

#include <thread>
#include <utility>

//==============================================================================
/**
    One worker thread that is joined when asked and, at the latest, when its holder is
    destroyed, so a start-up job kept in a static never outlives the program's clean-up.
    Start and join from one thread (the owner's).
*/
class SxJoiningThread
{
public:
    SxJoiningThread() = default;
    ~SxJoiningThread() { join(); }

    SxJoiningThread (const SxJoiningThread&) = delete;
    SxJoiningThread& operator= (const SxJoiningThread&) = delete;

    /** Waits for an earlier job, then runs job on a new thread. */
    template <typename Job>
    void start (Job&& job)
    {
        join();
        worker = std::thread (std::forward<Job> (job));
    }

    /** Returns once the running job has ended (at once when none runs). */
    void join()
    {
        if (worker.joinable())
            worker.join();
    }

private:
    std::thread worker;
};
