#pragma once

#include "gpu/graph/GPUImageFilter.h"

//==============================================================================
/**
    A filter of two passes in one stage: the first program renders the input into the
    first framebuffer, the second program renders that result (sampled on unit 3 as
    "inputImageTexture") into a second framebuffer, so separable filters (a horizontal and
    a vertical blur) run as one. Targets receive the second pass's texture and read-back
    returns the second pass. The input rotation acts in the first pass only.

    Init through initWithTwoPassShaders, or initWithShaders with two fragment texts (both
    passes then use defaultVertexShaderSource); initWithFragmentShader does not apply.
    With the program cache, the second program of class X is cached under
    "secondProgram" + X.
*/
class GPUImageTwoPassFilter : public GPUImageFilter
{
public:
    /** Both arguments are fragment texts: initWithTwoPassShaders with
        defaultVertexShaderSource for both passes. */
    bool initWithShaders (const juce::String& firstFragmentSource, const juce::String& secondFragmentSource) override;

    /** The filter's release (both textures and framebuffers), then the second program. */
    void releaseGlResources() override;

    /** The output texture and the second output texture (on unit 0). */
    void initializeOutputTexture() override;

    /** Deletes both textures. */
    void deleteOutputTexture() override;

    /** Targets receive the second output texture. */
    void setInputTextureForTarget (GPUImageInput* target, int index) override;

    /** Both framebuffers, each with its texture, at the size. */
    void createFramebuffer (const SxStrokePoint& size) override;

    /** Deletes both framebuffers. */
    void destroyFramebuffer() override;

    /** Binds the second framebuffer (the viewport stays: both have one size). */
    void bindFramebufferForReading() override;

    /** Both passes. */
    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

    //==============================================================================
    /** The filter's init with the first pair, then the second program (attributes
        "position" and "inputTextureCoordinate", linked when new) and its locations.
        Returns whether both programs linked. */
    virtual bool initWithTwoPassShaders (const juce::String& firstVertexSource, const juce::String& firstFragmentSource, const juce::String& secondVertexSource, const juce::String& secondFragmentSource);

    /** The program-cache steps of getProgram under the key "secondProgram" + programKey. */
    virtual std::shared_ptr<GLProgram> getSecondProgram (const juce::String& vertexSource, const juce::String& fragmentSource);

    /** True when the second program is linked already, else links it. */
    virtual bool linkSecondProgram();

    /** Lets go of the second program (a cached one stays with the cache). */
    virtual void deleteSecondProgram();

    /** Queue uniforms of the second program (the rules of GPUUniformQueue). */
    virtual void setSecondIntUniform (int value, const juce::String& name);
    virtual void setSecondFloatUniform (float value, const juce::String& name);
    virtual void setSecondPointUniform (const SxStrokePoint& value, const juce::String& name);

    /** Uses the second program and sends its direct values, then its queue. */
    virtual void applySecondUniforms();

    GLProgram* getSecondProgramObject() const noexcept { return secondProgram.get(); }
    GLuint getSecondOutputTexture() const noexcept { return secondOutputTexture; }
    GLuint getSecondFramebuffer() const noexcept { return secondFramebuffer; }
    const GPUUniformQueue& getSecondUniformQueue() const noexcept { return secondUniforms; }

    /** The most renders the repeat rule makes per frame (larger counts are capped). */
    static constexpr int maxRepeatedRenders = 64;

    /** How many full renders a frame gets for a pass count: 1 for 1 or less, at most
        maxRepeatedRenders. */
    static int getRepeatedRenderCount (int passes) noexcept { return passes <= 1 ? 1 : (passes < maxRepeatedRenders ? passes : maxRepeatedRenders); }

protected:
    /** The repeat rule of the blurs: one full two-pass render of the input, then further
        renders until getRepeatedRenderCount (passes) are made, each reading this filter's
        own final output with the unrotated coordinates. With finishEachRender every
        render after the first is followed by glFinish. */
    void renderRepeatedly (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture, int passes, bool finishEachRender);

    /** Values a subclass uploads straight into the second program, sent again before
        every second pass (see sendDirectUniforms). Nothing here. */
    virtual void sendSecondDirectUniforms() {}

    GLuint secondOutputTexture = 0;
    std::shared_ptr<GLProgram> secondProgram;
    int secondPositionAttribute = -1;
    int secondTextureCoordinateAttribute = -1;
    GLint secondInputUniform = -1;
    GLuint secondFramebuffer = 0;
    GPUUniformQueue secondUniforms;
};
