#pragma once

//==============================================================================
// Hooks into the GPU library's process-wide state for tests and benchmarks only: the
// library defines them, program code never calls them. Any thread; call them while no
// GPU work runs.

/** While set, the outermost acquire of the shared context fails as if no GL driver could
    make it current (every GPU operation then reports its failure and changes nothing). */
void setGpuContextUnavailableForTesting (bool unavailable) noexcept;

/** Makes gpuMaxTextureSize answer the given limit (0 or below: the real value again), so
    that tile clamping can be exercised on small images. */
void setGpuMaxTextureSizeForTesting (int limit) noexcept;

/** How many times the fractal noise's process-wide permutation texture was built. */
int getNoisePermutationTextureBuildsForTesting() noexcept;
