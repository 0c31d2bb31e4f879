#pragma once

#include "core/image/SxImageRgbaBytes.h"
#include "gpu/filters/GPUSourceImageBinding.h"
#include "gpu/graph/GPUImageTextureSamplingFilter.h"

#include <memory>

class SxImageAlphaByte;
struct GPUTile;

//==============================================================================
/**
    A texture-sampling filter whose program (defaultVertexShaderSource and the fragment
    text, cached under the key) also reads one image of its own on texture unit 4: a noise
    map or height map cut for the tile. The image is shared, so one upload source can
    serve several filters of a chain; each filter uploads and frees its own texture.

    Threads: as every filter.
*/
class GPUImageExtraTextureFilter : public GPUImageTextureSamplingFilter
{
public:
    GPUImageExtraTextureFilter (const char* key, const char* fragmentSource, const char* samplerName,
                                std::shared_ptr<const SxImageRgbaBytes> image, GLint filtering);

    bool isReady() const override;
    void deleteOutputTexture() override;
    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

private:
    std::shared_ptr<const SxImageRgbaBytes> extraImage;
    GPUSourceImageBinding extra;
    GLint extraSamplerUniform = -1;
    GLint extraFiltering;
};

/** The maps' bytes under the tile's outer rect (same coordinates) as an RGBA image: the
    first in R (and, alone, in G and B, opaque), the second in G (B and A 0); 0 where a map
    does not reach. */
std::shared_ptr<const SxImageRgbaBytes> makeMapTile (const GPUTile& tile, const SxImageAlphaByte& first, const SxImageAlphaByte* second);
