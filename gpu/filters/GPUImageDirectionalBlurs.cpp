/*
 * Two directional blurs, each running one fragment text in both passes of a two-pass filter. Their
 * init methods build the text, link the programs, look up uniform locations and then apply
 * defaults through the setters, so a caller's own angle, spread or pass count must be set after
 * init. The setters store a value and queue it for both passes, while the texel offsets are
 * written to GL at once when the framebuffer is sized. Rendering passes the stored count to
 * renderRepeatedly.
 */
#include "gpu/filters/GPUImageDirectionalBlurs.h"

#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/filters/GPUImageBoxBlurFilters.h"
#include "gpu/shaders/GPUBlurShaderSources.h"

#include <cmath>

namespace
{
/** Sets both passes' offsets and uploads them now (the filters' own framebuffer step). */
void uploadOffsets (float* first, float* second, float width, float height, GPUImageTwoPassFilter& filter,
                    GLint firstWidth, GLint firstHeight, GLint secondWidth, GLint secondHeight)
{
    // Index 0 is the horizontal step and index 1 the vertical one. The arrays are filled before
    // the context test, so the filter keeps the right offsets even when nothing can be uploaded.
    first[0] = second[0] = width;
    first[1] = second[1] = height;

    const GPUContextScope context;

    if (! context.isCurrent())
        return;

    // glUniform1f writes to the program in use, so each program is made current before its own
    // locations are written. A pass whose program is missing or cannot be used is skipped without
    // stopping the other.
    if (auto* program = filter.getFilterProgram(); program != nullptr && program->use())
    {
        glUniform1f (firstWidth, width);
        glUniform1f (firstHeight, height);
    }

    if (auto* program = filter.getSecondProgramObject(); program != nullptr && program->use())
    {
        glUniform1f (secondWidth, width);
        glUniform1f (secondHeight, height);
    }
}

/** 1 / n without dividing by zero (a zero size has no texel). */
float reciprocal (float n) noexcept
{
    // The comparison is also false for negative sizes and NaN, so they give 0 too; a size of 200
    // gives 0.005.
    return n > 0.0f ? (float) (1.0 / (double) n) : 0.0f;
}

} // namespace

//==============================================================================
juce::String GPUImageMotionBlur::makeFragmentShader (float length, int type)
{
    const char* source = type == 1 ? motionBlurMode1FragmentShaderSource
                       : type == 2 ? motionBlurMode2FragmentShaderSource
                       : type == 3 ? motionBlurMode3FragmentShaderSource
                                   : motionBlurFragmentShaderSource;
    // The finite test comes first because std::clamp would let NaN through. A length of 1500
    // becomes 1000 and -3 becomes 0.
    const float capped = std::isfinite (length) ? std::clamp (length, 0.0f, maxLength) : 0.0f;

    juce::String text;
    // The snippets go in front because GLSL needs names declared before they are used. The length
    // becomes part of the text, so 12.25 and 12.5 make two different programs; this is why the
    // constructor turns on compareCachedSource.
    text << swizzleSnippet << colorSpaceSnippet
         << juce::String (source).replace ("HARD_CODED_LENGTH", GPUImageBoxBlur::formatShaderNumber (capped, 2));
    return text;
}

bool GPUImageMotionBlur::initWithLength (float length, int type)
{
    // Stored before the length is checked, so getBlurType gives the new type even after a refusal,
    // while angle and pass count keep their old values.
    blurType = type;

    if (! std::isfinite (length))
    {
        setNotReady ("motion blur: refused length " + juce::String (length));
        return false;
    }

    // Clears the reason left by an earlier refusal. Doing this after the init would wipe any
    // reason set there.
    setNotReady ({});
    const auto fragment = makeFragmentShader (length, type);
    const bool linked = initWithTwoPassShaders (defaultVertexShaderSource, fragment, defaultVertexShaderSource, fragment);

    if (filterProgram != nullptr)
        firstAngleUniform = filterProgram->getUniformIndex ("angle");

    if (secondProgram != nullptr)
        secondAngleUniform = secondProgram->getUniformIndex ("angle");

    setAngle (0.0f);
    setPasses (1);
    return linked;
}

