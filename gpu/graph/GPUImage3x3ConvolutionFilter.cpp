/*
 * Applies a nine-float kernel that the filter keeps on the CPU side. setConvolutionKernel uploads
 * it at once, and sendDirectUniforms repeats the upload before a draw, because filters sharing the
 * cached program overwrite each other's matrix.
 */
#include "gpu/graph/GPUImage3x3ConvolutionFilter.h"

#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/shaders/GPUShaderSources.h"

void GPUImage3x3ConvolutionFilter::init()
{
    initWithFragmentShader (convolution3x3FragmentShaderSource);
    // Looked up before setConvolutionKernel below, which uploads to this location.
    matrixUniform = filterProgram != nullptr ? filterProgram->getUniformIndex ("convolutionMatrix") : -1;

    // Uploaded too: otherwise the matrix would keep GL's zeros (or another filter's kernel)
    // until the first setConvolutionKernel.
    setConvolutionKernel ({ 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f });
}

void GPUImage3x3ConvolutionFilter::setConvolutionKernel (const std::array<float, 9>& newKernel)
{
    kernel = newKernel;

    const GPUContextScope context;

    if (context.isCurrent() && filterProgram != nullptr && filterProgram->use())
    {
        // ES 2.0 accepts no transposing here, hence GL_FALSE.
        glUniformMatrix3fv (matrixUniform, 1, GL_FALSE, kernel.data());
    }
}

void GPUImage3x3ConvolutionFilter::sendDirectUniforms()
{
    GPUImage3x3TextureSamplingFilter::sendDirectUniforms();
    glUniformMatrix3fv (matrixUniform, 1, GL_FALSE, kernel.data());
}
