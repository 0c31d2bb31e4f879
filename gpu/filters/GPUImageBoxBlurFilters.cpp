/*
 * Runs separable box blurs on the GPU, with one pair of shader texts serving both passes of a
 * filter. One group of filters uses fixed texts and steers them through a size or spread uniform;
 * GPUImageBoxBlur instead writes its numbers into texts it builds. For the first group init has to
 * come before the size setters, because it links the programs, looks up the uniforms and puts the
 * size back to 1.0. Where a pass count exists, renderQuad hands it to renderRepeatedly, which
 * feeds the blur its own output.
 */
#include "gpu/filters/GPUImageBoxBlurFilters.h"

#include "core/base/SxUtilities.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/shaders/GPUBlurShaderSources.h"

#include <charconv>
#include <cmath>
#include <typeinfo>

namespace
{
/** The program key of a box filter: its class name, marked for the alpha-weighted
    programs, so the two variants of a class never take each other's program. */
juce::String boxProgramKey (const GPUImageFilter& filter, bool alphaWeighted)
{
    // typeid on the reference gives the run-time class, so the 8 and 12 variants get keys of their
    // own although they init through the 4 variant's helper.
    return stripClassPrefix (typeid (filter).name()) + (alphaWeighted ? "AlphaWeighted" : "");
}

/** Both passes with the same texts, then the size uniform located in both programs and
    set to 1.0 through the class's setter. */
template <typename Filter, typename SetSize>
bool initSizedBoxPasses (Filter& filter, bool alphaWeighted, const char* vertexSource, const char* plainSource, const char* alphaSource,
                         const char* sizeName, GLint& firstSizeUniform, GLint& secondSizeUniform, SetSize setSize)
{
    // The key has to be in place before the programs are requested, as the plain and
    // alpha-weighted variants share a class name and differ only in the fragment text.
    filter.programKey = boxProgramKey (filter, alphaWeighted);
    const char* fragmentSource = alphaWeighted ? alphaSource : plainSource;
    const bool linked = filter.initWithTwoPassShaders (vertexSource, fragmentSource, vertexSource, fragmentSource);

    // Without a program the location keeps its earlier value, -1 on a first init.
    if (auto* program = filter.getFilterProgram())
        firstSizeUniform = program->getUniformIndex (sizeName);

    if (auto* program = filter.getSecondProgramObject())
        secondSizeUniform = program->getUniformIndex (sizeName);

    // Runs even after a failed link, so an init leaves the size at 1.0 and a size chosen earlier
    // has to be set again.
    setSize (1.0f);
    return linked;
}

/** Stores a finite size and queues it for both passes; refuses (reports) any other. */
template <typename Filter>
void queueSize (Filter& filter, float& stored, float value, const char* name)
{
    // NaN and the infinities stop here, so the stored value and both queued uniforms stay in step
    // at the last accepted size.
    if (! std::isfinite (value))
    {
        GLFailureScope::report (juce::String ("box blur: refused ") + name + " " + juce::String (value));
        return;
    }

    stored = value;
    filter.setFloatUniform (value, name);
    filter.setSecondFloatUniform (value, name);
}

// Limits only the top: zero and negative counts pass through unchanged to renderRepeatedly.
int cappedPasses (int passes) noexcept
{
    return std::min (passes, GPUImageTwoPassFilter::maxRepeatedRenders);
}

} // namespace

//==============================================================================
bool GPUImageFractionalBoxBlurFilter::initWithAlphaWeighting (bool weighted)
{
    alphaWeighted = weighted;
    return initSizedBoxPasses (*this, weighted, fractionalBoxBlurVertexShaderSource, fractionalBoxBlurFragmentShaderSource,
                               fractionalBoxBlurAlphaFragmentShaderSource, "blurSize", firstSizeUniform, secondSizeUniform,
                               [this] (float size) { setBlurSize (size); });
}

void GPUImageFractionalBoxBlurFilter::setBlurSize (float size) { queueSize (*this, blurSize, size, "blurSize"); }
void GPUImageFractionalBoxBlurFilter::setPasses (int count) { passes = cappedPasses (count); }

void GPUImageFractionalBoxBlurFilter::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    // The count is read at each render, so setPasses works without a new init.
    renderRepeatedly (vertices, textureCoordinates, sourceTexture, passes, false);
}

//==============================================================================
bool GPUImageBox4BlurFilter::initBoxPasses (bool weighted, const char* vertexSource, const char* plainSource, const char* alphaSource)
{
    alphaWeighted = weighted;
    // The 4, 8 and 12 variants all come through here and differ only in their texts. The lambda
    // calls the virtual setBlurSpread, so an override would also receive the starting 1.0.
    return initSizedBoxPasses (*this, weighted, vertexSource, plainSource, alphaSource, "blurSpread", firstSizeUniform,
                               secondSizeUniform, [this] (float spread) { setBlurSpread (spread); });
}

