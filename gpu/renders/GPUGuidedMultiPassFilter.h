#pragma once

#include "core/image/SxImageRgbaBytes.h"
#include "gpu/filters/GPUSourceImageBinding.h"
#include "gpu/graph/GPUImageMultiPassTextureSamplingFilter.h"

#include <memory>

struct GPUTile;

//==============================================================================
/**
    A multi-pass sampling filter whose program is compiled once for the process (cached
    under its key) and that may read a guide image of its own on texture unit 3 (an edge
    or direction map cut for the tile), bound before the first pass and kept bound for
    the rest. The guide is shared, so it must outlive the renders; the filter uploads and
    frees its own texture.

    Threads: as every filter.
*/
class GPUImageGuidedMultiPassFilter : public GPUImageMultiPassTextureSamplingFilter
{
public:
    /** guide may be null (no guide); samplerName is then unused. */
    GPUImageGuidedMultiPassFilter (const juce::String& key, const char* vertexSource, const juce::String& fragmentSource, int passes,
                                   std::shared_ptr<const SxImageRgbaBytes> guide, const char* samplerName, GLint filtering);

    /** Tells the program where the tile lies in the whole image ("tileOrigin"). */
    void setTileOrigin (const GPUTile& tile);

    bool isReady() const override;
    void deleteOutputTexture() override;

protected:
    void preparePass (int pass) override;

private:
    std::shared_ptr<const SxImageRgbaBytes> guideImage;
    GPUSourceImageBinding guide;
    GLint guideSamplerUniform = -1;
    GLint guideFiltering;
};
