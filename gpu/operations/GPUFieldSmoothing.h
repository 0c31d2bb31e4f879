#pragma once

#include "core/image/SxImageRgbaFloat.h"
#include "filters/cimg/SxCImg.h"

#include <memory>

//==============================================================================
/** The four-float form of a tensor field that the GPU line-integral filters read: pixel
    (x, y) holds (0, channel 0, channel 1, channel 2) of the field at (x, y). Null for a
    field with fewer than three channels; an empty field gives an empty image. */
std::unique_ptr<SxImageRgbaFloat> makeTensorFloatImage (const SxCImgFloat& field);
