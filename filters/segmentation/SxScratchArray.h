#pragma once

#include "core/image/SxPixelBuffer.h"

#include <climits>
#include <cstddef>
#include <type_traits>

//==============================================================================
/**
    A fixed-size array of trivially copyable elements for per-call working memory.
    Large arrays come from the pixel-buffer pool, so repeated segmentations of
    similar images write into memory that is already mapped instead of paying a page
    fault per 4 KB. Contents start undefined unless zeroed is asked for. Any thread.
*/
template <typename T>
class SxScratchArray
{
    static_assert (std::is_trivially_copyable_v<T>);

public:
    SxScratchArray() = default;

    /** count elements. Throws std::bad_alloc when memory runs out. */
    explicit SxScratchArray (size_t count, bool zeroed = false) : numElements (count)
    {
        if (count == 0)
            return;
        // The pool counts in rows of pixels; a row of 2^20 elements keeps both sides in range.
        const size_t rowLength = count <= (size_t) INT_MAX ? count : ((size_t) 1 << 20);
        const auto rows = (int) ((count + rowLength - 1) / rowLength);
        void* memory = zeroed ? allocatePixelBuffer ((int) rowLength, rows, sizeof (T))
                              : allocateUninitialisedPixelBuffer ((int) rowLength, rows, sizeof (T));
        buffer.reset (static_cast<T*> (memory));
    }

    T* data() noexcept { return buffer.get(); }
    const T* data() const noexcept { return buffer.get(); }
    size_t size() const noexcept { return numElements; }
    T& operator[] (size_t i) noexcept { return buffer.get()[i]; }
    const T& operator[] (size_t i) const noexcept { return buffer.get()[i]; }

private:
    SxPixelBufferPtr<T> buffer;
    size_t numElements = 0;
};
