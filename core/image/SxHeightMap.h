#pragma once

#include <cstdint>
#include <memory>

//==============================================================================
/**
    A float height map: width x height values, row-major, row stride = width.
    Heights are unitless; positive values are raised paper.

    The record deletes its values with itself when ownsData is set. It is not
    copyable (a copy would free the values twice); use clone().
*/
struct SxHeightMap
{
    float* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    bool ownsData = false;

    SxHeightMap() = default;

    /** Wraps values owned elsewhere; they must outlive the record. */
    SxHeightMap (float* values, int32_t w, int32_t h) noexcept : data (values), width (w), height (h) {}

    ~SxHeightMap();

    SxHeightMap (const SxHeightMap&) = delete;
    SxHeightMap& operator= (const SxHeightMap&) = delete;

    /** The largest map create() allocates (about 1 GB of floats), so that a corrupt size
        from outside cannot ask for an absurd allocation.
    */
    static constexpr int64_t maxPixels = (int64_t) 1 << 28;

    /** A zero-filled map that owns its values. Null when a side is not positive, the
        size exceeds maxPixels or memory runs out. Any thread.
    */
    static std::unique_ptr<SxHeightMap> create (int width, int height);

    /** create() without the zero fill: the caller sets every value before any is read
        (for a map it fills on several threads). Any thread.
    */
    static std::unique_ptr<SxHeightMap> createUninitialised (int width, int height);

    /** A new map of the same size owning a copy of the values; null when out of memory. Any thread. */
    std::unique_ptr<SxHeightMap> clone() const;

    /** Number of values (width x height, 0 for a degenerate size). */
    int64_t getNumValues() const noexcept
    {
        return (width > 0 && height > 0) ? (int64_t) width * height : 0;
    }

    /** Pointer to the first value of a row; no bounds check. */
    float* getLinePointer (int row) const noexcept { return data + (int64_t) row * width; }

    /** Sets every value to 0. */
    void clear() noexcept;
};
