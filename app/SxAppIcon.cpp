#include "app/SxAppIcon.h"

#include "app/SxStartupTrace.h"
#include "core/resources/SxNamedBinaryResources.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{
/** The decoded icon and its scaled copies. One lock guards all of it, so a caller that
    arrives while the worker decodes waits for the worker's result instead of decoding again.
*/
struct IconStore
{
    ~IconStore()
    {
        if (worker.joinable())
            worker.join();
    }

    std::recursive_mutex lock;
    juce::Image icon;
    std::map<int, juce::Image> scaled;
    std::atomic<int> decodes { 0 };
    std::thread worker;

    // Apart from the decode's lock, so asking never waits for the decode.
    std::mutex waitersLock;
    bool workerBusy = false;
    std::vector<std::pair<int, std::function<void (const juce::Image&)>>> waiters;
};

IconStore& store()
{
    static IconStore s;
    return s;
}

juce::Image decodedIcon (IconStore& s)
{
    if (s.icon.isNull())
    {
        int size = 0;

        if (const auto* data = getNamedBinaryResource ("icon_png", size); data != nullptr && size > 0)
        {
            ++s.decodes;
            s.icon = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        }
    }

    return s.icon;
}
} // namespace

juce::Image getApplicationIcon()
{
    auto& s = store();
    const std::lock_guard<std::recursive_mutex> guard (s.lock);
    return decodedIcon (s);
}

juce::Image getApplicationIconAtSize (int size)
{
    auto& s = store();
    const std::lock_guard<std::recursive_mutex> guard (s.lock);
    const auto icon = decodedIcon (s);

    if (icon.isNull() || size <= 0)
        return {};

    if (size == icon.getWidth() && size == icon.getHeight())
        return icon;

    auto& copy = s.scaled[size];

    if (copy.isNull())
        copy = icon.rescaled (size, size, juce::Graphics::highResamplingQuality);

    return copy;
}

void prepareApplicationIconInBackground (std::function<void()> beforeDecode)
{
    auto& s = store();
    const std::lock_guard<std::recursive_mutex> guard (s.lock);

    // A caller that takes the lock before the worker does decodes itself; the worker then
    // finds the icon made, so it is decoded once either way.
    if (s.worker.joinable())
        return;

    {
        const std::lock_guard<std::mutex> waitersGuard (s.waitersLock);
        s.workerBusy = true;
    }

    s.worker = std::thread ([&s, beforeDecode = std::move (beforeDecode)]
                            {
                                if (beforeDecode)
                                    beforeDecode();

                                for (const int size : { 128, 256 })
                                    getApplicationIconAtSize (size);

                                SxStartupTrace::mark ("icon ready");

                                std::vector<std::pair<int, std::function<void (const juce::Image&)>>> waiting;
                                {
                                    const std::lock_guard<std::mutex> waitersGuard (s.waitersLock);
                                    s.workerBusy = false;
                                    waiting.swap (s.waiters);
                                }

                                // The images go with the message: the receiver never decodes.
                                for (auto& [size, callback] : waiting)
                                    juce::MessageManager::callAsync ([image = getApplicationIconAtSize (size), callback = std::move (callback)]
                                                                     { callback (image); }); });
}

void callWhenApplicationIconReady (int size, std::function<void (const juce::Image&)> callback)
{
    auto& s = store();

    {
        const std::lock_guard<std::mutex> waitersGuard (s.waitersLock);

        if (s.workerBusy)
        {
            s.waiters.emplace_back (size, std::move (callback));
            return;
        }
    }

    callback (getApplicationIconAtSize (size));
}

void releaseApplicationIcon()
{
    auto& s = store();

    if (s.worker.joinable())
        s.worker.join();

    const std::lock_guard<std::recursive_mutex> guard (s.lock);
    s.icon = {};
    s.scaled.clear();
}

int getApplicationIconDecodeCount() noexcept
{
    return store().decodes.load();
}
