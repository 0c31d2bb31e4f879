#include "core/base/SxRandom.h"
#include "core/base/SxShuffle.h"

#include "core/base/SxTestHooks.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <limits>
#include <map>
#include <thread>
#include <vector>

namespace
{
    std::vector<float> drawFloats (SxSeededRandom& r, int count)
    {
        std::vector<float> values;
        for (int i = 0; i < count; ++i)
            values.push_back (r.nextFloat());
        return values;
    }
} // namespace

TEST (SxSeededRandom, MatchesJuceRandomForManySeeds)
{
    for (const int64_t seed : { (int64_t) 0, (int64_t) 1, (int64_t) -1, (int64_t) 2000, (int64_t) 0x7fffffff,
                                (int64_t) -2147483647 - 1, (int64_t) 0xffffffffffffLL, (int64_t) 123456789012345LL })
    {
        SxSeededRandom ours (seed);
        juce::Random reference (seed);

        for (int i = 0; i < 1000; ++i)
        {
            if (i % 2 == 0)
                ASSERT_EQ (ours.nextInt(), reference.nextInt()) << "seed " << seed << " draw " << i;
            else
                ASSERT_EQ (ours.nextFloat(), reference.nextFloat()) << "seed " << seed << " draw " << i;
        }
    }
}

TEST (SxSeededRandom, GoldenSequenceAndCap)
{
    // Pinned independently of the GUI library, in case its generator ever changes.
    SxSeededRandom r (0);
    EXPECT_EQ (r.nextInt(), 0);                 // (0 * a + 11) >> 16
    EXPECT_EQ (r.nextInt(), (int) (uint32_t) (((11ULL * 0x5deece66dULL + 11) & 0xffffffffffffULL) >> 16));

    // A state whose upper 32 bits are all ones rounds to 1.0f and must be capped.
    SxSeededRandom capped (0);
    uint64_t target = 0xffffffff0000ULL;        // the state after the draw
    // Invert one LCG step: state = (prev * a + 11) mod 2^48, a is odd so it has an inverse.
    const uint64_t a = 0x5deece66dULL, mask = 0xffffffffffffULL;
    uint64_t inverse = 1;
    for (int i = 0; i < 6; ++i)                // Newton iteration for the inverse modulo 2^48
        inverse = (inverse * (2 - a * inverse)) & mask;
    const uint64_t previous = ((target - 11) * inverse) & mask;
    capped.setSeed ((int64_t) previous);
    const float f = capped.nextFloat();
    EXPECT_LT (f, 1.0f);
    EXPECT_EQ (f, 1.0f - std::numeric_limits<float>::epsilon());
}

TEST (SxSeededRandom, FloatsFollowTheGeneratorRule)
{
    // The 48-bit linear congruential step, the upper 32 bits of the new state over
    // 2^32, capped below 1: worked here without the GUI library's generator.
    for (const int64_t seed : { (int64_t) 0, (int64_t) 1, (int64_t) -1, (int64_t) 42, (int64_t) 123456789012345LL })
    {
        SxSeededRandom ours (seed);
        uint64_t state = (uint64_t) seed;

        for (int i = 0; i < 500; ++i)
        {
            state = (state * 0x5deece66dULL + 11) & 0xffffffffffffULL;
            const auto upper = (uint32_t) (state >> 16);
            const float expected = std::min ((float) upper / 4294967296.0f, 1.0f - std::numeric_limits<float>::epsilon());
            ASSERT_EQ (ours.nextFloat(), expected) << "seed " << seed << " draw " << i;
        }
    }

    // By hand: seed 0 draws state 11, then 11 a + 11.
    SxSeededRandom zero (0);
    EXPECT_EQ (zero.nextFloat(), 0.0f);
    EXPECT_EQ (zero.nextFloat(), (float) (uint32_t) (((11ULL * 0x5deece66dULL + 11) & 0xffffffffffffULL) >> 16) / 4294967296.0f);
}

TEST (SharedRandom, SeededSequenceIsRepeatable)
{
    setRandomSeed (2000);
    EXPECT_TRUE (isSharedRandomSeeded());
    std::vector<float> first, second;
    for (int i = 0; i < 50; ++i)
        first.push_back (nextRandomFloat());

    setRandomSeed (2000);
    for (int i = 0; i < 50; ++i)
        second.push_back (nextRandomFloat());

    EXPECT_EQ (first, second);

    SxSeededRandom reference (2000);
    EXPECT_EQ (first, drawFloats (reference, 50));

    // A negative seed is widened with its sign.
    setRandomSeed (-5);
    juce::Random juceReference ((juce::int64) -5);
    EXPECT_EQ (nextRandomFloat(), juceReference.nextFloat());
}

TEST (SharedRandom, UnseededGeneratorSeedsItselfOnce)
{
    resetSharedRandomForTesting();
    EXPECT_FALSE (isSharedRandomSeeded());
    const float r = nextRandomFloat();
    EXPECT_GE (r, 0.0f);
    EXPECT_LT (r, 1.0f);
    EXPECT_TRUE (isSharedRandomSeeded());
}

