#include "app/SxPhotoFile.h"

#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageRgbaBytes.h"

#include "app/SxStartupTrace.h"
#include "core/base/SxJoiningThread.h"

#include <cmath>
#include <mutex>
#include <new>

namespace
{
/** A density worth keeping: finite and positive. */
bool isUsableDensity (double value) noexcept
{
    return std::isfinite (value) && value > 0.0 && value < 1.0e6;
}

/** "resX" / "resY" of the decoder, or 0 when absent or unusable. */
float densityProperty (const juce::NamedValueSet& properties, const char* name)
{
    const auto* value = properties.getVarPointer (name);

    if (value == nullptr)
        return 0.0f;

    const double d = (double) *value;
    return isUsableDensity (d) ? (float) d : 0.0f;
}

/** A TIFF whose name the loader itself would not send to libtiff ("x.tifx"). */
std::unique_ptr<SxImageRgbaBytes> decodeTiffFileFromMemory (const juce::File& file, SxImageFileDetails& details)
{
    // The same cap on encoded bytes as any other file: libtiff reads it from memory.
    constexpr juce::int64 maxBytes = (juce::int64) 1 << 31;

    if (! file.existsAsFile() || file.getSize() > maxBytes)
        return nullptr;

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return nullptr;

    return decodeTiffImage (data.getData(), data.getSize(), &details);
}
} // namespace

bool isTiffPhotoName (const juce::String& path)
{
    const auto name = path.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    const auto upper = name.toUpperCase();

    if (upper.endsWith ("TIF") || upper.endsWith ("TIFF"))
        return true;

    return name.contains (".") && name.fromLastOccurrenceOf (".", false, false).toLowerCase().contains ("tif");
}

namespace
{
bool decodePhotoFileNow (const juce::File& file, SxDecodedPhoto& photo)
{
    const auto path = file.getFullPathName();

    if (path.isEmpty() || ! file.existsAsFile())
        return false;

    SxImageFileDetails details;
    std::unique_ptr<SxImageRgbaBytes> image;

    if (isTiffPhotoName (path) && getImageFileKind (path) != SxImageFileKind::tiff)
        image = decodeTiffFileFromMemory (file, details);
    else
        image = loadImageFile (path, &details);

    if (image == nullptr || image->isEmpty())
        return false;

    float dpiX = 72.0f, dpiY = 72.0f;

    if (isTiffPhotoName (path))
    {
        // Both tags or neither: the unit tag is not read.
        if (details.tiffResolutionX > 0.0f && details.tiffResolutionY > 0.0f)
        {
            dpiX = details.tiffResolutionX;
            dpiY = details.tiffResolutionY;
        }
    }
    else
    {
        const float resX = densityProperty (details.properties, "resX");
        const float resY = densityProperty (details.properties, "resY");

        if (resX > 0.0f)
            dpiX = resX;

        if (resY > 0.0f)
            dpiY = resY;

        // EXIF resolution wins when the file carries both values.
        if (isUsableDensity (details.exifResolutionX) && isUsableDensity (details.exifResolutionY))
        {
            dpiX = details.exifResolutionX;
            dpiY = details.exifResolutionY;
        }

        photo.properties = std::move (details.properties);
    }

    photo.image = std::move (image);
    photo.dpiX = dpiX;
    photo.dpiY = dpiY;
    return true;
}

/** One photo decoded ahead on a worker, with what the file looked like when it began. */
struct PhotoReadAhead
{
    std::mutex lock;
    SxJoiningThread worker;
    juce::File file;
    juce::Time modified;
    juce::int64 size = 0;
    bool started = false, decoded = false;
    SxDecodedPhoto photo;
};

PhotoReadAhead& photoReadAhead()
{
    static PhotoReadAhead readAhead;
    return readAhead;
}

/** Moves a finished read-ahead of this file into photo; false when there is none for it. */
bool takePhotoReadAhead (const juce::File& file, SxDecodedPhoto& photo, bool& decoded)
{
    auto& ahead = photoReadAhead();
    const std::lock_guard<std::mutex> guard (ahead.lock);

    if (! ahead.started || ahead.file != file)
        return false;

    ahead.worker.join();
    ahead.started = false;

    // A file changed since the read began is decoded again.
    if (file.getLastModificationTime() != ahead.modified || file.getSize() != ahead.size)
    {
        ahead.photo = {};
        return false;
    }

    decoded = ahead.decoded;

    if (decoded)
        photo = std::move (ahead.photo);

    ahead.photo = {};
    return true;
}
} // namespace

bool decodePhotoFile (const juce::File& file, SxDecodedPhoto& photo)
{
    bool decoded = false;

    if (takePhotoReadAhead (file, photo, decoded))
        return decoded;

    return decodePhotoFileNow (file, photo);
}

void startPhotoReadAhead (const juce::File& file)
{
    auto& ahead = photoReadAhead();
    const std::lock_guard<std::mutex> guard (ahead.lock);

    if (ahead.started || ! file.existsAsFile())
        return;

    ahead.started = true;
    ahead.file = file;
    ahead.modified = file.getLastModificationTime();
    ahead.size = file.getSize();
    ahead.worker.start ([&ahead, file]
                        {
                            SxStartupTrace::mark ("photo decode started");
                            SxDecodedPhoto photo;
                            bool decoded = false;

                            try
                            {
                                decoded = decodePhotoFileNow (file, photo);
                            }
                            catch (const std::bad_alloc&)
                            {
                                decoded = false;
                            }

                            SxStartupTrace::mark ("photo decoded");
                            // The taker joins the worker before it reads these.
                            ahead.decoded = decoded;
                            ahead.photo = std::move (photo); });
}

void discardPhotoReadAhead()
{
    auto& ahead = photoReadAhead();
    const std::lock_guard<std::mutex> guard (ahead.lock);
    ahead.worker.join();
    ahead.started = false;
    ahead.photo = {};
}
