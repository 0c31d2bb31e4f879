#pragma once

#include <memory>

//==============================================================================
/**
    The image a filter reads: the source itself, or a private copy taken on entry
    when the source is also the destination (so writing the destination never
    changes what is still to be read). The copy is released with this object.
    Image is any image type with clone().
*/
template <typename Image>
class SxFilterSource
{
public:
    SxFilterSource (const Image& source, const Image& destination)
        : copy (&source == &destination ? source.clone() : nullptr), image (copy != nullptr ? *copy : source)
    {
    }

    const Image& get() const noexcept { return image; }

private:
    std::unique_ptr<Image> copy;
    const Image& image;
};
