/*
 * Keeps decoded images under names and hands them out as borrowed pointers. Names and images sit
 * in two parallel lists guarded by one lock, so index i in both describes the same entry. With
 * autoExpire on, each add and each successful find restarts a countdown, and when it runs out the
 * whole cache is emptied at once.
 */
#include "core/image/SxImageCaches.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

namespace
{
constexpr int expiryTimerId = 0;
}

template <typename ImageType>
SxImageCacheBase<ImageType>::~SxImageCacheBase()
{
    // The cache owns its images: deleting them here keeps a process-wide cache from
    // leaking its whole contents at exit.
    clear();
}

template <typename ImageType>
void SxImageCacheBase<ImageType>::timerCallback (int timerID)
{
    if (timerID != expiryTimerId)
        return;

    stopTimer (expiryTimerId);
    clear();
}

template <typename ImageType>
void SxImageCacheBase<ImageType>::clear()
{
    stopTimer (expiryTimerId);

    // The list is swapped out under the lock and the images are deleted after it is released, so
    // other threads don't wait on the frees.
    std::vector<ImageType*> doomed;

    {
        const juce::ScopedLock sl (lock);
        doomed.swap (images);
        names.clear();
    }

    for (auto* image : doomed)
        delete image;
}

// Takes ownership of image. A repeated name is appended, not replaced: find keeps returning the
// earlier entry, and the later one stays until clear.
template <typename ImageType>
void SxImageCacheBase<ImageType>::addImage (const juce::String& name, ImageType* image)
{
    jassert (image != nullptr); // only decoded images belong in a cache

    if (image == nullptr)
        return;

    {
        const juce::ScopedLock sl (lock);
        names.push_back (name);
        images.push_back (image);
    }

    restartExpiryIfNeeded();
}

// Returns null for an unknown name. The pointer remains the cache's and is valid only until the
// next clear, including one from expiry.
template <typename ImageType>
ImageType* SxImageCacheBase<ImageType>::find (const juce::String& name)
{
    ImageType* found = nullptr;

    {
        const juce::ScopedLock sl (lock);

        for (size_t i = 0; i < names.size() && i < images.size(); ++i)
        {
            if (names[i] == name)
            {
                found = images[i];
                break;
            }
        }
    }

    if (found != nullptr)
        restartExpiryIfNeeded();

    return found;
}

template <typename ImageType>
int SxImageCacheBase<ImageType>::size() const
{
    const juce::ScopedLock sl (lock);
    return (int) images.size();
}

template <typename ImageType>
void SxImageCacheBase<ImageType>::restartExpiryIfNeeded()
{
    if (! autoExpire)
        return;

    stopTimer (expiryTimerId);
    startTimer (expiryTimerId, expiryMilliseconds);
}

// The template bodies live in this source file, so other image types would need their own
// instantiation here to link.
template class SxImageCacheBase<SxImageRgbaBytes>;
template class SxImageCacheBase<SxImageAlphaByte>;

SxImageRgbaBytes* findCachedImage (SxColorImageCache& cache, const juce::String& name)
{
    return cache.find (name);
}

SxImageAlphaByte* findCachedImage (SxGrayImageCache& cache, const juce::String& name)
{
    return cache.find (name);
}
