#include "gpu/renders/GPUGuidedMultiPassFilter.h"

#include "gpu/operations/GPUTilePass.h"

GPUImageGuidedMultiPassFilter::GPUImageGuidedMultiPassFilter (const juce::String& key, const char* vertexSource, const juce::String& fragmentSource, int passes,
                                                              std::shared_ptr<const SxImageRgbaBytes> guideSource, const char* samplerName, GLint filtering)
    : guideImage (std::move (guideSource)), guideFiltering (filtering)
{
    // Compiled once for the process: every tile and call shares the program.
    useProgramCache = true;
    programKey = key;
    initWithPasses (vertexSource, fragmentSource, passes);

    if (guideImage != nullptr)
    {
        guideSamplerUniform = filterProgram != nullptr ? filterProgram->getUniformIndex (samplerName) : -1;
        guide.set (guideImage->pixels, guideImage->width, guideImage->height);
    }
}

void GPUImageGuidedMultiPassFilter::setTileOrigin (const GPUTile& tile)
{
    setPointUniform ({ tile.outer.left, tile.outer.top }, "tileOrigin");
}

bool GPUImageGuidedMultiPassFilter::isReady() const
{
    return GPUImageMultiPassTextureSamplingFilter::isReady() && (guideImage == nullptr || guide.isSet());
}

void GPUImageGuidedMultiPassFilter::deleteOutputTexture()
{
    GPUImageMultiPassTextureSamplingFilter::deleteOutputTexture();
    guide.release();
}

void GPUImageGuidedMultiPassFilter::preparePass (int pass)
{
    // The guide stays bound on its unit: later passes rebind only the input's unit. A
    // failed upload is reported, which fails the tile pass.
    if (pass == 0 && guideImage != nullptr)
        guide.upload (GL_TEXTURE3, guideSamplerUniform, guideFiltering);
}
