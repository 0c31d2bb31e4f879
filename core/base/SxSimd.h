#pragma once

//==============================================================================
/** The instruction sets the row kernels (crease centre lines, value-noise rows,
    relief normals, bilinear rows) choose between. Every path gives the same results
    bit for bit; the wider ones are only faster. A kernel takes the widest path it has
    that is not wider than activeSimdPath() (compare with >=).
*/
enum class SxSimdPath
{
    scalar,
    sse2,
    avx2,
    avx512   // AVX-512 F and VL; kernels without such a path take their AVX2 one
};

/** True when both the build and the processor can run the path. Any thread. */
bool isSimdPathAvailable (SxSimdPath path) noexcept;

/** The widest path the kernels may take now: the widest available one. A kernel reads
    it once per row or call, never per pixel. Any thread.
*/
SxSimdPath activeSimdPath() noexcept;
