#pragma once

#include <cstdint>
#include <functional>

//==============================================================================
/**
    Runs body over the rows 0..numRows-1 split into contiguous bands, one band per
    thread, up to getNumCpusCached() threads. The calling thread takes the first band
    and waits for the others. Small jobs (fewer than minPixelsPerBand pixels per band,
    counting pixelsPerRow per row) and calls made from inside a band run on the
    calling thread alone, so nested use never oversubscribes.

    body (rowBegin, rowEnd) must write only its own rows' results; then the output
    is identical for any thread count. Any thread.
*/
void parallelForRows (int numRows, int64_t pixelsPerRow,
                      const std::function<void (int rowBegin, int rowEnd)>& body,
                      int64_t minPixelsPerBand = 65536);

/** True while the current thread runs a band of parallelForRows. */
bool isInsideParallelBand() noexcept;
