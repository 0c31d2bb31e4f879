#include "core/base/SxRandom.h"

#include "core/base/SxTestHooks.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

void SxSeededRandom::setSeedRandomly()
{
    // juce::Random's own clock mixing, taken through a fresh instance.
    juce::Random clockSeeded;
    state = (uint64_t) (clockSeeded.nextInt64() ^ (int64_t) (juce::pointer_sized_int) this);
}

namespace
{
// The effects seed and draw from this inside one render at a time; the lock only
// keeps a stray caller on another thread from tearing the state.
struct SharedRandom
{
    std::mutex lock;
    SxSeededRandom generator { 0 };
    bool seeded = false;
};

SharedRandom& getSharedRandom()
{
    static SharedRandom shared;
    return shared;
}
} // namespace

namespace
{
// The system generator cannot be seeded; tests and scripted runs that need repeatable
// randomize actions give randomFloat a generator of their own instead.
struct TestingRandom
{
    std::mutex lock;
    SxSeededRandom generator { 0 };
    std::atomic<bool> active { false };
};

TestingRandom& getTestingRandom()
{
    static TestingRandom testing;
    return testing;
}
} // namespace

namespace
{
// What the calling-thread generators start from: the clock, or the seed a test (or a
// scripted run) set. Each change bumps the epoch, and a thread whose generator was
// started in an older epoch starts it again before its next draw.
struct CallingThreadSeed
{
    std::atomic<uint64_t> epoch { 1 };
    std::atomic<int64_t> seed { 0 };
    std::atomic<bool> fixed { false };
};

CallingThreadSeed& getCallingThreadSeed()
{
    static CallingThreadSeed threadSeed;
    return threadSeed;
}

void setCallingThreadSeed (bool fixed, int64_t seed)
{
    auto& threadSeed = getCallingThreadSeed();
    threadSeed.seed.store (seed, std::memory_order_relaxed);
    threadSeed.fixed.store (fixed, std::memory_order_relaxed);
    threadSeed.epoch.fetch_add (1, std::memory_order_release);
}
} // namespace

SxSeededRandom& callingThreadRandom()
{
    struct ThreadGenerator
    {
        SxSeededRandom generator;
        uint64_t epoch = 0;
    };

    thread_local ThreadGenerator local;
    auto& threadSeed = getCallingThreadSeed();
    const auto epoch = threadSeed.epoch.load (std::memory_order_acquire);

    if (local.epoch != epoch)
    {
        local.epoch = epoch;

        if (threadSeed.fixed.load (std::memory_order_relaxed))
            local.generator.setSeed (threadSeed.seed.load (std::memory_order_relaxed));
        else
            local.generator.setSeedRandomly();
    }

    return local.generator;
}

float randomFloat()
{
    if (auto& testing = getTestingRandom(); testing.active.load (std::memory_order_acquire))
    {
        const std::lock_guard<std::mutex> guard (testing.lock);
        return testing.generator.nextFloat();
    }

    return juce::Random::getSystemRandom().nextFloat();
}

void setRandomSeed (int seed)
{
    auto& shared = getSharedRandom();
    const std::lock_guard<std::mutex> guard (shared.lock);
    shared.generator.setSeed ((int64_t) seed);
    shared.seeded = true;
}

float nextRandomFloat()
{
    auto& shared = getSharedRandom();
    const std::lock_guard<std::mutex> guard (shared.lock);

    if (! shared.seeded)
    {
        shared.generator.setSeedRandomly();
        shared.seeded = true;
    }

    return shared.generator.nextFloat();
}

int64_t randomAtSeed (int x, int y) noexcept
{
    // Unsigned arithmetic: the products wrap modulo 2^32 without signed overflow.
    const auto ux = (uint32_t) x;
    const auto uy = (uint32_t) y;
    const uint32_t a = (ux + 18862u) * (ux + 4660u);
    const uint32_t b = (uy + 60138u) * (uy + 43981u);
    return (int64_t) (uint64_t) (a ^ b);
}

float randomAt (int x, int y)
{
    auto& shared = getSharedRandom();
    const std::lock_guard<std::mutex> guard (shared.lock);
    shared.generator.setSeed (randomAtSeed (x, y));

    // Counts as seeding: a following nextRandomFloat must continue this repeatable
    // sequence rather than throw it away for a clock seed.
    shared.seeded = true;
    return shared.generator.nextFloat();
}

float randomAt (SxSeededRandom& generator, int x, int y) noexcept
{
    generator.setSeed (randomAtSeed (x, y));
    return generator.nextFloat();
}

void resetSharedRandomForTesting()
{
    auto& shared = getSharedRandom();
    const std::lock_guard<std::mutex> guard (shared.lock);
    shared.generator.setSeed (0);
    shared.seeded = false;
}

bool isSharedRandomSeeded()
{
    auto& shared = getSharedRandom();
    const std::lock_guard<std::mutex> guard (shared.lock);
    return shared.seeded;
}

namespace
{
void seedOwnRandomFloat (int64_t seed)
{
    auto& own = getTestingRandom();
    const std::lock_guard<std::mutex> guard (own.lock);
    own.generator.setSeed (seed);
    own.active.store (true, std::memory_order_release);
    setCallingThreadSeed (true, seed);
}
} // namespace

void seedRandomFloatForTesting (int64_t seed)
{
    seedOwnRandomFloat (seed);
}

void seedAllRandomDraws (int64_t seed)
{
    seedOwnRandomFloat (seed);
    setRandomSeed ((int) seed);
}

bool seedAllRandomDrawsFromEnvironment()
{
    const auto text = juce::SystemStats::getEnvironmentVariable ("VANTROKE_RANDOM_SEED", {}).trim();
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

    if (digits.isEmpty() || digits.length() > 18 || ! digits.containsOnly ("0123456789"))
        return false;

    seedAllRandomDraws (text.getLargeIntValue());
    return true;
}

void clearRandomFloatSeedForTesting()
{
    getTestingRandom().active.store (false, std::memory_order_release);
    setCallingThreadSeed (false, 0);
}
