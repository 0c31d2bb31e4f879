/*
 * Runs a drawing of several passes between two framebuffers of the frame's size and passes the
 * result on to the filter's targets. One of the pair is the filter's own framebuffer, placed so
 * that the last pass lands in it; the other exists only for the frame. frameReady sets up and
 * clears the pair, then calls accumulate. drawPass relies on the pair's handles, which are 0
 * outside that time, so it is of use only while accumulate runs.
 */
#include "gpu/renders/GPUAccumulationFilter.h"

#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/graph/ProgramCache.h"
#include "gpu/operations/GPUTiles.h"
#include "gpu/renders/GPURenders.h"
#include "gpu/shaders/GPUShaderSources.h"

#include <atomic>

namespace
{
// Shared by all instances and threads; a frame whose pair could not be made leaves the earlier
// size in place.
std::atomic<int> lastPairWidth { 0 }, lastPairHeight { 0 };
} // namespace

std::pair<int, int> getWatercolorLastFramebufferSizeForTesting() noexcept
{
    return { lastPairWidth.load(), lastPairHeight.load() };
}

GPUImageAccumulationFilter::GPUImageAccumulationFilter (float red, float green, float blue, float alpha)
    : clearColour { red, green, blue, alpha }
{
    // The filter draws nothing through its own program; a linked one keeps it ready.
    useProgramCache = true;
    programKey = "GPUImageAccumulationFilter";
    initWithFragmentShader (passthroughFragmentShaderSource);
}

// A program enters the cache before it is linked, so one found there may still need linking, and a
// failed link is tried again at the next call. When the key is found, fragmentSource is not looked
// at, so a key must stand for one source.
std::shared_ptr<GLProgram> GPUImageAccumulationFilter::getLinkedProgram (const juce::String& key, const juce::String& fragmentSource)
{
    auto& cache = ProgramCache::getInstance();
    auto program = cache.getProgram (key);

    if (program == nullptr)
    {
        program = std::make_shared<GLProgram> (juce::String (defaultVertexShaderSource), fragmentSource);
        // Attributes are named before linking because GL fixes their locations at link time.
        program->addAttribute ("position");
        program->addAttribute ("inputTextureCoordinate");
        cache.addProgram (key, program, fragmentSource);
    }

    if (! program->isInitialized() && ! program->link())
    {
        GLFailureScope::report ("program " + key + " did not link");
        return nullptr;
    }

    return program;
}

GLuint GPUImageAccumulationFilter::getPairTexture (int index) const noexcept
{
    // Only the lowest bit counts, so a running pass number can be used directly: 5 picks texture
    // 1.
    return pairTexture[index & 1];
}

void GPUImageAccumulationFilter::frameReady()
{
    const GPUContextScope context;

    if (! context.isCurrent() || ! hasDrawableSize() || ! checkReady())
        return;

    const int width = gpuSizeToPixels (inputSize.x), height = gpuSizeToPixels (inputSize.y);
    bindFramebuffer();

    // The last draw lands in the filter's own framebuffer; the other of the pair is the frame's.
    const int own = getFinalTarget() & 1;
    GLuint scratchFramebuffer = 0, scratchTexture = 0;
    // Runs on every exit from here on, after the targets have been informed. Being declared after
    // the context scope, it also runs before the context is given back.
    const juce::ScopeGuard freeScratch { [&]
                                         {
                                             deleteGLFramebuffer (scratchFramebuffer);
                                             deleteGLTexture (scratchTexture);
                                             pairFramebuffer[0] = pairFramebuffer[1] = 0;
                                             pairTexture[0] = pairTexture[1] = 0;
                                         } };

    if (outputFramebuffer == 0 || ! createFramebufferTexture (scratchFramebuffer, scratchTexture, (float) width, (float) height))
    {
        GLFailureScope::report ("accumulation: no framebuffer pair of " + juce::String (width) + " x " + juce::String (height));
        return;
    }

    lastPairWidth = width;
    lastPairHeight = height;
    // A final target of 3 gives own = 1, so entry 1 is the filter's framebuffer and entry 0 the
    // scratch one.
    pairFramebuffer[own] = outputFramebuffer;
    pairTexture[own] = outputTexture;
    pairFramebuffer[1 - own] = scratchFramebuffer;
    pairTexture[1 - own] = scratchTexture;

    // Both are cleared, because an early pass may read the half that has not been drawn yet.
    for (const GLuint framebuffer : pairFramebuffer)
    {
        glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);
        glViewport (0, 0, width, height);
        glClearColor (clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
        glClear (GL_COLOR_BUFFER_BIT);
    }

    const bool drawn = accumulate();
    glFinish();

    // Targets hear of the frame only when every step succeeded, so a partial picture is not passed
    // on.
    if (drawn && checkGLErrors ("accumulation") && ! GLFailureScope::innermostHasFailed())
        informTargets();
}

// Draws one full quad into the chosen half of the pair. That half's own texture must not be among
// textures, since GL leaves reading a texture while drawing into it undefined.
bool GPUImageAccumulationFilter::drawPass (int target, GLProgram& program, std::initializer_list<PassTexture> textures,
                                           const std::function<void (const GLProgram&)>& setUniforms)
{
    if (! program.use())
    {
        GLFailureScope::report ("accumulation: a program is not linked");
        return false;
    }

    glBindFramebuffer (GL_FRAMEBUFFER, pairFramebuffer[target & 1]);
    glViewport (0, 0, gpuSizeToPixels (inputSize.x), gpuSizeToPixels (inputSize.y));

    for (const auto& t : textures)
    {
        glActiveTexture (t.unit);
        glBindTexture (GL_TEXTURE_2D, t.texture);
        // A sampler takes the unit's number, not its enum: GL_TEXTURE3 becomes 3.
        glUniform1i (program.getUniformIndex (t.sampler), (GLint) (t.unit - GL_TEXTURE0));
    }

    // Must follow program.use(), because GL sets uniforms on the program in use.
    setUniforms (program);
    drawQuad (program.getAttributeIndex ("position"), program.getAttributeIndex ("inputTextureCoordinate"),
              getQuadVertices(), getTextureCoordinatesForRotation (0));
    glFinish();
    return checkGLErrors ("accumulation pass");
}

// Writes to whichever program is in use, so the one passed in must be that program, as it is
// inside drawPass's callback.
void GPUImageAccumulationFilter::setUniform (const GLProgram& program, const char* name, float value)
{
    glUniform1f (program.getUniformIndex (name), value);
}

void GPUImageAccumulationFilter::setUniform (const GLProgram& program, const char* name, float x, float y, float z, float w)
{
    glUniform4f (program.getUniformIndex (name), x, y, z, w);
}
