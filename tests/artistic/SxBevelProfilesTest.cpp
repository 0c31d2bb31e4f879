/*
 * Checks profile functions that turn a height t from 0 to 1 into a bevel height. The plain ones
 * need only t; the torn ones compare t with noise taken at the pixel position, which the test
 * rebuilds through the noise functions.
 */
#include "artistic/SxBevelProfiles.h"

#include <gtest/gtest.h>

TEST (BevelProfiles, BaseIsTheConeAndStraightIsAStep)
{
    const SxBevelCallback cone;
    const SxBevelStraight straight;
    // The tiny 1.0e-7 shows that the step rises directly above 0, without a tolerance.
    for (float t : { 0.0f, 1.0e-7f, 0.3f, 1.0f })
    {
        EXPECT_EQ (cone.profile (t, 3.0f, 4.0f, 1.0f), t);
        EXPECT_EQ (cone.applyProfile (t, 3.0f, 4.0f, 1.0f), t);
        EXPECT_EQ (straight.profile (t, 3.0f, 4.0f, 1.0f), t > 0.0f ? 1.0f : 0.0f);
    }
}

TEST (BevelProfiles, TornEdgesFollowTheNoise)
{
    const SxBevelRipInside inside (2.0f, 7);
    const SxBevelRipOutside outside (2.0f, 7);
    const SxBevelRipInside same (2.0f, 7), otherSeed (2.0f, 8), larger (6.0f, 7);

    int differences = 0, largerDifferences = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const float fx = (float) x, fy = (float) y;
            EXPECT_EQ (inside.profile (1.0f, fx, fy, 1.0f), 1.0f);
            EXPECT_EQ (inside.profile (0.0f, fx, fy, 1.0f), 0.0f);
            EXPECT_EQ (outside.profile (1.0f, fx, fy, 1.0f), 1.0f);
            EXPECT_EQ (outside.profile (0.0f, fx, fy, 1.0f), 0.0f);

            // The threshold against the noise of the text, and the tie rule.
            SxValueNoise noise;
            // The seed is set after the initialisation, and the lookup moves 1/24 per pixel from
            // an offset of 100: x = 12 reads 100.5.
            initValueNoise (noise, 200);
            setValueNoiseSeed (noise, 7);
            const float n = valueNoise2D (noise, fx / 1.0f / 24.0f + 100.0f, fy / 1.0f / 24.0f + 100.0f);
            ASSERT_EQ (bevelRipNoise (inside.noise, 2.0f, fx, fy, 1.0f), n);
            for (float t : { 0.2f, 0.5f, 0.8f })
            {
                EXPECT_EQ (inside.profile (t, fx, fy, 1.0f), t > n ? 1.0f : 0.0f);
                EXPECT_EQ (outside.profile (t, fx, fy, 1.0f), n > t ? 0.0f : 1.0f);
                EXPECT_EQ (same.profile (t, fx, fy, 1.0f), inside.profile (t, fx, fy, 1.0f));
                differences += otherSeed.profile (t, fx, fy, 1.0f) != inside.profile (t, fx, fy, 1.0f) ? 1 : 0;
                largerDifferences += larger.profile (t, fx, fy, 1.0f) != inside.profile (t, fx, fy, 1.0f) ? 1 : 0;
            }
            // At t = n the inside form gives 0 and the outside form 1. Noise of exactly 0 or 1 is
            // skipped, since t = 0 and t = 1 have fixed results.
            if (n > 0.0f && n < 1.0f)
            {
                EXPECT_EQ (inside.profile (n, fx, fy, 1.0f), 0.0f);
                EXPECT_EQ (outside.profile (n, fx, fy, 1.0f), 1.0f);
            }
        }
    // One difference among 4800 comparisons is enough to show that the seed matters.
    EXPECT_GT (differences, 0);
    EXPECT_GT (largerDifferences, 0);
}
