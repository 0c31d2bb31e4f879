/*
 * Bounds the settings of the bilateral blurs and sends them to their programs. A setter hands its
 * value to the settings struct, and only an accepted value is uploaded at once; the
 * sendDirectUniforms overrides upload the same stored values. The two-pass filter keeps locations
 * for each of its two programs, the single-pass family one set. Its variants swap the fragment
 * text or change spread and range per repeat in preparePass. Each init puts radius and spread back
 * to 5 and 1 but leaves the range sigma, so set those two after init.
 */
#include "gpu/filters/GPUImageBilateralFilters.h"

#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/shaders/GPUBilateralShaderSources.h"

#include <algorithm>
#include <cmath>

namespace
{
/** True for a finite value; reports the refusal of any other. */
bool acceptSetting (float value, const char* name)
{
    // Infinity and NaN stop here, before the setters clamp: clamp would let NaN through, and the
    // radius cast to int would then be undefined.
    if (std::isfinite (value))
        return true;

    GLFailureScope::report (juce::String ("bilateral filter: refused ") + name + " " + juce::String (value));
    return false;
}

GLint uniformOf (const GLProgram* program, const char* name)
{
    // GL silently ignores uploads to location -1, so a missing program or a uniform the linker
    // dropped needs no check at the upload.
    return program != nullptr ? program->getUniformIndex (name) : -1;
}

} // namespace

bool GPUBilateralSettings::setRadius (float value)
{
    if (! acceptSetting (value, "radius"))
        return false;

    // 7.9 becomes 7, -3 becomes 0 and 250 becomes 100. Clamping before the cast keeps huge floats
    // within int range.
    radius = (int) std::clamp (std::trunc (value), 0.0f, (float) maxRadius);
    return true;
}

bool GPUBilateralSettings::setRangeSigma (float value)
{
    if (! acceptSetting (value, "range sigma"))
        return false;

    // Kept as given, even when negative; the lower limit is applied on the way to the program, so
    // the getter answers the caller's own number.
    rangeSigma = value;
    return true;
}

bool GPUBilateralSettings::setBlurMultiply (float value)
{
    if (! acceptSetting (value, "spread"))
        return false;

    blurMultiply = std::clamp (value, -maxBlurMultiply, maxBlurMultiply);
    return true;
}

float bilateralRangeSigmaUniform (float rangeSigma) noexcept
{
    constexpr float floor = 0.005f;
    // 1.0 maps to 0.095 and 0 to 0.005. A negative input such as -1 would give -0.085 and is
    // lifted to 0.005.
    return std::max (rangeSigma * 0.09f + floor, floor);
}

//==============================================================================
void GPUImageBilateralFilter::init()
{
    initWithTwoPassShaders (bilateralVertexShaderSource, bilateralFragmentShaderSource, bilateralVertexShaderSource, bilateralFragmentShaderSource);

    // Both programs are built from the same texts but are separate objects, so each is asked for
    // its own locations.
    firstRadiusUniform = uniformOf (filterProgram.get(), "radius");
    firstBlurMultiplyUniform = uniformOf (filterProgram.get(), "blurMultiply");
    firstRangeSigmaUniform = uniformOf (filterProgram.get(), "range_sigma");
    secondRadiusUniform = uniformOf (secondProgram.get(), "radius");
    secondBlurMultiplyUniform = uniformOf (secondProgram.get(), "blurMultiply");
    secondRangeSigmaUniform = uniformOf (secondProgram.get(), "range_sigma");

    // Written straight into the settings instead of through the setters, so that one upload, made
    // once the locations are known, covers all values.
    settings.radius = 5;
    settings.blurMultiply = 1.0f;
    sendBothDirectUniformsNow();
}

void GPUImageBilateralFilter::setRadius (float value)
{
    if (settings.setRadius (value))
        sendBothDirectUniformsNow();
}

void GPUImageBilateralFilter::setRangeSigma (float value)
{
    if (settings.setRangeSigma (value))
        sendBothDirectUniformsNow();
}

void GPUImageBilateralFilter::setBlurMultiply (float value)
{
    if (settings.setBlurMultiply (value))
        sendBothDirectUniformsNow();
}

