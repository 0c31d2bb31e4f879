#pragma once

#include "gpu/graph/GPUImageTextureSamplingFilter.h"

//==============================================================================
/**
    A texture-sampling filter that runs its program several times per frame, ping-ponging
    between two framebuffers and telling the program the pass number ("filterPass").
    Pass 0 renders the input into the first framebuffer with the queued uniforms and the
    background colour; pass d >= 1 samples pass d - 1's result and renders into the second
    framebuffer when d is odd, the first when d is even, cleared to transparent black.
    A pass count of 0 or 1 runs pass 0 alone.

    The last pass's result is read back, and handed to the targets, from whichever
    framebuffer holds it (the first when the pass count is odd, the second when even).

    Use: construct, initWithPasses, queue uniforms, render frames (each runs every pass
    from pass 0), read back. setPassCount between frames changes the count for the next.
*/
class GPUImageMultiPassTextureSamplingFilter : public GPUImageTextureSamplingFilter
{
public:
    ~GPUImageMultiPassTextureSamplingFilter() override = default;

    /** The output texture and the second texture (on unit 1). */
    void initializeOutputTexture() override;

    /** Deletes both textures. */
    void deleteOutputTexture() override;

    /** Both framebuffers, each with its texture, at the size. */
    void createFramebuffer (const SxStrokePoint& size) override;

    /** Deletes both framebuffers. */
    void destroyFramebuffer() override;

    /** Binds the framebuffer holding the last pass's result. */
    void bindFramebufferForReading() override;

    /** Every pass (see the class comment). */
    void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture) override;

    /** Hands every target the texture of the last pass's result, then informs them. */
    void informTargets() override;

    /** As the filter's, reading the last pass's framebuffer; the input size is not locked. */
    const uint8_t* readPixels (int& stride) override;
    bool readPixelsInto (SxImageRgbaBytes& image) override;

    /** The texture-sampling init, then the pass count, pass 0 and the "filterPass" location.
        Returns whether the program linked. */
    virtual bool initWithPasses (const juce::String& vertexSource, const juce::String& fragmentSource, int passCount);

    /** Creates both framebuffers when either is missing, then binds the second and sets the
        viewport. */
    virtual void bindSecondFramebuffer();

    /** The pass count of the next frame. */
    virtual void setPassCount (int passCount);

    int getPassCount() const noexcept { return passCount; }

    /** The passes the last frame ran (1 after a pass count of 0 or 1). */
    int getCurrentPass() const noexcept { return currentPass; }

    GLuint getSecondTexture() const noexcept { return secondTexture; }
    GLuint getSecondFramebuffer() const noexcept { return secondFramebuffer; }

protected:
    /** Runs before each pass's draw with the program in use and "filterPass" set, so a
        subclass can vary its uniforms from pass to pass. Nothing here. */
    virtual void preparePass (int /*pass*/) {}

    /** True when the last pass rendered into the second framebuffer. */
    bool resultIsInSecondFramebuffer() const noexcept { return currentPass > 0 && (currentPass - 1) % 2 == 1; }

    GLint passUniform = -1;
    GLuint secondTexture = 0;
    GLuint secondFramebuffer = 0;
    int currentPass = 0;
    int passCount = 0;
};
