#include "core/image/SxPixelBuffer.h"

#include "core/base/SxTestHooks.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_map>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

// The sanitizers only see overruns of buffers from their own allocator: keep malloc there.
#if defined(__SANITIZE_ADDRESS__)
#define VANTROKE_LARGE_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define VANTROKE_LARGE_BLOCKS 0
#endif
#endif

#if ! defined(VANTROKE_LARGE_BLOCKS)
#if defined(__linux__)
#define VANTROKE_LARGE_BLOCKS 1
#else
#define VANTROKE_LARGE_BLOCKS 0
#endif
#endif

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

#if VANTROKE_LARGE_BLOCKS
namespace
{
/*  Large pixel buffers are mapped directly, aligned to 2 MB and advised to use
        transparent huge pages, and a freed one is kept for a while so that the next
        render, decode or save of the same size writes into memory that is already
        mapped: a first write to fresh memory costs a page fault per 4 KB page, which
        for a 24-megapixel picture takes longer than most kernels that fill it.

        The kept blocks are bounded (a share of the memory, and only while the system
        has memory to spare), and given back after a few idle seconds.
    */
constexpr size_t hugePageBytes = (size_t) 2 << 20;
constexpr size_t largeBlockBytes = (size_t) 512 << 10;
constexpr auto idleRelease = std::chrono::seconds (5);

size_t roundUpToHugePages (size_t bytes) noexcept
{
    return (bytes + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
}

/** The MemAvailable line of /proc/meminfo in bytes, or SIZE_MAX when unreadable. */
size_t availableSystemMemory()
{
    size_t result = SIZE_MAX;

    if (auto* file = std::fopen ("/proc/meminfo", "r"))
    {
        char line[256];

        while (std::fgets (line, sizeof (line), file) != nullptr)
        {
            unsigned long long kb = 0;

            if (std::sscanf (line, "MemAvailable: %llu kB", &kb) == 1)
            {
                result = (size_t) kb * 1024;
                break;
            }
        }

        std::fclose (file);
    }

    return result;
}

size_t totalSystemMemory() noexcept
{
    const long pages = sysconf (_SC_PHYS_PAGES);
    const long pageSize = sysconf (_SC_PAGE_SIZE);
    return (pages > 0 && pageSize > 0) ? (size_t) pages * (size_t) pageSize : ((size_t) 4 << 30);
}

/** A mapping of mappedBytes aligned to the huge-page size, or null. */
void* mapAligned (size_t mappedBytes) noexcept
{
    const size_t reserve = mappedBytes + hugePageBytes;
    void* raw = mmap (nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);

    if (raw == MAP_FAILED)
        return nullptr;

    const auto start = (uintptr_t) raw;
    const auto aligned = (start + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
    const size_t head = aligned - start;
    const size_t tail = reserve - head - mappedBytes;

    if (head > 0)
        munmap (raw, head);

    if (tail > 0)
        munmap ((void*) (aligned + mappedBytes), tail);

    madvise ((void*) aligned, mappedBytes, MADV_HUGEPAGE);
    return (void*) aligned;
}

class LargeBlockCache
{
public:
    /** Never destroyed: images in other static objects may free their buffers
            after static destruction has begun.
        */
    static LargeBlockCache& getInstance()
    {
        static auto* cache = new LargeBlockCache();
        return *cache;
    }

    void* allocate (size_t bytes, bool zeroed)
    {
        const size_t mapped = roundUpToHugePages (bytes);

        if (void* reused = takeKept (mapped))
        {
            if (zeroed)
                std::memset (reused, 0, bytes);

            return reused;
        }

        void* block = mapAligned (mapped);

        if (block == nullptr)
        {
            // Kept blocks are the first thing to give back when memory runs short.
            releaseKept();
            block = mapAligned (mapped);
        }

        if (block == nullptr)
            throw std::bad_alloc();

        // A fresh mapping reads as zeros already.
        try
        {
            const std::lock_guard<std::mutex> lock (mutex);
            live[block] = mapped;
        }
        catch (...)
        {
            munmap (block, mapped);
            throw;
        }

        return block;
    }

    /** False when the buffer is not one of ours (then it came from malloc). */
    bool free (void* buffer) noexcept
    {
        std::vector<Kept> toUnmap;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            const auto found = live.find (buffer);

            if (found == live.end())
                return false;

            const size_t mapped = found->second;
            live.erase (found);

            const auto now = std::chrono::steady_clock::now();
            bool keep = ! shutDown && mapped <= keptLimit && memoryToSpare (now) >= reserveForSystem;
            const bool wasEmpty = kept.empty();

            if (keep)
            {
                try
                {
                    toUnmap.reserve (kept.size() + 1);
                    kept.push_back ({ buffer, mapped, now });
                }
                catch (...)
                {
                    keep = false;
                }
            }

            if (! keep)
            {
                munmap (buffer, mapped);
                return true;
            }

            keptBytes += mapped;

            // Oldest first out.
            while (keptBytes > keptLimit && ! kept.empty())
            {
                keptBytes -= kept.front().mapped;
                toUnmap.push_back (kept.front());
                kept.erase (kept.begin());
            }

            // The trimmer sleeps until the oldest block is due: a later one changes nothing.
            startTrimmer();

            if (wasEmpty)
                trimmerWake.notify_one();
        }

        for (const auto& block : toUnmap)
            munmap (block.address, block.mapped);

        return true;
    }

    /** Unmaps every kept block and stops keeping new ones (at exit). */
    void shutDownKeeping() noexcept
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            shutDown = true;
        }

        trimmerWake.notify_one();

        if (trimmer.joinable())
            trimmer.join();

        releaseKept();
    }