void GPUImageBilateralFilter::sendDirectUniforms()
{
    // The base class sends its own uniforms first; leaving this call out would drop them from each
    // upload.
    GPUImageTwoPassTextureSamplingFilter::sendDirectUniforms();
    glUniform1f (firstRadiusUniform, (float) settings.radius);
    glUniform1f (firstBlurMultiplyUniform, settings.blurMultiply);
    glUniform1f (firstRangeSigmaUniform, bilateralRangeSigmaUniform (settings.rangeSigma));
}

void GPUImageBilateralFilter::sendSecondDirectUniforms()
{
    GPUImageTwoPassTextureSamplingFilter::sendSecondDirectUniforms();
    glUniform1f (secondRadiusUniform, (float) settings.radius);
    glUniform1f (secondBlurMultiplyUniform, settings.blurMultiply);
    glUniform1f (secondRangeSigmaUniform, bilateralRangeSigmaUniform (settings.rangeSigma));
}

//==============================================================================
void GPUImageSinglePassBilateralFilter::init()
{
    initWithBilateralProgram (singlePassBilateralFragmentShaderSource);
}

bool GPUImageSinglePassBilateralFilter::initWithBilateralProgram (const char* fragmentSource)
{
    const bool linked = initWithPasses (bilateralVertexShaderSource, fragmentSource, 1);

    radiusUniform = uniformOf (filterProgram.get(), "radius");
    blurMultiplyUniform = uniformOf (filterProgram.get(), "blurMultiply");
    rangeSigmaUniform = uniformOf (filterProgram.get(), "range_sigma");

    // The defaults are stored even when linking failed, so the getters answer 5 and 1 either way.
    settings.radius = 5;
    settings.blurMultiply = 1.0f;
    sendDirectUniformsNow();
    return linked;
}

void GPUImageSinglePassBilateralFilter::setRadius (float value)
{
    if (settings.setRadius (value))
        sendDirectUniformsNow();
}

void GPUImageSinglePassBilateralFilter::setRangeSigma (float value)
{
    if (settings.setRangeSigma (value))
        sendDirectUniformsNow();
}

void GPUImageSinglePassBilateralFilter::setBlurMultiply (float value)
{
    if (settings.setBlurMultiply (value))
        sendDirectUniformsNow();
}

void GPUImageSinglePassBilateralFilter::setPasses (int count)
{
    // A count of 0 or below becomes 1, so the program still renders once per frame.
    setPassCount (std::clamp (count, 1, GPUImageTwoPassFilter::maxRepeatedRenders));
}

void GPUImageSinglePassBilateralFilter::sendDirectUniforms()
{
    GPUImageMultiPassTextureSamplingFilter::sendDirectUniforms();
    glUniform1f (radiusUniform, (float) settings.radius);
    // These are the plain values; a variant's preparePass replaces them for single repeats through
    // the same helper.
    setPassValues (settings.blurMultiply, bilateralRangeSigmaUniform (settings.rangeSigma));
}

void GPUImageSinglePassBilateralFilter::setPassValues (float passBlurMultiply, float passRangeSigmaUniform)
{
    // glUniform acts on the program in use, so this filter's program must be current when a pass
    // calls this.
    glUniform1f (blurMultiplyUniform, passBlurMultiply);
    glUniform1f (rangeSigmaUniform, passRangeSigmaUniform);
}

//==============================================================================
void GPUImageBilateralEdgeFilter::init()
{
    initWithBilateralProgram (bilateralEdgeFragmentShaderSource);
}

void GPUImageCartoonBilateralFilter::preparePass (int pass)
{
    // Even passes send the plain spread again because a uniform keeps its value between draws, and
    // the wider one would otherwise carry over. A spread of 2 gives 2, 2.5, 2, 2.5 over four
    // passes.
    setPassValues (pass % 2 == 1 ? settings.blurMultiply * 1.25f : settings.blurMultiply, bilateralRangeSigmaUniform (settings.rangeSigma));
}

void GPUImageVerazudBilateralFilter::preparePass (int pass)
{
    // With 6 passes and a spread of 2 the passes use 2, 2.5, 2, 1, 1, 1: from pass 3 on the
    // halving replaces the 1.25 factor as well. The pass >= 1 test matters for a count of 1, where
    // 1 / 2 is 0 and pass 0 would otherwise be halved.
    if (pass >= 1 && pass >= passCount / 2)
        setPassValues (settings.blurMultiply * 0.5f, bilateralRangeSigmaUniform (settings.rangeSigma) * 0.5f);
    else
        GPUImageCartoonBilateralFilter::preparePass (pass);
}
