#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

class SxImageRgbaBytes;

//==============================================================================
/** What both pixel-data views of an SxImageRgbaBytes share: JUCE ARGB software pixel
    data of the image's size, four bytes a pixel and width * 4 bytes a row.
*/
class SxRgbaPixelDataBase : public juce::ImagePixelData
{
public:
    /** A software renderer drawing into these pixels; tells listeners the data changes. */
    std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override;

    /** The software image type. */
    std::unique_ptr<juce::ImageType> createType() const override;

    const int pixelStride = 4;
    const int lineStride;

protected:
    SxRgbaPixelDataBase (int imageWidth, int imageHeight);

    /** Points bitmap at pixel (x, y) of the rows starting at firstRow. */
    void pointBitmapAt (juce::Image::BitmapData& bitmap, juce::uint8* firstRow, int x, int y) const;
};

/** JUCE pixel data holding a premultiplied copy of an SxImageRgbaBytes (bytes B, G, R, A).

    The source is not retained: it must outlive this object and its clones, because
    cloning copies the source's current pixels again. Message thread or one owner at a
    time, as for the image itself.
*/
class ImageRGBAPixelData : public SxRgbaPixelDataBase
{
public:
    explicit ImageRGBAPixelData (const SxImageRgbaBytes& source);

    juce::ImagePixelData::Ptr clone() override;
    void initialiseBitmapData (juce::Image::BitmapData&, int x, int y, juce::Image::BitmapData::ReadWriteMode) override;

private:
    juce::HeapBlock<juce::uint8> data;
    const SxImageRgbaBytes* source;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageRGBAPixelData)
};

/** JUCE pixel data over an SxImageRgbaBytes' own buffer, which must already hold JUCE's
    premultiplied B, G, R, A bytes (see SxImageRgbaBytes::wrapAsJuceImage). The source
    must stay alive and keep its size while the pixel data exists.
*/
class ImageRGBAPixelDataNoCopy : public SxRgbaPixelDataBase
{
public:
    explicit ImageRGBAPixelDataNoCopy (SxImageRgbaBytes& source);

    juce::ImagePixelData::Ptr clone() override;
    void initialiseBitmapData (juce::Image::BitmapData&, int x, int y, juce::Image::BitmapData::ReadWriteMode) override;

private:
    SxImageRgbaBytes* source;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageRGBAPixelDataNoCopy)
};

//==============================================================================
/** The process-wide registry of encoded images: parallel lists of names, byte counts
    and pointers to the encoded bytes (which the registry does not own).
*/
struct SxImageRegistry
{
    std::vector<juce::String> names;
    std::vector<int> sizes;
    std::vector<const void*> data;

    /** Appends an entry; the bytes must outlive the registry. Call at start-up. */
    void add (const juce::String& name, const void* bytes, int size);
};

/** The registry, created empty on first use. Entries are added at start-up only; after
    that it is read-only, so any thread may search it.
*/
SxImageRegistry& getImageRegistry();

/** The first registered image of that name decoded to a new image, or null when the
    name is absent, its size is 0 or nothing decodes.
*/
std::unique_ptr<SxImageRgbaBytes> findRegisteredImage (const juce::String& name);
