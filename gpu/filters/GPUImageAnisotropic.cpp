/*
 * Turns a tensor field held on the CPU into direction images and has GL programs smooth an image
 * by walking along them. Init comes first: the walk settings check the values and derive a loop
 * bound, which is written into the program text before linking, so a new amplitude or precision
 * needs a new init. A render then builds each direction image on the CPU, uploads it and sends the
 * uniforms just before drawing. The multi-pass filter sums over many angles of a separate source
 * image, while the single-pass one walks its own input and leaves the rotation to the program.
 */
#include "gpu/filters/GPUImageAnisotropic.h"

#include "core/image/SxPixelOps.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/shaders/GPUAnisotropicShaderSources.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace
{
/** trunc (value) within 0..255; NaN gives 128 (no direction). */
uint32_t directionByte (double value) noexcept
{
    // NaN is tested first because clamp would hand it through, and casting it to an integer is
    // undefined. Clamping before the cast keeps large and negative values defined too: 300.7 gives
    // 255 and -3.2 gives 0.
    return std::isnan (value) ? 128u : (uint32_t) std::clamp (std::trunc (value), 0.0, 255.0);
}

} // namespace

std::unique_ptr<SxImageRgbaBytes> makeRotatedTensorImage (const SxImageRgbaFloat& field, float angleDegrees)
{
    if (field.isEmpty())
        return std::make_unique<SxImageRgbaBytes> (0, 0);

    auto image = std::make_unique<SxImageRgbaBytes> (field.width, field.height);
    image->clear();

    const auto theta = (float) ((double) angleDegrees * juce::MathConstants<double>::pi / 180.0);
    const float c = std::cos (theta), s = std::sin (theta);

    for (int y = 0; y < field.height; ++y)
    {
        const auto* row = field.getLinePointer (y);

        for (int x = 0; x < field.width; ++x)
        {
            const float* t = row[x].c;
            // This is the symmetric matrix times (c, s), so t[2] serves both rows; component 0 of
            // the field is not read.
            const float u = c * t[1] + s * t[2];
            const float v = s * t[3] + c * t[2];
            // The small constant keeps the root above zero, so a zero tensor gives u = v = 0 and
            // both bytes 128 instead of a division by zero. For t1 = t3 = 1, t2 = 0 at 0 degrees,
            // u = 1 and k is just under 1.1, so the bytes are trunc (198.4) = 198 and 128.
            const double n = std::sqrt ((double) u * u + 0.00001 + (double) v * v);
            const double k = 1.1 / n;
            image->setPixel (makePixel (directionByte (k * u * 64.0 + 128.0), directionByte (k * v * 64.0 + 128.0), 0, 0), x, y);
        }
    }

    return image;
}

juce::String formatShaderFloat (double value)
{
    // std::to_chars ignores the locale: always a '.'.
    char text[64] {};
    // The result is not null-terminated, so the string below is built from the returned end
    // pointer.
    const auto result = std::to_chars (text, text + sizeof (text) - 8, value, std::chars_format::general, 6);

    if (result.ec != std::errc())
        return "1.0";

    juce::String literal (text, (size_t) (result.ptr - text));
    // GLSL ES reads a bare 12 as an int and does not convert it to float, hence the added ".0". A
    // value in exponent form, such as 1e+06, is already a float literal and stays as it is.
    return literal.containsAnyOf (".e") ? literal : literal + ".0";
}

//==============================================================================
juce::String GPUTensorWalk::configure (const SxImageRgbaFloat* newField, float amplitude, float gaussPrecision)
{
    // The field is stored even when the numbers are then refused, whereas bound and
    // gaussPrecUniform keep their earlier values in that case.
    field = newField;

    if (! std::isfinite (amplitude) || ! std::isfinite (gaussPrecision))
        return "anisotropic filter: refused amplitude " + juce::String (amplitude) + " or precision " + juce::String (gaussPrecision);

    // In double: sqrt (2 x 1e30) x 1e30 would overflow a float.
    const double length = std::sqrt (2.0 * std::max ((double) amplitude, 0.0)) * (double) gaussPrecision;
    // Amplitude 4 with precision 1 gives sqrt (8) = 2.82843 for both values. They part at the
    // ends: a length of 0 compiles a bound of 1 but sends 0, and a length of 5000 compiles 1024
    // but sends 4096.
    bound = (float) std::clamp (length, 1.0, (double) maxWalkLength);
    gaussPrecUniform = (float) std::clamp (length, -4.0 * maxWalkLength, 4.0 * maxWalkLength);
    return {};
}

