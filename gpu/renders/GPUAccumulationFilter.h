#pragma once

#include "gpu/graph/GPUImageFilter.h"

#include <functional>
#include <initializer_list>
#include <memory>

//==============================================================================
/**
    The stage of the watercolour renders: a filter that, for each frame, paints into a
    ping-pong pair of framebuffers of the input's size with programs of its own (draws
    read one of the pair and write the other), then leaves the last draw in its own
    framebuffer for the read-back. Both of the pair start cleared to the clear colour; the
    second one lives for the frame only.

    Subclasses draw in accumulate() with drawPass and say beforehand which of the pair
    (0 or 1) receives the last draw, so that one is the filter's own.

    Threads: as every filter.
*/
class GPUImageAccumulationFilter : public GPUImageFilter
{
public:
    /** A texture a pass reads: bound on the unit and named by the sampler. */
    struct PassTexture
    {
        GLenum unit;
        GLuint texture;
        const char* sampler;
    };

    GPUImageAccumulationFilter (float red, float green, float blue, float alpha);

    /** Clears the pair, runs accumulate, waits and informs the targets; a failure is
        reported and leaves the targets uninformed. */
    void frameReady() override;

    /** The process-wide program of the key (defaultVertexShaderSource and the fragment
        text, "position" and "inputTextureCoordinate" added), linked on first use. The
        caller holds the context. Null (reported) when it does not link. */
    static std::shared_ptr<GLProgram> getLinkedProgram (const juce::String& key, const juce::String& fragmentSource);

protected:
    /** Which of the pair the last draw of this frame goes to. */
    virtual int getFinalTarget() const = 0;

    /** The frame's draws; false (having reported why) stops the frame. */
    virtual bool accumulate() = 0;

    /** The framebuffer's texture of the pair. */
    GLuint getPairTexture (int index) const noexcept;

    /** One full-screen draw of the program into the pair's framebuffer (viewport of the
        input's size) with the textures bound and the uniforms set by setUniforms; waits
        for it. False (reported) when the program cannot be used or GL fails. */
    bool drawPass (int target, GLProgram& program, std::initializer_list<PassTexture> textures,
                   const std::function<void (const GLProgram&)>& setUniforms);

    /** Uniform uploads into a program in use (a name the program lacks is ignored). */
    static void setUniform (const GLProgram& program, const char* name, float value);
    static void setUniform (const GLProgram& program, const char* name, float x, float y, float z, float w);

private:
    float clearColour[4];
    GLuint pairFramebuffer[2] {};
    GLuint pairTexture[2] {};
};
