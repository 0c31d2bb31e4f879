/*
 * Sends the uniforms that place an input tile and a tensor part within their whole maps, and
 * switches textures to nearest sampling for the lifetime of a scope object.
 */
#include "gpu/filters/GPUPicturePlacement.h"

#include "gpu/graph/GLProgram.h"

void GPUPicturePlacement::send (const GLProgram& program, int inputWidth, int inputHeight, int tensorWidth, int tensorHeight) const
{
    // Both sides must be positive, or the fallback replaces the whole size: an unset 0 x 0 picture
    // with a 512 x 256 input becomes 512 x 256.
    const auto orOwn = [] (const SxStrokePoint& size, int width, int height)
    { return size.x > 0.0f && size.y > 0.0f ? size : SxStrokePoint { (float) width, (float) height }; };
    const auto picture = orOwn (pictureSize, inputWidth, inputHeight);
    const auto helper = orOwn (tensorSize, tensorWidth, tensorHeight);
    const auto uniform = [&program] (const char* name, float x, float y) { glUniform2f (program.getUniformIndex (name), x, y); };

    uniform ("tileOrigin", tileOrigin.x, tileOrigin.y);
    uniform ("tileSize", (float) inputWidth, (float) inputHeight);
    uniform ("pictureSize", picture.x, picture.y);
    uniform ("tensorFirst", tensorFirst.x, tensorFirst.y);
    uniform ("tensorPartSize", (float) tensorWidth, (float) tensorHeight);
    uniform ("tensorMapSize", helper.x, helper.y);
}

namespace
{
/** Sets a texture's filters and answers the magnifying filter it had (nothing for 0). */
GLint setTextureFiltering (GLuint texture, GLint filtering)
{
    GLint previous = GL_LINEAR;

    if (texture == 0)
        return previous;

    glBindTexture (GL_TEXTURE_2D, texture);
    glGetTexParameteriv (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &previous);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filtering);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtering);
    glBindTexture (GL_TEXTURE_2D, 0);
    return previous;
}
} // namespace

ScopedNearestSampling::ScopedNearestSampling (GLuint inputTexture, std::initializer_list<GLuint> textures)
    : input (inputTexture), passTextures (textures)
{
    // Works on unit 2, so the bindings on units 4 and 5 stay as they are; unit 2 itself ends up
    // with no texture bound.
    glActiveTexture (GL_TEXTURE2);
    inputFiltering = setTextureFiltering (input, GL_NEAREST);

    for (const auto texture : passTextures)
        setTextureFiltering (texture, GL_NEAREST);
}

// The input gets back the filter saved from it, while the pass textures return to GL_LINEAR
// without a saved value.
ScopedNearestSampling::~ScopedNearestSampling()
{
    glActiveTexture (GL_TEXTURE2);
    setTextureFiltering (input, inputFiltering);

    for (const auto texture : passTextures)
        setTextureFiltering (texture, GL_LINEAR);
}