bool GPUImageBox4BlurFilter::initWithAlphaWeighting (bool weighted)
{
    return initBoxPasses (weighted, box4BlurVertexShaderSource, box4BlurFragmentShaderSource, box4BlurAlphaFragmentShaderSource);
}

void GPUImageBox4BlurFilter::setBlurSpread (float spread) { queueSize (*this, blurSpread, spread, "blurSpread"); }
void GPUImageBox4BlurFilter::setPasses (int count) { passes = cappedPasses (count); }

void GPUImageBox4BlurFilter::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    renderRepeatedly (vertices, textureCoordinates, sourceTexture, passes, false);
}

bool GPUImageBox8BlurFilter::initWithAlphaWeighting (bool weighted)
{
    return initBoxPasses (weighted, box8BlurVertexShaderSource, box8BlurFragmentShaderSource, box8BlurAlphaFragmentShaderSource);
}

bool GPUImageBox12BlurFilter::initWithAlphaWeighting (bool weighted)
{
    // Setters and pass handling are inherited, so setBlurSpread still stores and queues a value
    // here although these programs ignore it.
    return initBoxPasses (weighted, box12BlurVertexShaderSource, box12BlurFragmentShaderSource, box12BlurAlphaFragmentShaderSource);
}

//==============================================================================
void GPUImageFiveTapBoxBlurFilter::init()
{
    initWithTwoPassShaders (boxBlurVertexShaderSource, boxBlurFragmentShaderSource, boxBlurVertexShaderSource, boxBlurFragmentShaderSource);

    if (filterProgram != nullptr)
        firstSizeUniform = filterProgram->getUniformIndex ("blurSize");

    if (secondProgram != nullptr)
        secondSizeUniform = secondProgram->getUniformIndex ("blurSize");

    setBlurSize (1.0f);
}

// Uploads directly instead of queueing by name, so it needs a current GPU context. The value is
// stored before that check: without a context the upload is skipped, and the send methods below
// deliver the stored size before the next passes.
void GPUImageFiveTapBoxBlurFilter::setBlurSize (float size)
{
    if (! std::isfinite (size))
    {
        GLFailureScope::report ("five-tap blur: refused blurSize " + juce::String (size));
        return;
    }

    blurSize = size;

    const GPUContextScope context;

    if (! context.isCurrent())
        return;

    // glUniform1f writes to whichever program is in use, so each program is selected before its
    // own upload.
    if (filterProgram != nullptr && filterProgram->use())
        glUniform1f (firstSizeUniform, blurSize);

    if (secondProgram != nullptr && secondProgram->use())
        glUniform1f (secondSizeUniform, blurSize);
}

// Expects the first program to be in use. The base call keeps the base class's own uniforms going
// out; the size follows because another filter sharing the program may have left a different one
// in it.
void GPUImageFiveTapBoxBlurFilter::sendDirectUniforms()
{
    GPUImageTwoPassTextureSamplingFilter::sendDirectUniforms();
    glUniform1f (firstSizeUniform, blurSize);
}

void GPUImageFiveTapBoxBlurFilter::sendSecondDirectUniforms()
{
    GPUImageTwoPassTextureSamplingFilter::sendSecondDirectUniforms();
    glUniform1f (secondSizeUniform, blurSize);
}

//==============================================================================
juce::String GPUImageBoxBlur::formatShaderNumber (double value, int decimals)
{
    // std::to_chars ignores the locale: always a '.'.
    char text[64] {};
    // 63 characters are enough for any finite float at six decimals: the largest has 39 digits
    // before the point, which makes 47 characters with sign, point and decimals.
    const auto result = std::to_chars (text, text + sizeof (text) - 1, value, std::chars_format::fixed, decimals);
    // to_chars writes no terminator, so the length comes from the end pointer. The fallback is
    // still a valid float literal; the point matters because GLSL ES does not convert integer
    // literals to float, so decimals should be at least 1.
    return result.ec == std::errc() ? juce::String (text, (size_t) (result.ptr - text)) : juce::String ("0.0");
}

// The members are filled first because both generators read them rather than taking arguments.
bool GPUImageBoxBlur::initWithSize (float size, float spacing, int count, bool weighted)
{
    blurSize = size;
    texelSpacing = spacing;
    passes = count;
    alphaWeighted = weighted;

    // Only finite numbers may go into a program text.
    if (! std::isfinite (size) || ! std::isfinite (spacing))
    {
        setNotReady ("box blur: refused size " + juce::String (size) + " or spacing " + juce::String (spacing));
        return false;
    }

    setNotReady ({});
    const auto vertex = generateVertexShader();
    const auto fragment = generateFragmentShader();
    return initWithTwoPassShaders (vertex, fragment, vertex, fragment);
}

