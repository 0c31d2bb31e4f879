#include "core/base/SxParallel.h"

#include "core/base/SxUtilities.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
    thread_local bool insideBand = false;

    struct ScopedBandFlag
    {
        ScopedBandFlag() noexcept : previous (insideBand) { insideBand = true; }
        ~ScopedBandFlag() { insideBand = previous; }
        bool previous;
    };

    void runBand (const std::function<void (int, int)>& body, int rowBegin, int rowEnd)
    {
        const ScopedBandFlag flag;
        body (rowBegin, rowEnd);
    }
} // namespace

bool isInsideParallelBand() noexcept
{
    return insideBand;
}

void parallelForRows (int numRows, int64_t pixelsPerRow,
                      const std::function<void (int rowBegin, int rowEnd)>& body,
                      int64_t minPixelsPerBand)
{
    if (numRows <= 0)
        return;

    int numBands = 1;

    if (! insideBand)
    {
        const auto totalPixels = (int64_t) numRows * std::max<int64_t> (pixelsPerRow, 1);
        const auto byWork = totalPixels / std::max<int64_t> (minPixelsPerBand, 1);
        numBands = (int) std::clamp<int64_t> (std::min<int64_t> (byWork, getNumCpusCached()), 1, numRows);
    }

    if (numBands == 1)
    {
        runBand (body, 0, numRows);
        return;
    }

    const auto bandStart = [numRows, numBands] (int band) { return (int) ((int64_t) numRows * band / numBands); };

    std::vector<std::thread> workers;
    workers.reserve ((size_t) numBands - 1);
    int firstInlineBand = numBands;

    for (int band = 1; band < numBands; ++band)
    {
        try
        {
            workers.emplace_back ([&body, begin = bandStart (band), end = bandStart (band + 1)]
                                  { runBand (body, begin, end); });
        }
        catch (const std::system_error&)
        {
            // Out of threads: the caller's thread does the remaining bands itself.
            firstInlineBand = band;
            break;
        }
    }

    runBand (body, 0, bandStart (1));

    if (firstInlineBand < numBands)
        runBand (body, bandStart (firstInlineBand), numRows);

    for (auto& worker : workers)
        worker.join();
}
