#pragma once

#include "core/base/SxSimd.h"
#include "core/base/SxTestHooks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

// Test-only control of the row kernels' instruction set, so that the narrower paths
// run on a machine that would otherwise always take the widest one.

/** Holds the limit for its lifetime. */
struct ScopedSimdPath
{
    explicit ScopedSimdPath (SxSimdPath path)
        : previous (limitSimdPathForTesting (path)) {}
    ~ScopedSimdPath() { limitSimdPathForTesting (previous); }

    ScopedSimdPath (const ScopedSimdPath&) = delete;
    ScopedSimdPath& operator= (const ScopedSimdPath&) = delete;

    SxSimdPath previous;
};

inline std::string simdPathName (SxSimdPath path)
{
    switch (path)
    {
        case SxSimdPath::scalar: return "Scalar";
        case SxSimdPath::sse2:   return "SSE2";
        case SxSimdPath::avx2:   return "AVX2";
        case SxSimdPath::avx512: break;
    }

    return "AVX512";
}

/** A test run once per instruction set (instantiate it with VANTROKE_EVERY_SIMD_PATH):
    the kernels take exactly that path while it runs; a path the processor lacks is
    skipped.
*/
class SimdPathTest : public ::testing::TestWithParam<SxSimdPath>
{
protected:
    void SetUp() override
    {
        if (! isSimdPathAvailable (GetParam()))
            GTEST_SKIP() << simdPathName (GetParam()) << " is not available on this processor";

        limit.emplace (GetParam());
        ASSERT_EQ (activeSimdPath(), GetParam());
    }

    void TearDown() override { limit.reset(); }

private:
    std::optional<ScopedSimdPath> limit;
};

#define VANTROKE_EVERY_SIMD_PATH                                                \
    ::testing::Values (SxSimdPath::scalar, SxSimdPath::sse2, SxSimdPath::avx2, SxSimdPath::avx512), \
        [] (const ::testing::TestParamInfo<SxSimdPath>& info) { return simdPathName (info.param); }
