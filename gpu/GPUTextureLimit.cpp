#include "gpu/GPUTextureLimit.h"

#include "gpu/GPUImageOpenGLESContext.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace
{
/** The start-up read of the GL limit: its worker, joined by the first reader after it. */
struct MaxTextureSizeRead
{
    ~MaxTextureSizeRead() { join(); }

    void join() noexcept
    {
        const std::lock_guard<std::mutex> guard (lock);

        if (worker.joinable())
            worker.join();
    }

    std::atomic<int> value { -1 };
    std::mutex lock;
    std::thread worker;
};

MaxTextureSizeRead& maxTextureSizeRead()
{
    static MaxTextureSizeRead read;
    return read;
}
} // namespace

int getMaxTextureSize() noexcept
{
    auto& read = maxTextureSizeRead();
    read.join();
    return read.value;
}

void setMaxTextureSize (int size) noexcept
{
    auto& read = maxTextureSizeRead();
    read.join();
    read.value = size;
}

void startReadingMaxTextureSize (std::function<void()> afterRead)
{
    auto& read = maxTextureSizeRead();
    read.join();
    const std::lock_guard<std::mutex> guard (read.lock);

    read.worker = std::thread ([&read, afterRead = std::move (afterRead)]
                               {
                                   // The GPU library's one read: it makes the context,
                                   // so later GL users find it ready.
                                   read.value = gpuMaxTextureSize();

                                   if (afterRead)
                                       afterRead(); });
}