void GPUTensorWalk::sendPlacement (const GPUImageFilter& filter) const
{
    const auto input = filter.getFramebufferSize();

    if (const auto* program = filter.getFilterProgram(); program != nullptr && field != nullptr)
        placement.send (*program, gpuSizeToPixels (input.x), gpuSizeToPixels (input.y), field->width, field->height);
}

juce::String GPUTensorWalk::programText (const char* source) const
{
    return juce::String (source).replace ("HARD_CODED_LENGTH", formatShaderFloat (bound));
}

namespace
{
// configure accepts a null or empty field without a refusal, so readiness and image building have
// to ask here.
bool hasField (const GPUTensorWalk& walk) noexcept
{
    return walk.field != nullptr && ! walk.field->isEmpty();
}

} // namespace

//==============================================================================
bool GPUImageAnisotropic::initWithTensorField (const SxImageRgbaFloat* field, float newAmplitude, float newStepLength, float newAngleStep,
                                               float newGaussPrecision)
{
    amplitude = newAmplitude;
    stepLength = newStepLength;
    angleStep = newAngleStep;
    gaussPrecision = newGaussPrecision;
    // Reset before the checks, so a refused init reports no passes instead of the count of an
    // earlier one.
    totalPasses = 0;

    // The first refusal wins. The range test below is written as a negation so that a NaN step,
    // for which both comparisons are false, is refused as well.
    auto refusal = walk.configure (field, amplitude, gaussPrecision);

    // Above 360 no pass would run (and the program divides by the count); below 1 the
    // count explodes.
    if (refusal.isEmpty() && ! (angleStep >= 1.0f && angleStep <= 360.0f))
        refusal = "anisotropic filter: refused angle step " + juce::String (angleStep);

    if (refusal.isNotEmpty())
    {
        setNotReady (refusal);
        return false;
    }

    setNotReady ({});
    // A step of 22.5 gives 16 passes. A step of 50 gives trunc (7.2) = 7, ending at 300 degrees,
    // so the gap that closes the circle is wider than the others.
    totalPasses = (int) std::trunc (360.0f / angleStep);
    fragmentText = walk.programText (anisotropicFragmentShaderSource);
    const bool linked = initWithPasses (highPrecisionVertexShaderSource, fragmentText, totalPasses);

    if (filterProgram != nullptr)
    {
        // Locations belong to one linked program, so they are asked for again after each build.
        tensorUniform = filterProgram->getUniformIndex ("tensorImageTexture");
        sourceUniform = filterProgram->getUniformIndex ("srcImageTexture");
        totalPassesUniform = filterProgram->getUniformIndex ("totalPasses");
        gaussPrecUniform = filterProgram->getUniformIndex ("gauss_prec");
    }

    return linked;
}

std::unique_ptr<SxImageRgbaBytes> GPUImageAnisotropic::makeRotatedTensorImage (float angleDegrees) const
{
    // The leading :: is needed because the member of the same name hides the free function.
    return hasField (walk) ? ::makeRotatedTensorImage (*walk.field, angleDegrees) : std::make_unique<SxImageRgbaBytes> (0, 0);
}

void GPUImageAnisotropic::setSource (const void* pixels, int width, int height)
{
    source.set (pixels, width, height);
}

bool GPUImageAnisotropic::isReady() const
{
    return GPUImageMultiPassTextureSamplingFilter::isReady() && hasField (walk) && source.isSet();
}

