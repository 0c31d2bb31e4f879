#pragma once

#include "core/geometry/SxGeometry.h"

#include <GLES2/gl2.h>

#include <initializer_list>
#include <vector>

class GLProgram;

//==============================================================================
/**
    Where a walk's input lies in the picture it walks over and its tensor image on the
    map or field made for that picture, for the programs joined with
    pictureSamplingSnippet (GPUShaderSources.h), which walk in the picture's own pixels
    and sample by hand from nearest texels: a tile then computes exactly what the whole
    picture computes for the same pixel, wherever it lies and however the helper's size
    divides.

    The input's pixel (0, 0) is picture pixel tileOrigin of a picture of pictureSize
    pixels; the tensor image's texel (0, 0) is texel tensorFirst of a helper of
    tensorSize texels laid over the whole picture. A size of 0 (the default) stands for
    the input's or the tensor image's own: the input is the picture, the tensor image the
    whole helper.
*/
struct GPUPicturePlacement
{
    SxStrokePoint tileOrigin { 0.0f, 0.0f }, pictureSize { 0.0f, 0.0f };
    SxStrokePoint tensorFirst { 0.0f, 0.0f }, tensorSize { 0.0f, 0.0f };

    /** Sends "tileOrigin", "tileSize", "pictureSize", "tensorFirst", "tensorPartSize" and
        "tensorMapSize" to the program in use for an input and a tensor image of these
        sizes. The caller holds the context. */
    void send (const GLProgram& program, int inputWidth, int inputHeight, int tensorWidth, int tensorHeight) const;
};

/**
    While it lives, a walk's input texture (the stage before's) and the filter's own pass
    textures are sampled nearest, as pictureSamplingSnippet needs; then the input gets
    its own filtering back and the pass textures linear filtering. Made and ended with the
    context held (texture unit 2 is used for the changes).
*/
class ScopedNearestSampling
{
public:
    ScopedNearestSampling (GLuint input, std::initializer_list<GLuint> passTextures);
    ~ScopedNearestSampling();

private:
    const GLuint input;
    const std::vector<GLuint> passTextures;
    GLint inputFiltering = GL_LINEAR;
};