TEST (SharedRandom, RandomAtIsRepeatableAndContinuesTheSequence)
{
    resetSharedRandomForTesting();

    // The seed uses 32-bit wrapping products, taken as an unsigned number.
    const uint32_t expectedSeed = (uint32_t) ((0u + 18862u) * (0u + 4660u)) ^ (uint32_t) ((7u + 60138u) * (7u + 43981u));
    EXPECT_EQ (randomAtSeed (0, 7), (int64_t) expectedSeed);
    EXPECT_GE (randomAtSeed (-100000, 2000000000), 0);   // never negative, no overflow

    // From the unseeded start-up state: randomAt then nextRandomFloat continues the
    // sequence randomAt seeded instead of reseeding from the clock.
    const float a = randomAt (0, 7);
    SxSeededRandom reference ((int64_t) expectedSeed);
    EXPECT_EQ (reference.nextFloat(), a);
    EXPECT_EQ (nextRandomFloat(), reference.nextFloat());
    EXPECT_EQ (nextRandomFloat(), reference.nextFloat());

    setRandomSeed (1);                                    // disturb the state
    nextRandomFloat();
    EXPECT_EQ (randomAt (0, 7), a);
}

TEST (SharedRandom, RandomFloatIsInRange)
{
    for (int i = 0; i < 1000; ++i)
    {
        const float r = randomFloat();
        ASSERT_GE (r, 0.0f);
        ASSERT_LT (r, 1.0f);
    }
}

TEST (SxRandomSeeding, TheEnvironmentSeedMakesEveryDrawRepeatable)
{
    const auto drawFive = []
    {
        std::vector<float> draws;

        for (int i = 0; i < 5; ++i)
            draws.push_back (i % 2 == 0 ? randomFloat() : nextRandomFloat());

        return draws;
    };

    // Both generators start at the seed: the sequence of the 48-bit rule from 42.
    ::setenv ("VANTROKE_RANDOM_SEED", "42", 1);
    ASSERT_TRUE (seedAllRandomDrawsFromEnvironment());
    const auto first = drawFive();
    SxSeededRandom reference (42);
    const float a0 = reference.nextFloat(), a1 = reference.nextFloat(), a2 = reference.nextFloat();
    EXPECT_EQ (first[0], a0); // randomFloat's own generator
    EXPECT_EQ (first[1], a0); // the shared generator, seeded alike
    EXPECT_EQ (first[2], a1);
    EXPECT_EQ (first[3], a1);
    EXPECT_EQ (first[4], a2);

    ASSERT_TRUE (seedAllRandomDrawsFromEnvironment());
    EXPECT_EQ (drawFive(), first);

    ::setenv ("VANTROKE_RANDOM_SEED", "43", 1);
    ASSERT_TRUE (seedAllRandomDrawsFromEnvironment());
    EXPECT_NE (drawFive(), first);

    // Anything but a whole number seeds nothing.
    for (const char* bad : { "", "abc", "12x", "1.5", "99999999999999999999" })
    {
        ::setenv ("VANTROKE_RANDOM_SEED", bad, 1);
        EXPECT_FALSE (seedAllRandomDrawsFromEnvironment()) << bad;
    }

    ::unsetenv ("VANTROKE_RANDOM_SEED");
    EXPECT_FALSE (seedAllRandomDrawsFromEnvironment());
    clearRandomFloatSeedForTesting();
    resetSharedRandomForTesting();
}

//==============================================================================
TEST (SxShuffle, EveryOrderOfThreeComesOutAndTheLastItemMoves)
{
    // Fisher-Yates: j = i + trunc (u (n - i)); six orders of three items, evenly.
    std::map<std::vector<int>, int> seen;
    int lastMoved = 0;

    SxSeededRandom generator (7);

    for (int trial = 0; trial < 6000; ++trial)
    {
        std::vector<int> items { 0, 1, 2 };
        EXPECT_EQ (shuffleInPlace (items, generator), 2);
        ++seen[items];
        lastMoved += items[2] != 2 ? 1 : 0;
    }

    ASSERT_EQ (seen.size(), 6u);

    for (const auto& [order, count] : seen)
        EXPECT_NEAR (count, 1000, 150);

    EXPECT_NEAR (lastMoved, 4000, 300);
}

TEST (SxShuffle, FollowsTheDrawsOneStepAtATime)
{
    // A reference from the rule, fed by the same sequence: one draw per step.
    for (int n : { 0, 1, 2, 5, 17 })
    {
        for (int seed : { 1, 99, -7 })
        {
            std::vector<int> items (n), expected (n);

            for (int i = 0; i < n; ++i)
                items[(size_t) i] = expected[(size_t) i] = i;

            SxSeededRandom a (seed), b (seed);
            shuffleInPlace (items, a);

            for (int i = 0; i + 1 < n; ++i)
            {
                const int j = std::min (i + (int) ((double) b.nextFloat() * (n - i)), n - 1);
                std::swap (expected[(size_t) i], expected[(size_t) j]);
            }

            EXPECT_EQ (items, expected) << n << " " << seed;
            EXPECT_EQ (a.getSeed(), b.getSeed()); // no draw more or less
        }
    }

}

TEST (SxRandomSeeding, CallingThreadGeneratorsRepeatUnderTheTestingSeed)
{
    const auto drawOnNewThread = []
    {
        float value = 0.0f;
        std::thread worker ([&] { value = callingThreadRandom().nextFloat(); });
        worker.join();
        return value;
    };

    seedRandomFloatForTesting (1234);
    const float here = callingThreadRandom().nextFloat();
    SxSeededRandom reference (1234);
    const float expected = reference.nextFloat();
    EXPECT_EQ (here, expected);
    EXPECT_EQ (drawOnNewThread(), expected);

    // Seeding again restarts a thread that already drew.
    callingThreadRandom().nextFloat();
    seedRandomFloatForTesting (1234);
    EXPECT_EQ (callingThreadRandom().nextFloat(), expected);

    clearRandomFloatSeedForTesting();
    const float a = callingThreadRandom().nextFloat();
    EXPECT_GE (a, 0.0f);
    EXPECT_LT (a, 1.0f);
    resetSharedRandomForTesting();
}
