#include "app/SxAppIcon.h"

#include "core/resources/SxNamedBinaryResources.h"

juce::Image getApplicationIcon()
{
    int size = 0;
    const auto* data = getNamedBinaryResource ("icon_png", size);
    return data != nullptr && size > 0 ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}
