/*
 * Finds user-interface pictures by name in two ways: getKitImage decodes registered bytes through
 * juce::ImageCache, while loadKitJuceImage goes through loadImageResource and converts the result.
 * Both build the same prefixed path and give a null image when nothing is found.
 */
#include "widgets/base/SxKitImages.h"

#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageJuceBridge.h"
#include "core/image/SxImageRgbaBytes.h"

juce::String getKitImagePath (const juce::String& name)
{
    return juce::String (uiImageFolderPrefix) + name;
}

bool findKitImageData (const juce::String& name, const void*& data, int& size)
{
    const auto path = getKitImagePath (name);
    const auto& registry = getImageRegistry();

    for (size_t i = 0; i < registry.names.size(); ++i)
    {
        // An entry without data or size is passed over and the search goes on, so the first usable
        // entry of that name wins.
        if (registry.names[i] == path && registry.data[i] != nullptr && registry.sizes[i] > 0)
        {
            data = registry.data[i];
            size = registry.sizes[i];
            return true;
        }
    }

    data = nullptr;
    size = 0;
    return false;
}

juce::Image getKitImage (const juce::String& name)
{
    const void* data = nullptr;
    int size = 0;
    // The cache keys on the address of the bytes, so repeated calls share one decoded picture
    // while it stays cached.
    return findKitImageData (name, data, size) ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

juce::Image getKitImage (const SxUiImageName& name)
{
    return getKitImage (juce::String (name.name));
}

std::unique_ptr<SxImageRgbaBytes> loadKitImageResource (const juce::String& name)
{
    return loadImageResource (getKitImagePath (name));
}

juce::Image loadKitJuceImage (const juce::String& name)
{
    juce::Image converted;

    if (auto image = loadKitImageResource (name))
        image->toJuceImage (converted);

    return converted;
}