    size_t getKeptBytes() noexcept
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return keptBytes;
    }

    void releaseKept() noexcept
    {
        std::vector<Kept> toUnmap;

        {
            const std::lock_guard<std::mutex> lock (mutex);
            toUnmap.swap (kept);
            keptBytes = 0;
        }

        for (const auto& block : toUnmap)
            munmap (block.address, block.mapped);
    }

private:
    struct Kept
    {
        void* address;
        size_t mapped;
        std::chrono::steady_clock::time_point freedAt;
    };

    LargeBlockCache()
        : keptLimit (std::clamp (totalSystemMemory() / 8, (size_t) 256 << 20, (size_t) 1 << 30)), reserveForSystem (std::max ((size_t) 512 << 20, totalSystemMemory() / 16))
    {
    }

    /** The smallest kept block that holds mapped bytes without wasting more than a
            quarter of itself; null when none fits.
        */
    void* takeKept (size_t mapped)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto best = kept.end();

        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->mapped >= mapped && it->mapped - mapped <= it->mapped / 4
                && (best == kept.end() || it->mapped < best->mapped))
                best = it;

        if (best == kept.end())
            return nullptr;

        void* address = best->address;
        keptBytes -= best->mapped;
        live[address] = best->mapped;
        kept.erase (best);
        return address;
    }

    /** The system's available memory (mutex held), less what was kept since it was read.
        Reading /proc/meminfo takes tens of microseconds, and a render frees several large
        buffers one after another, so a reading serves for a short while.
    */
    size_t memoryToSpare (std::chrono::steady_clock::time_point now)
    {
        if (now - memoryReadAt >= memoryReadInterval || memoryReadAt == std::chrono::steady_clock::time_point())
        {
            memoryAtReading = availableSystemMemory();
            keptAtReading = keptBytes;
            memoryReadAt = now;
        }

        const size_t keptSince = keptBytes > keptAtReading ? keptBytes - keptAtReading : 0;
        return memoryAtReading > keptSince ? memoryAtReading - keptSince : 0;
    }

    /** Starts the thread that gives idle blocks back (mutex held). */
    void startTrimmer()
    {
        if (trimmer.joinable() || shutDown)
            return;

        try
        {
            trimmer = std::thread ([this]
                                   { trimIdleBlocks(); });
        }
        catch (...)
        {
            // Without it, kept blocks stay bounded by the limit.
        }
    }

    void trimIdleBlocks()
    {
        std::unique_lock<std::mutex> lock (mutex);

        while (! shutDown)
        {
            if (kept.empty())
            {
                trimmerWake.wait (lock);
                continue;
            }

            const auto due = kept.front().freedAt + idleRelease;

            if (std::chrono::steady_clock::now() < due)
            {
                trimmerWake.wait_until (lock, due);
                continue;
            }

            const auto block = kept.front();
            kept.erase (kept.begin());
            keptBytes -= block.mapped;

            lock.unlock();
            munmap (block.address, block.mapped);
            lock.lock();
        }
    }

    std::mutex mutex;
    std::unordered_map<void*, size_t> live;
    std::vector<Kept> kept; // in the order they were freed
    size_t keptBytes = 0;
    const size_t keptLimit;
    const size_t reserveForSystem;
    bool shutDown = false;
    static constexpr auto memoryReadInterval = std::chrono::milliseconds (250);
    std::chrono::steady_clock::time_point memoryReadAt;
    size_t memoryAtReading = 0, keptAtReading = 0;
    std::condition_variable trimmerWake;
    std::thread trimmer;
};

