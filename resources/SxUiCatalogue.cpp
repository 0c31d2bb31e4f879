#include "resources/SxUiCatalogue.h"

#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageCaches.h"
#include "core/image/SxImageJuceBridge.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/resources/SxNamedBinaryResources.h"
#include "core/resources/SxUiImageNames.h"

#include <vector>

bool findEmbeddedResource (const juce::String& name, const void*& data, int& size)
{
    for (int i = 0; i < sxUiCatalogueEntryCount; ++i)
    {
        if (name.equalsIgnoreCase (sxUiCatalogueEntries[i].name))
        {
            data = sxUiCatalogueEntries[i].data;
            size = sxUiCatalogueEntries[i].size;
            return true;
        }
    }

    data = nullptr;
    size = 0;
    return false;
}

juce::String normaliseEmbeddedResourceName (const juce::String& name)
{
    auto stem = name.contains (".") ? name.upToFirstOccurrenceOf (".", false, false) : name;
    stem = stem.replaceCharacter (' ', '_').replaceCharacter ('.', '_');
    return stem.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_0123456789");
}

std::unique_ptr<juce::MemoryBlock> copyEmbeddedResource (const juce::String& name)
{
    const void* data = nullptr;
    int size = 0;

    if (! findEmbeddedResource (normaliseEmbeddedResourceName (name), data, size) || size <= 0)
        return nullptr;

    return std::make_unique<juce::MemoryBlock> (data, (size_t) size);
}

std::unique_ptr<SxImageRgbaBytes> loadEmbeddedImage (const juce::String& name)
{
    const void* data = nullptr;
    int size = 0;

    if (! findEmbeddedResource (name, data, size) || size <= 0)
        return nullptr;

    return decodeImageRgba (data, (size_t) size, nullptr);
}

std::unique_ptr<SxImageAlphaByte> loadEmbeddedGrayImage (const juce::String& name)
{
    const void* data = nullptr;
    int size = 0;

    if (! findEmbeddedResource (name, data, size) || size <= 0)
        return nullptr;

    return decodeImageAlpha (data, (size_t) size, nullptr);
}

SxColorImageCache& getEmbeddedColorImageCache()
{
    static SxColorImageCache cache;
    return cache;
}

SxGrayImageCache& getEmbeddedGrayImageCache()
{
    static SxGrayImageCache cache;
    return cache;
}

namespace
{
template <typename Cache, typename Loader>
auto* getCachedOrLoad (Cache& cache, const juce::String& name, Loader load)
{
    if (auto* image = findCachedImage (cache, name))
        return image;

    auto image = load (name);

    if (image == nullptr)
        return decltype (image.get()) (nullptr);

    auto* raw = image.release();
    cache.addImage (name, raw);
    return raw;
}
} // namespace

SxImageRgbaBytes* getCachedColorImage (const juce::String& name)
{
    return getCachedOrLoad (getEmbeddedColorImageCache(), name, loadEmbeddedImage);
}

SxImageAlphaByte* getCachedGrayImage (const juce::String& name)
{
    return getCachedOrLoad (getEmbeddedGrayImageCache(), name, loadEmbeddedGrayImage);
}

void installUiCatalogue()
{
    static bool installed = false;

    if (installed)
        return;

    installed = true;

    // The table must outlive every lookup, so it lives for the whole process.
    static std::vector<SxNamedBinaryResource> namedTable;
    namedTable.reserve ((size_t) sxUiCatalogueEntryCount);
    auto& registry = getImageRegistry();

    for (int i = 0; i < sxUiCatalogueEntryCount; ++i)
    {
        const auto& entry = sxUiCatalogueEntries[i];
        namedTable.push_back ({ hashNamedBinaryResource (entry.name), entry.data, entry.size });
        registry.add (juce::String (uiImageFolderPrefix) + entry.name, entry.data, entry.size);
    }

    setNamedBinaryResourceTable (namedTable.data(), (int) namedTable.size());
}