void GPUImageMotionBlur::setAngle (float newAngle)
{
    if (! std::isfinite (newAngle))
    {
        GLFailureScope::report ("motion blur: refused angle " + juce::String (newAngle));
        return;
    }

    angle = newAngle;
    // The shader values use the negated angle: the cosine is unchanged and the sine flips, so pi /
    // 2 sends "cosa" 0 and "sina" -1. getAngle still returns the angle as it was given.
    const float a = -newAngle;
    setFloatUniform (std::cos (a), "cosa");
    setFloatUniform (std::sin (a), "sina");
    setSecondFloatUniform (std::cos (a), "cosa");
    setSecondFloatUniform (std::sin (a), "sina");
    setFloatUniform (a, "angle");
    setSecondFloatUniform (a, "angle");
}

void GPUImageMotionBlur::setPasses (int count)
{
    // Counts above maxRepeatedRenders are cut to it, so getPasses can return less than was asked
    // for.
    passes = std::min (count, maxRepeatedRenders);
}

void GPUImageMotionBlur::setupForFramebufferSize (const SxStrokePoint& size)
{
    uploadOffsets (firstOffsets, secondOffsets, reciprocal (size.x), reciprocal (size.y), *this,
                   firstWidthOffsetUniform, firstHeightOffsetUniform, secondWidthOffsetUniform, secondHeightOffsetUniform);
}

void GPUImageMotionBlur::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    renderRepeatedly (vertices, textureCoordinates, sourceTexture, passes, true);
}

//==============================================================================
void GPUImageAngledBoxBlurFilter::init()
{
    juce::String fragment;
    // No number is written into this text, so it is the same for every instance and the cached
    // program needs no source comparison.
    fragment << swizzleSnippet << angledBlurMainShaderText;
    initWithTwoPassShaders (angledBlurVertexShaderSource, fragment, angledBlurVertexShaderSource, fragment);

    if (filterProgram != nullptr)
    {
        firstSpreadUniform = filterProgram->getUniformIndex ("blurSpread");
        firstAngleUniform = filterProgram->getUniformIndex ("angle");
    }

    if (secondProgram != nullptr)
    {
        secondSpreadUniform = secondProgram->getUniformIndex ("blurSpread");
        secondAngleUniform = secondProgram->getUniformIndex ("angle");
    }

    setAngle (0.0f);
    setBlurSpread (1.0f);
    setPasses (1);
}

void GPUImageAngledBoxBlurFilter::setAngle (float newAngle)
{
    if (! std::isfinite (newAngle))
    {
        GLFailureScope::report ("angled blur: refused angle " + juce::String (newAngle));
        return;
    }

    angle = newAngle;
    // Only the negated angle is sent here, without the sine and cosine that the motion blur works
    // out on the CPU.
    setFloatUniform (-newAngle, "angle");
    setSecondFloatUniform (-newAngle, "angle");
}

void GPUImageAngledBoxBlurFilter::setBlurSpread (float spread)
{
    if (! std::isfinite (spread))
    {
        GLFailureScope::report ("angled blur: refused spread " + juce::String (spread));
        return;
    }

    blurSpread = spread;
    setFloatUniform (spread, "blurSpread");
    setSecondFloatUniform (spread, "blurSpread");
}

void GPUImageAngledBoxBlurFilter::setPasses (int count)
{
    passes = std::min (count, maxRepeatedRenders);
}

void GPUImageAngledBoxBlurFilter::setupForFramebufferSize (const SxStrokePoint& size)
{
    // The step is horizontal only and the angle turns it, so the framebuffer height plays no part:
    // a width of 200 gives (0.005, 0) in both passes.
    uploadOffsets (firstOffsets, secondOffsets, reciprocal (size.x), 0.0f, *this,
                   firstWidthOffsetUniform, firstHeightOffsetUniform, secondWidthOffsetUniform, secondHeightOffsetUniform);
}

void GPUImageAngledBoxBlurFilter::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    renderRepeatedly (vertices, textureCoordinates, sourceTexture, passes, true);
}
