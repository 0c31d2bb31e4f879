#pragma once

#include <cstddef>

class SxImageRgbaBytes;

//==============================================================================
// Colour conversion between a host editor's ICC profile and sRGB (Little CMS 2).
// The profile comes from another program's file: Little CMS checks it, and a profile it
// refuses leaves the picture as it was.

/** Which way a picture is converted. */
enum class HostProfileDirection
{
    hostToSrgb,
    srgbToHost
};

/** Converts every pixel of image (A, R, G, B bytes) from the host profile to sRGB or
    back, perceptual intent, alpha kept. Returns false and leaves the image unchanged
    when the profile is empty, unreadable, or cannot be paired with sRGB for 8-bit RGB
    (a grey or CMYK profile, for one). Any thread; uses all cores. */
bool convertImageWithHostProfile (SxImageRgbaBytes& image, const void* profile, size_t profileSize, HostProfileDirection direction);