/** Stops the trimmer thread and gives the kept blocks back at exit. */
struct LargeBlockShutdown
{
    ~LargeBlockShutdown() { LargeBlockCache::getInstance().shutDownKeeping(); }
};

bool isLarge (size_t bytes) noexcept
{
    return bytes >= largeBlockBytes;
}

void* allocateLarge (size_t bytes, bool zeroed)
{
    static LargeBlockShutdown shutdown;
    return LargeBlockCache::getInstance().allocate (bytes, zeroed);
}

bool freeLarge (void* buffer) noexcept
{
    // Large blocks start on a 2 MB boundary; malloc's blocks practically never do.
    if (((uintptr_t) buffer & (hugePageBytes - 1)) != 0)
        return false;

    return LargeBlockCache::getInstance().free (buffer);
}
} // namespace
#endif

void* allocatePixelBuffer (int width, int height, size_t bytesPerPixel)
{
    const auto bytes = checkedPixelBufferSize (width, height, bytesPerPixel);

    if (bytes == 0)
        return nullptr;

#if VANTROKE_LARGE_BLOCKS
    if (isLarge (bytes))
        return allocateLarge (bytes, true);
#endif

    if (auto* buffer = std::calloc (bytes, 1))
        return buffer;

    throw std::bad_alloc();
}

void* allocateUninitialisedPixelBuffer (int width, int height, size_t bytesPerPixel)
{
    const auto bytes = checkedPixelBufferSize (width, height, bytesPerPixel);

    if (bytes == 0)
        return nullptr;

#if VANTROKE_LARGE_BLOCKS
    if (isLarge (bytes))
        return allocateLarge (bytes, false);
#endif

    if (auto* buffer = std::malloc (bytes))
        return buffer;

    throw std::bad_alloc();
}

void freePixelBuffer (void* buffer) noexcept
{
    if (buffer == nullptr)
        return;

#if VANTROKE_LARGE_BLOCKS
    if (freeLarge (buffer))
        return;
#endif

    std::free (buffer);
}

size_t getKeptPixelBufferBytes() noexcept
{
#if VANTROKE_LARGE_BLOCKS
    return LargeBlockCache::getInstance().getKeptBytes();
#else
    return 0;
#endif
}

void releaseKeptPixelBuffers() noexcept
{
#if VANTROKE_LARGE_BLOCKS
    LargeBlockCache::getInstance().releaseKept();
#endif
}

void adviseHugePages (void* start, size_t numBytes) noexcept
{
#if VANTROKE_LARGE_BLOCKS
    if (! isLarge (numBytes))
        return;

    // Only the whole huge pages inside the block: the advice covers pages, and the
    // block's ends may share theirs with other memory.
    const auto first = ((uintptr_t) start + hugePageBytes - 1) / hugePageBytes * hugePageBytes;
    const auto last = ((uintptr_t) start + numBytes) / hugePageBytes * hugePageBytes;

    if (last > first)
        madvise ((void*) first, last - first, MADV_HUGEPAGE);
#else
    (void) start;
    (void) numBytes;
#endif
}