juce::String GPUImageBoxBlur::generateVertexShader() const
{
    // The spacing is multiplied in once per vertex, so the fragment text only scales texelOffset
    // by constant tap distances.
    const auto t = formatShaderNumber (texelSpacing);
    return "attribute vec4 position; attribute vec4 inputTextureCoordinate; "
           "uniform highp float texelWidthOffset; uniform highp float texelHeightOffset; "
           "varying highp vec2 centerTextureCoordinate; varying highp vec2 texelOffset; "
           "void main() { gl_Position = position; texelOffset = vec2(texelWidthOffset * "
           + t + ", texelHeightOffset * " + t + "); centerTextureCoordinate = inputTextureCoordinate.xy; }";
}

// Builds the text by unrolling the sample loop for the current size. For size 5: h = 2.5, n = 3
// and w = 0.5, so taps at 1.5 and 3.5 weigh 1, the tap at 5.5 weighs 0.5, and total = 0.5 + 2 x (2
// + 0.5) = 5.5.
juce::String GPUImageBoxBlur::generateFragmentShader() const
{
    // A negative or zero size leaves the centre alone; the cap keeps 13 fetches at most.
    const double h = std::clamp ((double) blurSize, 0.0, 12.0) * 0.5;
    // Ranges from 0 to 6. With 0 both loops add nothing and the centre is divided by its own
    // weight, which returns the input.
    const int n = (int) std::ceil (h);
    // Lies above 0 and up to 1, so the box widens smoothly between even sizes. Size 4 gives n = 2,
    // w = 1 and a total of 4.5, the same box as the 4 variant at spread 1.
    const double w = 1.0 - ((double) n - h);
    const double total = 0.5 + 2.0 * (n > 0 ? (double) (n - 1) + w : 0.0);
    // At spacing 1 each tap falls midway between two texels: 1.5 averages texels 1 and 2, 3.5
    // averages 3 and 4. A tap of weight 1 thus gives each texel 0.5, which is why the centre also
    // weighs 0.5.
    const auto tap = [] (int i) { return formatShaderNumber (2.0 * i + 1.5); };
    const auto weight = formatShaderNumber (w);

    const juce::String declarations = "uniform highp sampler2D inputImageTexture; "
                                      "varying highp vec2 centerTextureCoordinate; varying highp vec2 texelOffset; ";
    juce::String text;

    if (! alphaWeighted)
    {
        text << swizzleSnippet << "precision highp float; " << declarations
             << "void main() { highp vec4 fragmentColor = texture2D(inputImageTexture, centerTextureCoordinate) * 0.5; ";

        for (int i = 0; i < n; ++i)
        {
            // Only the outermost pair carries the fractional weight; here the pair is added inside
            // parentheses, so one factor covers both samples.
            const auto scale = i < n - 1 ? juce::String() : " * " + weight;
            text << "fragmentColor += (texture2D(inputImageTexture, centerTextureCoordinate + texelOffset * " << tap (i)
                 << ") + texture2D(inputImageTexture, centerTextureCoordinate - texelOffset * " << tap (i) << "))" << scale << "; ";
        }

        // Dividing by the sum of the weights leaves a uniformly coloured area unchanged.
        text << "gl_FragColor = fragmentColor / " << formatShaderNumber (total) << "; }";
        return text;
    }

    // Averages unpremultiplied colours weighted by alpha, so transparent texels do not bleed in.
    // The divisor is summed in the shader because it depends on the samples: an opaque centre
    // among fully transparent neighbours gives tot = 0.5 and keeps its colour. The helper snippets
    // come first, as GLSL needs functions declared before main uses them.
    text << swizzleSnippet << deMultiplyAlphaSnippet << "precision highp float; " << declarations
         << "void main() { highp float tot = 0.0; "
            "highp vec4 centerTexel = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, centerTextureCoordinate))); "
            "tot += centerTexel.a * 0.5; highp vec4 fragmentColor = centerTexel * centerTexel.a * 0.5; "
            "highp vec4 texelColor; highp vec4 texelColor2; ";

    for (int i = 0; i < n; ++i)
    {
        // The factor is repeated on every term below, in tot as well as in the colour. If the two
        // sums were weighted differently, the division by tot would no longer yield an average.
        const auto scale = i < n - 1 ? juce::String() : " * " + weight;
        text << "texelColor = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, centerTextureCoordinate + texelOffset * " << tap (i) << "))); "
             << "texelColor2 = deMultiplyAlpha(swizzleIn(texture2D(inputImageTexture, centerTextureCoordinate - texelOffset * " << tap (i) << "))); "
             << "tot += texelColor.a" << scale << " + texelColor2.a" << scale << "; "
             << "fragmentColor += texelColor * texelColor.a" << scale << " + texelColor2 * texelColor2.a" << scale << "; ";
    }

    // No visible sample in the window (tot 0): transparent black.
    text << "fragmentColor = tot > 0.0 ? fragmentColor / tot : vec4(0.0); fragmentColor.a = centerTexel.a; "
            "gl_FragColor = swizzleOut(preMultiplyAlpha(fragmentColor)); }";
    return text;
}

void GPUImageBoxBlur::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    renderRepeatedly (vertices, textureCoordinates, sourceTexture, passes, false);
}
