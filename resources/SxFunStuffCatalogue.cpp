#include "resources/SxFunStuffCatalogue.h"

#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageJuceBridge.h"
#include "core/image/SxImageRgbaBytes.h"

bool findFunStuffImage (const juce::String& name, const void*& data, int& size)
{
    for (int i = 0; i < sxFunStuffImageCount; ++i)
    {
        if (name == sxFunStuffImageNames[i])
        {
            data = sxFunStuffImageData[i];
            size = sxFunStuffImageSizes[i];
            return true;
        }
    }

    data = nullptr;
    size = 0;
    return false;
}

namespace
{
/** The entry of that exact name decoded by decode; null when none matches or it is empty. */
template <typename Decode>
auto decodeEntry (const juce::String& name, Decode decode)
{
    const void* data = nullptr;
    int size = 0;
    return findFunStuffImage (name, data, size) && size > 0 ? decode (data, (size_t) size, nullptr) : nullptr;
}
} // namespace

std::unique_ptr<SxImageRgbaBytes> loadFunStuffImage (const juce::String& name)
{
    return decodeEntry (name, decodeImageRgba);
}

std::unique_ptr<SxImageAlphaByte> loadFunStuffGrayImage (const juce::String& name)
{
    return decodeEntry (name, decodeImageAlpha);
}

void initFunStuffImageCatalogue()
{
    static bool registered = false;

    if (registered)
        return;

    registered = true;
    auto& registry = getImageRegistry();

    for (int i = 0; i < sxFunStuffImageCount; ++i)
        registry.add (sxFunStuffImageNames[i], sxFunStuffImageData[i], sxFunStuffImageSizes[i]);
}
