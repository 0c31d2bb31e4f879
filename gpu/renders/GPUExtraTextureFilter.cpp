/*
 * Gives a sampling shader a second image besides its input, and builds such images from one or two
 * byte maps. The constructor compiles the program, looks up the sampler and hands the pixels to
 * the binding. The GL upload waits until renderQuad, where it runs as the callback of the base
 * class's draw, and deleteOutputTexture frees that texture along with the output.
 */
#include "gpu/renders/GPUExtraTextureFilter.h"

#include "core/image/SxImageAlphaByte.h"
#include "gpu/operations/GPUTilePass.h"
#include "gpu/shaders/GPUShaderSources.h"

GPUImageExtraTextureFilter::GPUImageExtraTextureFilter (const char* key, const char* fragmentSource, const char* samplerName,
                                                        std::shared_ptr<const SxImageRgbaBytes> image, GLint filtering)
    : extraImage (std::move (image)), extraFiltering (filtering)
{
    // Compiled once for the process: every tile and call shares the program.
    useProgramCache = true;
    programKey = key;
    initWithShaders (defaultVertexShaderSource, fragmentSource);
    extraSamplerUniform = filterProgram != nullptr ? filterProgram->getUniformIndex (samplerName) : -1;

    // The binding is given a raw pixel pointer, so extraImage stays a member to keep those pixels
    // alive as long as the filter.
    if (extraImage != nullptr)
        extra.set (extraImage->pixels, extraImage->width, extraImage->height);
}

bool GPUImageExtraTextureFilter::isReady() const
{
    return GPUImageTextureSamplingFilter::isReady() && extra.isSet();
}

void GPUImageExtraTextureFilter::deleteOutputTexture()
{
    GPUImageTextureSamplingFilter::deleteOutputTexture();
    extra.release();
}

void GPUImageExtraTextureFilter::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    renderQuadBinding (vertices, textureCoordinates, sourceTexture, [this]
                       { return extra.upload (GL_TEXTURE4, extraSamplerUniform, extraFiltering); });
}

std::shared_ptr<const SxImageRgbaBytes> makeMapTile (const GPUTile& tile, const SxImageAlphaByte& first, const SxImageAlphaByte* second)
{
    auto map = std::make_shared<SxImageRgbaBytes> (tile.getWidth(), tile.getHeight());
    map->clear();
    const int left = (int) tile.outer.left, top = (int) tile.outer.top;

    for (int y = 0; y < map->height; ++y)
    {
        auto* row = map->getLinePointer (y);

        for (int x = 0; x < map->width; ++x)
        {
            // Tile pixel (0, 0) is map pixel (left, top), so the map is read in whole-image
            // coordinates.
            const uint32_t r = first.getPixel (left + x, top + y);

            // Alpha is the lowest byte, then R, G and B. A lone value 0x80 packs to 0x808080ff;
            // with a second value 0x40 the pixel is 0x00408000.
            if (second == nullptr)
                row[x] = 255u | (r << 8) | (r << 16) | (r << 24);
            else
                row[x] = (r << 8) | ((uint32_t) second->getPixel (left + x, top + y) << 16);
        }
    }

    return map;
}
