#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

/** (p wp + q wq + round) >> 8 in each lane. */
__attribute__ ((target ("avx2"))) inline __m256i mixBytePairAvx2 (__m256i p, __m256i wp, __m256i q, __m256i wq, __m256i round) noexcept
{
    return _mm256_srai_epi32 (_mm256_add_epi32 (_mm256_add_epi32 (_mm256_mullo_epi32 (p, wp), _mm256_mullo_epi32 (q, wq)), round), 8);
}

/** The bilinear rule of SxImageAlphaByte::sampleAt (8-bit weights, each step rounded)
    for eight lanes. words0 and words1 hold four bytes of the upper and the lower row,
    read from column `from` on; x0 and x1 are the lane's two columns (within from .. from
    + 3), fx and fy its weights 0..256. Returns the sampled bytes, one per lane.
*/
__attribute__ ((target ("avx2"))) inline __m256i mixBilinearBytesAvx2 (__m256i words0, __m256i words1, __m256i from, __m256i x0, __m256i x1, __m256i fx, __m256i fy) noexcept
{
    const __m256i byteMask = _mm256_set1_epi32 (255), full = _mm256_set1_epi32 (256), round = _mm256_set1_epi32 (127);
    const __m256i shift0 = _mm256_slli_epi32 (_mm256_sub_epi32 (x0, from), 3);
    const __m256i shift1 = _mm256_slli_epi32 (_mm256_sub_epi32 (x1, from), 3);
    const __m256i a0 = _mm256_and_si256 (_mm256_srlv_epi32 (words0, shift0), byteMask);
    const __m256i a1 = _mm256_and_si256 (_mm256_srlv_epi32 (words0, shift1), byteMask);
    const __m256i b0 = _mm256_and_si256 (_mm256_srlv_epi32 (words1, shift0), byteMask);
    const __m256i b1 = _mm256_and_si256 (_mm256_srlv_epi32 (words1, shift1), byteMask);
    const __m256i fxComplement = _mm256_sub_epi32 (full, fx);
    const __m256i top = mixBytePairAvx2 (a1, fx, a0, fxComplement, round);
    const __m256i bottom = mixBytePairAvx2 (b1, fx, b0, fxComplement, round);
    return mixBytePairAvx2 (top, _mm256_sub_epi32 (full, fy), bottom, fy, round);
}
#endif
