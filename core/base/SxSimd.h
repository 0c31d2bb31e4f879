#pragma once

//==============================================================================
/** The instruction sets the row kernels (crease centre lines, value-noise rows,
    relief normals, bilinear rows) choose between. Every path gives the same results
    bit for bit; the wider ones are only faster.
*/
enum class SxSimdPath
{
    scalar,
    sse2,
    avx2
};

/** True when both the build and the processor can run the path. Any thread. */
bool isSimdPathAvailable (SxSimdPath path) noexcept;

/** The widest path the kernels may take now: the widest available one. A kernel reads
    it once per row or call, never per pixel. Any thread.
*/
SxSimdPath activeSimdPath() noexcept;