void GPUImageAnisotropic::preparePass (int pass)
{
    // The image lives only for this call, so it is uploaded before returning. With a step of 22.5,
    // pass 3 uses 67.5 degrees.
    const auto image = makeRotatedTensorImage ((float) pass * angleStep);
    direction.set (image->pixels, image->width, image->height);
    direction.upload (GL_TEXTURE4, tensorUniform, GL_NEAREST);

    // The source goes up once per render; later passes bind it again.
    if (pass == 0)
    {
        source.upload (GL_TEXTURE3, sourceUniform, GL_NEAREST);
    }
    else
    {
        // glBindTexture acts on the active unit, so unit 3 is selected before the source is bound;
        // the uniform then names the same unit.
        glActiveTexture (GL_TEXTURE3);
        glBindTexture (GL_TEXTURE_2D, source.texture);
        glUniform1i (sourceUniform, 3);
    }

    glUniform1i (totalPassesUniform, totalPasses);
    glUniform1f (gaussPrecUniform, walk.gaussPrecUniform);
    walk.sendPlacement (*this);
}

void GPUImageAnisotropic::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    const GPUContextScope context;

    if (! context.isCurrent())
        return;

    {
        // The walk weighs the texels itself.
        const ScopedNearestSampling nearest (sourceTexture, { outputTexture, secondTexture });
        GPUImageMultiPassTextureSamplingFilter::renderQuad (vertices, textureCoordinates, sourceTexture);
    }

    // Both textures are freed while the context is still held and after the last pass has drawn.
    // Pass 0 of the next render uploads the source again.
    direction.release();
    source.release();
}

//==============================================================================
bool GPUImageAnisotropicSinglePass::initWithTensorField (const SxImageRgbaFloat* field, float newAmplitude, float newSpare,
                                                         float newGaussPrecision, float newStartAngle)
{
    amplitude = newAmplitude;
    spare = newSpare;
    gaussPrecision = newGaussPrecision;
    startAngle = newStartAngle;

    auto refusal = walk.configure (field, amplitude, gaussPrecision);

    if (refusal.isEmpty() && ! std::isfinite (startAngle))
        refusal = "anisotropic filter: refused start angle " + juce::String (startAngle);

    if (refusal.isNotEmpty())
    {
        setNotReady (refusal);
        return false;
    }

    setNotReady ({});
    fragmentText = walk.programText (anisotropicSinglePassFragmentShaderSource);
    const bool linked = initWithShaders (highPrecisionVertexShaderSource, fragmentText);

    if (filterProgram != nullptr)
    {
        tensorUniform = filterProgram->getUniformIndex ("tensorImageTexture");
        gaussPrecUniform = filterProgram->getUniformIndex ("gauss_prec");
        startAngleUniform = filterProgram->getUniformIndex ("startAngle");
    }

    return linked;
}

std::unique_ptr<SxImageRgbaBytes> GPUImageAnisotropicSinglePass::makeRotatedTensorImage (float angleDegrees) const
{
    return hasField (walk) ? ::makeRotatedTensorImage (*walk.field, angleDegrees) : std::make_unique<SxImageRgbaBytes> (0, 0);
}

bool GPUImageAnisotropicSinglePass::isReady() const
{
    // No separate source is asked for, because the walk reads the input texture.
    return GPUImageTextureSamplingFilter::isReady() && hasField (walk);
}

void GPUImageAnisotropicSinglePass::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    const GPUContextScope context;

    if (! context.isCurrent())
        return;

    // The walk weighs the input's texels itself.
    const ScopedNearestSampling nearest (sourceTexture, {});

    renderQuadBinding (vertices, textureCoordinates, sourceTexture,
                       [this]
                       {
                           // Built at 0 degrees because the rotation reaches the program as the
                           // startAngle uniform; turning the field here too would apply an angle
                           // twice.
                           const auto image = makeRotatedTensorImage (0.0f);
                           direction.set (image->pixels, image->width, image->height);

                           if (! direction.upload (GL_TEXTURE3, tensorUniform, GL_NEAREST))
                               return false;

                           glUniform1f (gaussPrecUniform, walk.gaussPrecUniform);
                           glUniform1f (startAngleUniform, startAngle);
                           walk.sendPlacement (*this);
                           return true;
                       });

    // glFinish returns once the draw has completed, and the direction texture is freed only after
    // that.
    glFinish();
    direction.release();
}
