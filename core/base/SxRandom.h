#pragma once

#include <cstdint>

//==============================================================================
/**
    A 48-bit linear congruential generator that yields exactly the sequence of
    juce::Random for the same seed.

    It is our own so that seeded renders stay repeatable whatever the GUI
    library does with its system generator, and so that a render can keep a
    private generator of its own. Not thread-safe: one owner at a time.
*/
class SxSeededRandom
{
public:
    /** Starts at the given seed (the default matches the shared generator's start-up seed). */
    explicit SxSeededRandom (int64_t initialSeed = 0) noexcept : state ((uint64_t) initialSeed) {}

    /** Replaces the state with the seed, as juce::Random::setSeed does. */
    void setSeed (int64_t newSeed) noexcept { state = (uint64_t) newSeed; }

    /** Seeds from the clock and the address of this object; not repeatable. */
    void setSeedRandomly();

    /** The current 64-bit state (only the low 48 bits matter once a number was drawn). */
    int64_t getSeed() const noexcept { return (int64_t) state; }

    /** Advances the state and returns its upper 32 bits as a signed int. */
    int nextInt() noexcept
    {
        state = (state * 0x5deece66dULL + 11) & 0xffffffffffffULL;
        return (int) (uint32_t) (state >> 16);
    }

    /** A float 0 <= r < 1: the next 32-bit value / 2^32, capped just below 1. */
    float nextFloat() noexcept
    {
        const auto result = (float) (uint32_t) nextInt() / 4294967296.0f;
        return result >= 1.0f ? 0.99999988f : result;
    }

private:
    uint64_t state;
};

//==============================================================================
/** A generator of the calling thread's own, seeded from the clock on its first use:
    uniform, not repeatable, and never shared, so render workers drawing dither noise
    or unseeded shuffles do not race on one state (as they would on the system
    generator). The thread that calls it owns it. After seedRandomFloatForTesting (or
    seedAllRandomDraws) each thread's generator restarts at that seed before its next
    draw, so such draws repeat; after clearRandomFloatSeedForTesting, from the clock.
*/
SxSeededRandom& callingThreadRandom();

/** The next float of the GUI library's process-wide generator, 0 <= r < 1.
    Not repeatable. Call it from the message thread (the system generator is unguarded).
*/
float randomFloat();

/** Seeds the shared generator with the seed (sign-extended to 64 bits) and marks it seeded.
    Any thread; the shared generator is guarded by a lock.
*/
void setRandomSeed (int seed);

/** The next float 0 <= r < 1 of the shared generator. When nothing has seeded it yet,
    it is first seeded from the clock. Any thread.
*/
float nextRandomFloat();

/** Makes every draw of the run repeatable: randomFloat (which otherwise takes the
    GUI library's unseedable generator) draws from a generator of its own started at the
    seed, and the shared generator is seeded with it too. For scripted runs; any thread.
*/
void seedAllRandomDraws (int64_t seed);

/** seedAllRandomDraws with the whole-number value of the environment variable
    VANTROKE_RANDOM_SEED (a test aid, not a user option). Returns false, seeding nothing,
    when it is unset or not a whole number. Call once at start-up.
*/
bool seedAllRandomDrawsFromEnvironment();

/** A repeatable float 0 <= r < 1 for the pair (x, y). It reseeds the shared generator,
    which stays in that state: a following nextRandomFloat continues this sequence
    (it is not reseeded from the clock). Any thread.
*/
float randomAt (int x, int y);

/** randomAt on a generator of the caller's own (a render's), which it leaves seeded for
    the pair: the same value as randomAt, without touching the shared generator.
*/
float randomAt (SxSeededRandom& generator, int x, int y) noexcept;

/** The seed randomAt uses for the pair: ((x + 18862)(x + 4660)) ^ ((y + 60138)(y + 43981)),
    each product taken modulo 2^32, widened as an unsigned 32-bit value.
*/
int64_t randomAtSeed (int x, int y) noexcept;
