// SxImageRgbaBytes::copyThroughGpu (declared with the image): the whole image through the
// pass-through program and back, the floor of every GPU operation's cost.

#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/graph/GPUImageFilter.h"
#include "gpu/operations/GPUTilePass.h"
#include "gpu/shaders/GPUShaderSources.h"

bool SxImageRgbaBytes::copyThroughGpu()
{
    GLFailureScope failures;
    const GPUContextScope context;

    if (! context.isCurrent())
        return false;

    // A plain filter on the pass-through program, built for this call (no program cache).
    GPUImageFilter filter;
    filter.initWithShaders (defaultVertexShaderSource, passthroughFragmentShaderSource);

    const bool copied = ! failures.hasFailed() && runGpuFilterChainTiled (*this, &filter, &filter, 0.0f, 2000);
    filter.releaseGlResources();
    return copied;
}
