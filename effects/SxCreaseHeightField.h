#pragma once

#include "core/geometry/SxGeometry.h"
#include "core/image/SxHeightMap.h"
#include "effects/SxCreaseData.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

class SxImageAlphaByte;
class SxImageRgbaBytes;

//==============================================================================
/*
    The crease height field: every segment, paired with the crease record at the
    same index, is added to a float height map as a crease of its type.

    Outside input: segment and crease lists come from presets and undo states, so
    the renderer checks them rather than trusting the effects:
    - lists of unequal length: segments without a crease record are skipped;
    - a segment or crease setting that is not a finite number: that crease is skipped;
    - depth, width, unevenness and bumpiness are clamped to -1000..1000, the crease
      radius to four times the map's long side, and the pixel width of types 2 and 9
      to at least 1 (a narrower step would divide by zero);
    - a crease whose length is still 0 after the 0.01 nudge (huge coordinates) is skipped;
    - at most maxCreases creases are used, and creases whose pixel work would take
      the total past maxWorkPerPixel x the map's area are skipped, so a forged list
      finishes in bounded time.
    The result is identical for every thread count and band split: each pixel adds
    its creases' heights in list order.
*/

/** The most creases one render uses (later ones are skipped). */
constexpr int maxCreasesPerRender = 1 << 20;

/** Work budget per map pixel: creases whose visited pixels would take the total past
    this multiple of the map's area are skipped. Real crease networks use well under a
    tenth of it.
*/
constexpr int64_t maxCreaseWorkPerPixel = 1024;

/** Adds every crease to the map (and, for types 0 and 1, to secondMap; types 2 and 9
    subtract a quarter of their height from it). Row tiles are shared out to
    getNumCpusCached() threads (the caller and workers of the process-wide pool; maps
    under 16384 pixels stay on the caller); returns when all have finished. passThrough
    has no effect. Any thread; blocks.
*/
void renderCreaseHeightField (SxHeightMap& map, SxHeightMap* secondMap,
                              const std::vector<SxSegment>& segments, const std::vector<SxCreaseData>& creases,
                              const SxImageAlphaByte* creaseTexture, float passThrough);

/** Adds every crease to the rows and columns of the band (inclusive edges, truncated)
    only. Any thread; bands that do not overlap may run at the same time on one map.
*/
void renderCreaseBand (SxHeightMap& map, SxHeightMap* secondMap,
                       const std::vector<SxSegment>& segments, const std::vector<SxCreaseData>& creases,
                       const SxImageAlphaByte* creaseTexture, float passThrough, const SxBounds& band);

/** The classic split of a map's rows by processor count: n >= 3 gives four bands
    (0..q-1, q..2q-2, 2q-1..3q-3, 3q-2..H-1 with q = H / 4, the last for the caller),
    n = 2 two halves, otherwise one band. Each band spans every column. Bands may be
    empty (bottom < top); together they cover every row once.
*/
std::vector<SxBounds> paperCreaseBands (int width, int height, int numCpus);

/** renderCreaseHeightField over the given bands (each band rendered whole by one
    thread) with numThreads threads including the caller. The result does not depend
    on the bands or the thread count. Under a raised SxParallelCancelScope of the
    caller no further band starts (the map is then incomplete). Any thread; blocks.
*/
void renderCreaseHeightFieldInBands (SxHeightMap& map, SxHeightMap* secondMap,
                                     const std::vector<SxSegment>& segments, const std::vector<SxCreaseData>& creases,
                                     const SxImageAlphaByte* creaseTexture, const std::vector<SxBounds>& bands,
                                     int numThreads);

//==============================================================================
struct SxPreparedCreaseList;

/**
    A worker thread that renders bands of a crease height field. It takes bands from a
    queue shared with the other workers and the calling thread until none is left.
    The renderer itself runs its queue on the shared worker pool (no thread start per
    render); this class serves callers that want a dedicated thread.
    It reads the prepared creases and the texture, which stay unchanged while it runs,
    and writes only the rows of its bands.
*/
class PaperCreaseThread : public juce::Thread
{
public:
    /** The queue hands out bands by index; every thread that shares it takes the next. */
    struct BandQueue
    {
        std::vector<SxBounds> bands;
        std::atomic<int> next { 0 };
    };

    PaperCreaseThread (SxHeightMap& map, SxHeightMap* secondMap, const SxPreparedCreaseList& creases,
                       const SxImageAlphaByte* creaseTexture, BandQueue& queue);
    ~PaperCreaseThread() override;

    void run() override;

    /** Renders bands from the queue on the calling thread until it is empty. */
    static void renderBandsFromQueue (SxHeightMap& map, SxHeightMap* secondMap, const SxPreparedCreaseList& creases,
                                      const SxImageAlphaByte* creaseTexture, BandQueue& queue);

private:
    SxHeightMap& map;
    SxHeightMap* secondMap;
    const SxPreparedCreaseList& creases;
    const SxImageAlphaByte* creaseTexture;
    BandQueue& queue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PaperCreaseThread)
};

//==============================================================================
/** One crease of type 0 or 1 over the whole map (to the last row and column), with
    the radius max (W, H) x mWidth, the centre-line noise scaled by mDepth / 7 and the
    height mDepth x v^3 (signed by the direction). The segment's derived values are
    updated first (with the 0.01 nudge for equal ends); the record is prepared on a
    copy. Invalid input draws nothing. Any thread.
*/
void renderSingleCrease (SxSegment& segment, SxHeightMap& map, const SxCreaseData& crease,
                         const SxImageAlphaByte* creaseTexture);

/** For every crease of type 3: the picture is folded over the crease's line. The
    segment is extended across the picture, oriented so that the farther part of the
    picture lies on its negative side, and that part (at along-distance 0..L) is
    cleared to transparent; a flap of width flapFraction x the largest distance is
    mirrored onto the positive side, where the target receives the mirrored picture as
    a red overlay (red with the mirrored alpha, composited over it) and the map a
    height ramp. The images and the map are used over the overlap of their sizes. Any thread.
*/
void renderFoldOver (SxImageRgbaBytes& picture, SxImageRgbaBytes& target, SxHeightMap& map,
                     const std::vector<SxSegment>& segments, const std::vector<SxCreaseData>& creases,
                     const SxImageAlphaByte* creaseTexture, float flapFraction);

/** Extends the segment through its midpoint 5000 units each way and cuts it at the
    box's edges (inclusive). False, leaving the segment unchanged, when the line misses
    the box or the segment has no direction.
*/
bool extendSegmentToBounds (SxSegment& segment, const SxBounds& box);

/** The point of the box's edge farthest from the segment's line (a corner). */
SxStrokePoint farthestBoundsPoint (const SxSegment& segment, const SxBounds& box);

/** The segment's cached values after the 0.01 nudge of equal end coordinates;
    returns the length.
*/
double updateSegmentDerived (SxSegment& segment) noexcept;
