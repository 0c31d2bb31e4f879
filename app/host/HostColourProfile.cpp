#include "app/host/HostColourProfile.h"

#include "core/base/SxParallel.h"
#include "core/image/SxImageRgbaBytes.h"

#include <lcms2.h>

#include <cstring>
#include <limits>
#include <memory>

namespace
{
/** Little CMS reports a refused profile through its log; the caller reports the result. */
void ignoreLcmsMessage (cmsContext, cmsUInt32Number, const char*) {}

struct ContextCloser
{
    void operator() (cmsContext context) const noexcept { cmsDeleteContext (context); }
};

struct ProfileCloser
{
    void operator() (void* profile) const noexcept { cmsCloseProfile (static_cast<cmsHPROFILE> (profile)); }
};

struct TransformCloser
{
    void operator() (void* transform) const noexcept { cmsDeleteTransform (static_cast<cmsHTRANSFORM> (transform)); }
};
} // namespace

bool convertImageWithHostProfile (SxImageRgbaBytes& image, const void* profile, size_t profileSize, HostProfileDirection direction)
{
    if (profile == nullptr || profileSize == 0 || profileSize > (size_t) std::numeric_limits<cmsUInt32Number>::max() || image.isEmpty())
        return false;

    // A private context: the quiet log handler changes nobody else's Little CMS.
    const std::unique_ptr<_cmsContext_struct, ContextCloser> context (cmsCreateContext (nullptr, nullptr));

    if (context == nullptr)
        return false;

    cmsSetLogErrorHandlerTHR (context.get(), ignoreLcmsMessage);
    const std::unique_ptr<void, ProfileCloser> host (cmsOpenProfileFromMemTHR (context.get(), profile, (cmsUInt32Number) profileSize));
    const std::unique_ptr<void, ProfileCloser> srgb (cmsCreate_sRGBProfileTHR (context.get()));

    if (host == nullptr || srgb == nullptr)
        return false;

    const bool toSrgb = direction == HostProfileDirection::hostToSrgb;
    // The image's bytes are A, R, G, B in memory: Little CMS's ARGB_8. Rows are split
    // between threads, so the transform keeps no cache shared between them.
    const std::unique_ptr<void, TransformCloser> transform (cmsCreateTransformTHR (context.get(), toSrgb ? host.get() : srgb.get(), TYPE_ARGB_8, toSrgb ? srgb.get() : host.get(), TYPE_ARGB_8, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA));

    if (transform == nullptr)
        return false;

    const auto converted = std::make_unique<SxImageRgbaBytes> (image.width, image.height);
    const int width = image.width;

    parallelForRows (image.height, width, [&] (int rowBegin, int rowEnd)
                     {
                         for (int y = rowBegin; y < rowEnd; ++y)
                             cmsDoTransform (transform.get(), image.getLinePointer (y), converted->getLinePointer (y), (cmsUInt32Number) width); });

    for (int y = 0; y < image.height; ++y)
        std::memcpy (image.getLinePointer (y), converted->getLinePointer (y), (size_t) width * 4);

    return true;
}
