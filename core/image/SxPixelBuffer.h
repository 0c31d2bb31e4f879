#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

//==============================================================================
// Pixel buffers of the image classes. Every buffer an image owns comes from
// allocatePixelBuffer and goes back through freePixelBuffer; code that hands an
// image a new buffer uses the same pair. Any thread.
//
// Large buffers (1 MB and more) are mapped on 2 MB boundaries with transparent huge
// pages advised, and a freed one is kept for a few seconds (bounded by a share of the
// memory, and not while the system runs short) so that the next picture, height map
// or decode of a similar size writes into memory that is already mapped. Small ones
// come from malloc.

/** The byte size of a width x height buffer of bytesPerPixel-byte pixels.
    Throws std::bad_alloc when a side is negative or the size passes 1 TiB.
*/
size_t checkedPixelBufferSize (int width, int height, size_t bytesPerPixel);

/** A zeroed buffer of width x height pixels (null for zero pixels).
    Throws std::bad_alloc for a negative or overflowing size or when memory runs out.
*/
void* allocatePixelBuffer (int width, int height, size_t bytesPerPixel);

/** As allocatePixelBuffer, but the contents are left undefined (for buffers that
    are overwritten whole straight away).
*/
void* allocateUninitialisedPixelBuffer (int width, int height, size_t bytesPerPixel);

/** Frees a buffer from allocatePixelBuffer; null is ignored. */
void freePixelBuffer (void* buffer) noexcept;

/** Gives every kept large buffer back to the system now (benchmarks measuring a fresh
    process, or a caller about to need much memory elsewhere). Any thread.
*/
void releaseKeptPixelBuffers() noexcept;

/** Advises transparent huge pages for the whole 2 MB pages inside a large block of
    other memory (a string's buffer, say) that is about to be written for the first
    time, as the large pixel buffers are; small blocks are left alone. Any thread.
*/
void adviseHugePages (void* start, size_t numBytes) noexcept;

/** Deleter for std::unique_ptr holding a buffer from allocatePixelBuffer. */
struct SxPixelBufferDeleter
{
    void operator() (void* buffer) const noexcept { freePixelBuffer (buffer); }
};

/** Owns a buffer from allocatePixelBuffer until it is handed to an image. */
template <typename PixelType>
using SxPixelBufferPtr = std::unique_ptr<PixelType, SxPixelBufferDeleter>;

/** A zeroed buffer of width x height pixels of PixelType, owned until released. */
template <typename PixelType>
SxPixelBufferPtr<PixelType> makePixelBuffer (int width, int height)
{
    return SxPixelBufferPtr<PixelType> (static_cast<PixelType*> (allocatePixelBuffer (width, height, sizeof (PixelType))));
}
