#pragma once

#include "gpu/graph/GPUImageFilter.h"

//==============================================================================
/**
    A filter with a second input: sampled on unit 3 as "inputImageTexture2" at the
    coordinates "inputTextureCoordinate2", which follow the second input's own rotation.
    The first source added takes input 0, the next one input 1; a source removing the
    filter sends the zero size on input 0, after which the next source added takes
    input 0 again.

    The filter renders on every frameReady it receives, from either source: a group that
    feeds both inputs makes it its input filter to ignore, so that only the second
    source's frame starts the render.
*/
class GPUImageTwoInputFilter : public GPUImageFilter
{
public:
    /** Index 0 stores the first input texture (and marks the first input as set), any
        other index the second. */
    void setInputTexture (GLuint texture, int index) override;

    /** 1 once the first input is set, else 0. */
    int getNextTextureIndex() override;

    /** Index 0 only (the filter's rule); the zero size there clears the first input. */
    void setInputSize (const SxStrokePoint& size, int index) override;

    /** Index 0 sets the first input's rotation, any other the second's. */
    void setInputRotation (int mode, int index) override;

    /** Init with twoInputVertexShaderSource. */
    bool initWithFragmentShader (const juce::String& fragmentSource) override;

    /** The filter's init, then second rotation 0, the "inputTextureCoordinate2" index and
        the "inputImageTexture2" location; no first input yet. */
    bool initWithShaders (const juce::String& vertexSource, const juce::String& fragmentSource) override;

    /** "position", "inputTextureCoordinate", "inputTextureCoordinate2" (locations 0, 1, 2). */
    void addAttributes() override;

    /** Width and height swapped when that input's rotation is 1, 2 or 5. */
    SxStrokePoint getRotatedSize (const SxStrokePoint& size, int index) override;

    /** The single-pass draw with the second input on unit 3. */
    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

    GLuint getSecondInputTexture() const noexcept { return secondInputTexture; }
    int getSecondInputRotation() const noexcept { return secondInputRotation; }
    bool hasFirstInputTexture() const noexcept { return hasFirstInput; }

protected:
    int secondTextureCoordinateAttribute = -1;
    GLint secondInputUniform = -1;
    int secondInputRotation = 0;
    GLuint secondInputTexture = 0;
    bool hasFirstInput = false;
};
