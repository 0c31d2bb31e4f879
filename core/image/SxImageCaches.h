#pragma once

#include <juce_events/juce_events.h>

#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;

/** A name-keyed cache of decoded images with an optional whole-cache expiry.

    The cache owns every image it lists: clearing it (or destroying it) deletes them
    directly, so a pointer handed out by findCachedImage stays valid only until the
    next clear. Expiry runs on timer 0, which fires on the message thread; leave
    autoExpire off for caches whose images worker threads may still be reading.

    The lists are guarded by a lock, so lookups and insertions may come from any
    thread; the timer itself is started and stopped through juce::MultiTimer.
*/
template <typename ImageType>
class SxImageCacheBase : public juce::MultiTimer
{
public:
    SxImageCacheBase() = default;

    /** Stops the expiry timer and deletes every cached image. */
    ~SxImageCacheBase() override;

    /** Timer 0: the quiet period ended, so the whole cache is cleared. */
    void timerCallback (int timerID) override;

    /** Stops timer 0, deletes every cached image and empties both lists. */
    void clear();

    /** Appends (name, image); the cache takes ownership of the image. A null image is
        ignored. With autoExpire set, the quiet period starts again.
    */
    void addImage (const juce::String& name, ImageType* image);

    /** The image stored under name (case-sensitive), or null. With autoExpire set a
        hit starts the quiet period again. The cache keeps ownership.
    */
    ImageType* find (const juce::String& name);

    /** Number of cached images. */
    int size() const;

    bool autoExpire = false;
    int expiryMilliseconds = 10000;
    std::vector<juce::String> names;
    std::vector<ImageType*> images;

private:
    void restartExpiryIfNeeded();

    mutable juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (SxImageCacheBase)
};

/** Cache of colour images (SxImageRgbaBytes). */
class SxColorImageCache : public SxImageCacheBase<SxImageRgbaBytes>
{
};

/** Cache of single-channel images (SxImageAlphaByte). */
class SxGrayImageCache : public SxImageCacheBase<SxImageAlphaByte>
{
};

/** The colour image stored under name (case-sensitive) or null; restarts the expiry
    period when the cache's autoExpire flag is on. Any thread.
*/
SxImageRgbaBytes* findCachedImage (SxColorImageCache& cache, const juce::String& name);

/** The single-channel image stored under name (case-sensitive) or null; restarts the
    expiry period when the cache's autoExpire flag is on. Any thread.
*/
SxImageAlphaByte* findCachedImage (SxGrayImageCache& cache, const juce::String& name);
