#pragma once

#include "effects/SxCreaseHeightField.h"

#include <array>

//==============================================================================
// Hooks into the effects library for tests only: the library defines them, program
// code never calls them.

/** How many creases renderCreaseHeightField would draw on a map of that size: those
    that pass its checks and fit the work budget. Any thread.
*/
int countRenderableCreases (int width, int height, const std::vector<SxSegment>& segments, const std::vector<SxCreaseData>& creases);

/** The columns one centre-line crease (type 0 or 1) may change on each of rows y0 .. y0 +
    count - 1 of a map of that size, as { first, end, besideFrom, besideTo }: rowByRow as a
    single row works them out, batched as a run of plain rows does (several rows at a time
    on the vector path in use). False when the crease draws nothing or is not a centre
    line. Any thread.
*/
bool creaseRowSpans (int width, int height, const SxSegment& segment, const SxCreaseData& crease, int y0, int count,
                     std::vector<std::array<int, 4>>& rowByRow, std::vector<std::array<int, 4>>& batched);

/** Which sampling code applyHeightDisplacement runs: the best the processor has
    (automatic), the AVX2 form or the SSE2 form only (for tests comparing the paths; every
    path gives the same bytes; a form the processor lacks falls to the next). Any thread;
    takes effect from the next call.
*/
enum class SxDisplacementPath
{
    automatic,
    avx2,
    sse2
};
void setHeightDisplacementPath (SxDisplacementPath path) noexcept;

/** The fewest pixels a picture needs for applyHeightDisplacement to work in place rather
    than from a copy (where the heights allow it); a negative count restores the default.
    Any thread; takes effect from the next call.
*/
void setHeightDisplacementInPlaceFrom (int64_t pixels) noexcept;

/** The relative margin of the bounds that stand in for the specular power when the
    lighting does several pixels at a time (see powerBounds in SxShadingRows.cpp); 0
    turns the bounds off, so every power comes from the library, and a negative margin
    restores the default. Any thread; takes effect from the next row.
*/
void setShadingPowerBoundMargin (float margin) noexcept;

/** The bounds the lighting would take for std::pow (d, e) on this processor, in lo and
    hi; false when it would call the library instead (no AVX2, or e or the power outside
    what the bounds cover). Any thread.
*/
bool shadingPowerBounds (float d, float e, float& lo, float& hi) noexcept;
