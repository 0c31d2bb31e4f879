#pragma once

#include "gpu/operations/GPUOperationPlans.h"

#include <functional>
#include <memory>

class GPUImageComposite;
class SxImageAlphaByte;
class SxImageRgbaBytes;

/** Makes an inited composite filter for one tile. */
using GPUCompositeMaker = std::function<std::unique_ptr<GPUImageComposite>()>;

/**
    Runs the composite that make builds over the image with the source (and mask, which
    must have the image's size), tile by tile with the kind's tile side. A source of another
    size lies stretched over the image, as one tile draws it, and every tile reads it there
    (getHelperWindow). Returns
    false, the image untouched, for a strength that is not finite, a refused mask or plan,
    or any failure; an empty image or source changes nothing (true). Not on the message
    thread.
*/
bool runGpuComposite (SxImageRgbaBytes& image, const SxImageRgbaBytes& source, const SxImageAlphaByte* mask, float strength,
                      GPUCompositeKind kind, const GPUCompositeMaker& make);
