#include "gpu/renders/GPUExtraTextureFilter.h"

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
