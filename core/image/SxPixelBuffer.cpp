#include "core/image/SxPixelBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <new>

size_t checkedPixelBufferSize (int width, int height, size_t bytesPerPixel)
{
    if (width < 0 || height < 0)
        throw std::bad_alloc();

    // Both sides are below 2^31, so the pixel count fits in 64 bits; the byte size may not.
    // Nothing above 1 TiB can be real memory, and refusing it here keeps the allocator
    // (and the sanitizers' allocator) from being asked at all.
    constexpr uint64_t maxBytes = (uint64_t) 1 << 40;
    const auto count = (uint64_t) width * (uint64_t) height;

    if (bytesPerPixel != 0 && count > maxBytes / bytesPerPixel)
        throw std::bad_alloc();

    return (size_t) (count * bytesPerPixel);
}

void* allocatePixelBuffer (int width, int height, size_t bytesPerPixel)
{
    const auto bytes = checkedPixelBufferSize (width, height, bytesPerPixel);

    if (bytes == 0)
        return nullptr;

    // calloc hands large buffers out as fresh zero pages, so big images cost nothing to clear.
    if (auto* buffer = std::calloc (bytes, 1))
        return buffer;

    throw std::bad_alloc();
}

void* allocateUninitialisedPixelBuffer (int width, int height, size_t bytesPerPixel)
{
    const auto bytes = checkedPixelBufferSize (width, height, bytesPerPixel);

    if (bytes == 0)
        return nullptr;

    if (auto* buffer = std::malloc (bytes))
        return buffer;

    throw std::bad_alloc();
}

void freePixelBuffer (void* buffer) noexcept
{
    std::free (buffer);
}
