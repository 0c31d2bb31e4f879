/*
 * Serves the wizard's tips pages by name, as raw bytes, as a stream or as decoded images. Every
 * request goes through findSelectiveMaskTipsImage, which checks the name against a short list
 * before asking findFunStuffImage. The two image getters share one helper that looks in its cache
 * first and decodes on a miss.
 */
#include "masks/selective/SelectiveMaskTips.h"

#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "resources/SxFunStuffCatalogue.h"

namespace
{
const char* const entries[] = { "SelectiveMask_WizardPage_01", "SelectiveMask_WizardPage_03", "SelectiveMask_WizardPage_02" };

template <typename Image, typename Cache, typename Decode>
Image* cachedDecode (Cache& cache, const juce::String& name, Decode decode)
{
    if (auto* found = findCachedImage (cache, name))
        return found;

    const void* data = nullptr;
    int size = 0;

    if (! findSelectiveMaskTipsImage (name, data, size) || size <= 0)
        return nullptr;

    // A failed lookup or decode returns null before anything is cached, so the next request for
    // that name tries again.
    auto image = decode (data, (size_t) size, nullptr);

    if (image == nullptr)
        return nullptr;

    // The unique pointer must let go here, since the cache keeps the raw pointer and the caller
    // only borrows it.
    auto* kept = image.release();
    cache.addImage (name, kept);
    return kept;
}
} // namespace

bool findSelectiveMaskTipsImage (const juce::String& name, const void*& data, int& size)
{
    for (const auto* entry : entries)
        if (name == entry)
            return findFunStuffImage (name, data, size);

    data = nullptr;
    size = 0;
    return false;
}

juce::String selectiveMaskTipsEntryName (const juce::String& fileName)
{
    // For example "Tips-Page 1.png" is cut to "Tips-Page 1", becomes "Tips-Page_1" and ends as
    // "TipsPage_1".
    return fileName.upToFirstOccurrenceOf (".", false, false)
        .replaceCharacters (" .", "__")
        .retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_0123456789");
}

std::unique_ptr<juce::InputStream> createSelectiveMaskTipsStream (const juce::String& fileName)
{
    const void* data = nullptr;
    int size = 0;

    if (! findSelectiveMaskTipsImage (selectiveMaskTipsEntryName (fileName), data, size))
        return nullptr;

    // The false makes the stream read the bytes in place instead of copying them.
    return std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false);
}

SxImageRgbaBytes* SelectiveMaskTipsImages::getColourImage (const juce::String& name)
{
    return cachedDecode<SxImageRgbaBytes> (colourCache, name, decodeImageRgba);
}

SxImageAlphaByte* SelectiveMaskTipsImages::getGrayImage (const juce::String& name)
{
    return cachedDecode<SxImageAlphaByte> (grayCache, name, decodeImageAlpha);
}
