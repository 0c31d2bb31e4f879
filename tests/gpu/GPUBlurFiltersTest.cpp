// The box passes and the Gaussian group, the directional blurs, the resize and the
// unsharp groups, each against a CPU model of its rule (GPUBlurReference.h) or the
// landed CPU filter it stands in for.

#include "filters/SxBoxBlur.h"
#include "filters/blurs/SxMotionBlur.h"
#include "gpu/filters/GPUImageBoxBlurFilters.h"
#include "gpu/filters/GPUImageDirectionalBlurs.h"
#include "gpu/filters/GPUImageGaussianBlur.h"
#include "gpu/filters/GPUImageResize.h"
#include "gpu/filters/GPUImageUnsharpMask.h"
#include "gpu/graph/GPUImageTwoInputFilter.h"
#include "gpu/graph/ProgramCache.h"
#include "gpu/operations/GPUTilePass.h"
#include "tests/gpu/GPUBlurReference.h"
#include "tests/gpu/GPUTestSupport.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>

namespace
{
using Bytes = std::vector<uint8_t>;

/** A random image with premultiplied colours (every colour byte at most its alpha). */
SxImageRgbaBytes makePremultipliedImage (int width, int height, uint32_t seed)
{
    auto image = makeRandomImage (width, height, seed);

    for (size_t i = 0; i < (size_t) width * (size_t) height; ++i)
    {
        // Alpha sits in the lowest byte, the colours above it. The integer division rounds down,
        // so a colour never exceeds its alpha: 200 at alpha 128 becomes 200 * 128 / 255 = 100.
        const uint32_t p = image.pixels[i], a = p & 0xff;
        image.pixels[i] = argbBytes (a, ((p >> 8) & 0xff) * a / 255, ((p >> 16) & 0xff) * a / 255, ((p >> 24) & 0xff) * a / 255);
    }

    return image;
}

/** A smooth image: gentle gradients and waves, alpha kept high. */
SxImageRgbaBytes makeSmoothImage (int width, int height, bool opaque)
{
    SxImageRgbaBytes image (width, height);

    // The waves stay inside a byte, so no conversion wraps: alpha runs from 120 to 240 unless
    // opaque, the first colour from 28 to 228, the last from 38 to 218. The middle colour is a
    // ramp across the width that ends below 255.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.getLinePointer (y)[x] = argbBytes (opaque ? 255u : (uint32_t) (180 + 60 * std::sin (x * 0.11 + y * 0.05)),
                                                     (uint32_t) (128 + 100 * std::sin (x * 0.13)), (uint32_t) (x * 255 / width),
                                                     (uint32_t) (128 + 90 * std::cos (y * 0.17 + x * 0.03)));

    return image;
}

SxImageRgbaBytes makeOpaque (SxImageRgbaBytes image)
{
    // Sets only the alpha byte; the colour bytes keep their values, so the result is still random
    // in colour.
    for (size_t i = 0; i < (size_t) image.width * (size_t) image.height; ++i)
        image.pixels[i] |= 0xffu;

    return image;
}

/** A box filter built by name. */
struct BoxCase
{
    // Shown by SCOPED_TRACE when a case fails.
    const char* name;
    std::function<std::unique_ptr<GPUImageTwoPassTextureSamplingFilter>()> make;
    // Offsets and weights of one pass in one direction; the model uses the same list across and
    // down.
    std::vector<ReferenceTap> taps;
    // Selects the weighting in the model and also the premultiplied input image.
    bool alphaWeighted;
    // How often the pair of passes is repeated. The allowed difference grows with it, because each
    // render rounds to bytes again.
    int renders;
};

// Builds any of the fixed boxes through the same three calls. The filter is initialised first and
// gets its spread and pass count afterwards, as in the other helpers here.
template <typename Filter>
std::unique_ptr<GPUImageTwoPassTextureSamplingFilter> boxFilter (bool alpha, float spread, int passes)
{
    auto filter = std::make_unique<Filter>();
    filter->initWithAlphaWeighting (alpha);
    filter->setBlurSpread (spread);
    filter->setPasses (passes);
    return filter;
}

// The fractional box takes a blur size, which is directly the offset of its outer taps, where the
// fixed boxes take a spread.
std::unique_ptr<GPUImageTwoPassTextureSamplingFilter> fractionalFilter (bool alpha, float size, int passes)
{
    auto filter = std::make_unique<GPUImageFractionalBoxBlurFilter>();
    filter->initWithAlphaWeighting (alpha);
    filter->setBlurSize (size);
    filter->setPasses (passes);
    return filter;
}

// Here the size comes first and the alpha flag second, unlike the two helpers above. A failed
// initialisation is recorded by the EXPECT, but the filter is still returned.
std::unique_ptr<GPUImageTwoPassTextureSamplingFilter> generatedFilter (float size, bool alpha, int passes)
{
    auto filter = std::make_unique<GPUImageBoxBlur>();
    EXPECT_TRUE (filter->initWithSize (size, 1.0f, passes, alpha));
    return filter;
}

// The order of this list is part of its contract: OpaqueAlphaWeightedEqualsPlain picks plain and
// alpha partners by index (0 and 1, 3 and 4, 5 and 7, 8 and 9). Inserting a case before index 9
// shifts those pairs.
std::vector<BoxCase> boxCases()
{
    // The weights add up to 1 (0.2 + 0.4 + 0.4), so a flat image keeps its value.
    const std::vector<ReferenceTap> fractional15 { { 0.0, 0.2 }, { 1.5, 0.4 }, { -1.5, 0.4 } };
    // A generated box of size s has n = ceil (s / 2) tap pairs, and the outermost pair weighs 1 -
    // (n - s / 2). Size 5 gives n = 3 and 1 - (3 - 2.5) = 0.5; size 6 gives three full pairs.
    // Sizes above 12 are treated as 12, so 30 uses six pairs.
    return {
        { "fractional 1.5", [] { return fractionalFilter (false, 1.5f, 1); }, fractional15, false, 1 },
        { "fractional 1.5 alpha", [] { return fractionalFilter (true, 1.5f, 1); }, fractional15, true, 1 },
        { "fractional 0.7 x 2", [] { return fractionalFilter (false, 0.7f, 2); }, { { 0.0, 0.2 }, { 0.7, 0.4 }, { -0.7, 0.4 } }, false, 2 },
        { "box4", [] { return boxFilter<GPUImageBox4BlurFilter> (false, 1.0f, 1); }, boxTaps (2), false, 1 },
        { "box4 alpha", [] { return boxFilter<GPUImageBox4BlurFilter> (true, 1.0f, 1); }, boxTaps (2), true, 1 },
        { "box8", [] { return boxFilter<GPUImageBox8BlurFilter> (false, 1.0f, 1); }, boxTaps (4), false, 1 },
        { "box8 spread 2 x 3", [] { return boxFilter<GPUImageBox8BlurFilter> (false, 2.0f, 3); }, boxTaps (4, 2.0), false, 3 },
        { "box8 alpha", [] { return boxFilter<GPUImageBox8BlurFilter> (true, 1.0f, 1); }, boxTaps (4), true, 1 },
        { "box12 (spread ignored)", [] { return boxFilter<GPUImageBox12BlurFilter> (false, 3.0f, 1); }, boxTaps (6), false, 1 },
        { "box12 alpha", [] { return boxFilter<GPUImageBox12BlurFilter> (true, 1.0f, 1); }, boxTaps (6), true, 1 },
        { "generated 6", [] { return generatedFilter (6.0f, false, 1); }, boxTaps (3), false, 1 },
        { "generated 5", [] { return generatedFilter (5.0f, false, 1); }, boxTaps (3, 1.0, 0.5), false, 1 },
        { "generated 5 alpha x 2", [] { return generatedFilter (5.0f, true, 2); }, boxTaps (3, 1.0, 0.5), true, 2 },
        { "generated 30 as 12", [] { return generatedFilter (30.0f, false, 1); }, boxTaps (6), false, 1 },
        { "five-tap", [] { auto f = std::make_unique<GPUImageFiveTapBoxBlurFilter>(); f->init(); return f; },
          { { 0.0, 0.2 }, { 1.5, 0.2 }, { -1.5, 0.2 }, { 3.5, 0.2 }, { -3.5, 0.2 } }, false, 1 },
    };
}

Bytes renderFilter (const SxImageRgbaBytes& image, GPUImageOutput& filter)
{
    // A single filter or a group is both the first and the last stage of its own chain, so it is
    // passed twice.
    return renderThrough (image, filter, filter);
}

Bytes referenceBytes (const SxImageRgbaBytes& image, const BoxCase& box)
{
    // Takes spacing, weighting and repeats from the case, so the model cannot drift from the
    // filter that the same case builds.
    return referenceTwoPass (ReferenceImage (image), box.taps, box.alphaWeighted, box.renders).bytes();
}

/** Names of the inner filters of a group, in order. */
std::vector<std::string> innerClassNames (const GPUImageFilterGroup& group)
{
    std::vector<std::string> names;

    for (int i = 0; i < group.getNumFilters(); ++i)
    {
        const auto* filter = group.filterAtIndex (i);
        // The first matching cast wins, so a class that derives from another one in this list has
        // to be tested before its base.
        names.push_back (dynamic_cast<const GPUImageBox12BlurFilter*> (filter) != nullptr        ? "box12"
                         : dynamic_cast<const GPUImageBox8BlurFilter*> (filter) != nullptr       ? "box8"
                         : dynamic_cast<const GPUImageFractionalBoxBlurFilter*> (filter) != nullptr ? "fractional"
                         : dynamic_cast<const GPUImageBoxBlur*> (filter) != nullptr              ? "generated"
                                                                                                 : "other");
    }

    return names;
}

using GpuBlurs = GpuTest;

} // namespace

//==============================================================================
TEST_F (GpuBlurs, BoxPassesMatchTheirModelPerRenderedPass)
{
    // Alpha-weighted filters get colours that are valid for their alpha; the plain ones get
    // unrestricted bytes, where alpha is just a fourth channel.
    const auto plain = makeRandomImage (37, 29, 5);
    const auto premultiplied = makePremultipliedImage (37, 29, 6);

    for (const auto& box : boxCases())
    {
        SCOPED_TRACE (box.name);
        GLFailureScope failures;
        auto filter = box.make();
        const auto& image = box.alphaWeighted ? premultiplied : plain;
        // Two steps of rounding are allowed per render: one render may be 2 off, the "x 3" case 6.
        EXPECT_LE (maxInnerByteDifference (renderFilter (image, *filter), referenceBytes (image, box), image.width, image.height), 2 * box.renders);
        EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
        filter->releaseGlResources();
    }
}

// A normalised blur of equal values gives that value whatever its taps are, so this test needs no
// model and checks only the divisors.
TEST_F (GpuBlurs, UniformImagesStayUnchangedThroughEveryBox)
{
    // Any divisor other than the sum of the weights (4.5, 8.5, 12.5, T) shifts a flat
    // white or mid grey at once.
    for (uint32_t value : { 255u, 77u })
    {
        SxImageRgbaBytes image (19, 13);
        image.fill (argbBytes (255, value, value, value));

        for (const auto& box : boxCases())
        {
            SCOPED_TRACE (std::string (box.name) + " at " + std::to_string (value));
            auto filter = box.make();
            // Exact equality, also after several renders: an opaque flat image gives even the
            // alpha-weighted filters nothing to change.
            EXPECT_EQ (renderFilter (image, *filter), bytesOf (image));
            filter->releaseGlResources();
        }
    }
}

TEST_F (GpuBlurs, OpaqueAlphaWeightedEqualsPlain)
{
    // With every alpha at 1 the alpha weights are one common factor and cancel out, so the
    // weighted mean becomes the plain one.
    const auto image = makeOpaque (makeRandomImage (31, 23, 8));

    // Indices into boxCases(). Pair 8 and 9 works although the two cases pass spreads of 3 and 1,
    // since the 12 box ignores its spread.
    for (const auto& [plain, alpha] : { std::pair { 0, 1 }, std::pair { 3, 4 }, std::pair { 5, 7 }, std::pair { 8, 9 } })
    {
        const auto cases = boxCases();
        auto a = cases[(size_t) plain].make(), b = cases[(size_t) alpha].make();
        EXPECT_LE (maxInnerByteDifference (renderFilter (image, *a), renderFilter (image, *b), image.width, image.height), 1) << cases[(size_t) alpha].name;
        a->releaseGlResources();
        b->releaseGlResources();
    }

    // Size 7 is not in the table: it gives four pairs, the last at half weight, so the fractional
    // outer weight is compared as well.
    auto plainGenerated = generatedFilter (7.0f, false, 1), alphaGenerated = generatedFilter (7.0f, true, 1);
    EXPECT_LE (maxInnerByteDifference (renderFilter (image, *plainGenerated), renderFilter (image, *alphaGenerated), image.width, image.height), 1);
    plainGenerated->releaseGlResources();
    alphaGenerated->releaseGlResources();
}

TEST_F (GpuBlurs, AlphaWeightingIgnoresTransparentColourAndGivesTransparentBlackWhereNothingIsVisible)
{
    // Left half transparent with bright colour bytes (not premultiplied garbage that a
    // plain blur would smear), right half opaque grey.
    SxImageRgbaBytes image (24, 8);

    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x)
            image.getLinePointer (y)[x] = x < 12 ? argbBytes (0, 0, 0, 0) : argbBytes (255, 100, 100, 100);

    // At column 12 the taps lie at 11, 12.5 and 14 texels, and the first sees only transparent
    // pixels. The visible weights are 0.2 + 0.4 = 0.6, so the colour is 60 / 0.6 = 100, where a
    // plain blur would give 60. Column 11 also reaches grey pixels, but its own alpha of 0 makes
    // it black.
    auto filter = fractionalFilter (true, 1.5f, 1);
    const auto out = renderFilter (image, *filter);
    ASSERT_EQ (out.size(), (size_t) 24 * 8 * 4);

    for (int x = 0; x < 24; ++x)
    {
        // Looks at row 4, in the middle of the eight rows; each pixel is four bytes with alpha
        // first.
        const uint8_t* p = &out[((size_t) 4 * 24 + (size_t) x) * 4];
        EXPECT_EQ (p[0], x < 12 ? 0 : 255) << x;           // the centre's alpha
        EXPECT_EQ (p[1], x < 12 ? 0 : 100) << x;           // colour from visible taps only
    }

    filter->releaseGlResources();
}

// Only the structure of the group is checked here, without rendering;
// GaussianGroupsRunTiledAsOneTile compares the pixels of the chains for smaller sigmas.
TEST_F (GpuBlurs, GaussianGroupChoosesItsChainBySigma)
{
    struct Case
    {
        float sigma;
        std::vector<std::string> chain;
        float firstSize; // blurSize or spread of the first filter
        int firstPasses, lastPasses;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The chain follows r = sigma / 2. Sigma 3 (r 1.5) and 24 (r 12) are the last values of the
    // fractional and the generated range. At 175 the first box has spread 87.5 / 10 = 8.75; at 176
    // the rule changes to 88 * 0.07 = 6.16, with more passes. NaN has to behave like 0.
    const std::vector<Case> cases {
        { 3.0f, { "fractional" }, 1.5f, 2, 2 },
        { 0.0f, { "fractional" }, 0.0f, 2, 2 },
        { nan, { "fractional" }, 0.0f, 2, 2 },
        { 24.0f, { "generated" }, 12.0f, 2, 2 },
        { 175.0f, { "box8", "box8" }, 8.75f, 2, 2 },
        { 176.0f, { "box8", "box12" }, 6.16f, 4, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.sigma);
        GPUImageGaussianBlur group;
        group.setBlur (c.sigma, 2, false);
        EXPECT_EQ (innerClassNames (group), c.chain);
        // A group takes its input at its first filter only and gives its output from its last; the
        // indices and the two lists must agree on that.
        ASSERT_EQ (group.getInitialFilters().size(), 1u);
        EXPECT_EQ (group.getInitialFilters()[0], group.filterAtIndex (0));
        EXPECT_EQ (group.getTerminalFilter(), group.filterAtIndex (group.getNumFilters() - 1));

        auto* first = group.filterAtIndex (0);

        if (auto* f = dynamic_cast<GPUImageFractionalBoxBlurFilter*> (first))
        {
            EXPECT_FLOAT_EQ (f->getBlurSize(), c.firstSize);
            EXPECT_EQ (f->getPasses(), c.firstPasses);
        }
        else if (auto* g = dynamic_cast<GPUImageBoxBlur*> (first))
        {
            EXPECT_FLOAT_EQ (g->getBlurSize(), c.firstSize);
            EXPECT_EQ (g->getPasses(), c.firstPasses);
        }
        else if (auto* b = dynamic_cast<GPUImageBox4BlurFilter*> (first))
        {
            // Both the 8 and the 12 box are reached through the GPUImageBox4BlurFilter type. The
            // spread is a computed fraction, so it is compared with a small tolerance.
            EXPECT_NEAR (b->getBlurSpread(), c.firstSize, 1e-5);
            EXPECT_EQ (b->getPasses(), c.firstPasses);
            auto* last = dynamic_cast<GPUImageBox4BlurFilter*> (group.getTerminalFilter());
            ASSERT_NE (last, nullptr);
            EXPECT_EQ (last->getPasses(), c.lastPasses);
            EXPECT_FLOAT_EQ (last->getBlurSpread(), 1.0f);
            // The wide-spaced first box must feed the second one directly. The second has spread 1
            // and fills the gaps that the spaced taps leave.
            EXPECT_EQ (b->getTargets(), std::vector<GPUImageInput*> { last });
        }

        group.releaseGlResources();
    }
}

// Works on shader text only: a size is enough to generate it, so these boxes are never initialised
// or drawn.
TEST_F (GpuBlurs, GeneratedTextsFollowTheSizeRule)
{
    GPUImageBoxBlur six, five, thirty, twelve;
    six.setBlurSize (6.0f);
    five.setBlurSize (5.0f);
    thirty.setBlurSize (30.0f);
    twelve.setBlurSize (12.0f);

    const auto sixText = six.generateFragmentShader();
    // Size 6 means three pairs at 1.5, 3.5 and 5.5 texels. The centre weighs 0.5 and the six taps
    // 1 each, which makes the divisor 6.5.
    for (const char* piece : { "texelOffset * 1.500000", "texelOffset * 3.500000", "texelOffset * 5.500000", "/ 6.500000" })
        EXPECT_TRUE (sixText.contains (piece)) << piece;
    // A fourth pair would sit at 7.5, so this shows that the list ends after three.
    EXPECT_FALSE (sixText.contains ("7.500000"));
    EXPECT_TRUE (sixText.contains ("precision highp float;"));

    const auto fiveText = five.generateFragmentShader();
    // Size 5 has the same three pairs with the last at half weight: 0.5 + 4 + 2 * 0.5 = 5.5.
    EXPECT_TRUE (fiveText.contains ("* 0.500000"));
    EXPECT_TRUE (fiveText.contains ("/ 5.500000"));
    // Sizes above 12 must give the very same text as 12; this cap bounds the number of taps in the
    // shader.
    EXPECT_EQ (thirty.generateFragmentShader(), twelve.generateFragmentShader());

    // The spacing goes into the vertex shader as a factor on the texel step, not into the weights
    // of the fragment shader.
    six.setTexelSpacing (2.5f);
    EXPECT_TRUE (six.generateVertexShader().contains ("texelWidthOffset * 2.500000"));
    EXPECT_EQ (GPUImageBoxBlur::formatShaderNumber (7.5, 2), "7.50");
}

TEST_F (GpuBlurs, PassCountsZeroAndOneRenderOnceAndLargeCountsAreCapped)
{
    const auto image = makeRandomImage (21, 17, 11);
    const auto once = referenceTwoPass (ReferenceImage (image), boxTaps (2), false, 1).bytes();

    // Zero and negative counts must still draw once; otherwise the output would be empty or left
    // over from before.
    for (int passes : { 0, 1, -3 })
    {
        auto filter = boxFilter<GPUImageBox4BlurFilter> (false, 1.0f, passes);
        EXPECT_LE (maxInnerByteDifference (renderFilter (image, *filter), once, 21, 17), 2) << passes;
        filter->releaseGlResources();
    }

    GPUImageBox4BlurFilter many;
    many.initWithAlphaWeighting (false);
    // Only the stored count is read. Drawing is left out, since even the capped count would add
    // nothing to the check.
    many.setPasses (1 << 30);
    EXPECT_EQ (many.getPasses(), GPUImageTwoPassFilter::maxRepeatedRenders);
    many.releaseGlResources();
}

// Programs are cached by key. If both variants of a class shared a key, the one built second could
// draw with the shader of the first.
TEST_F (GpuBlurs, PlainAndAlphaFiltersOfOneClassLiveSideBySide)
{
    const auto image = makePremultipliedImage (29, 21, 12);
    const auto plainReference = referenceTwoPass (ReferenceImage (image), boxTaps (4), false).bytes();
    const auto alphaReference = referenceTwoPass (ReferenceImage (image), boxTaps (4), true).bytes();

    // Both orders of creation are tried, because a mix-up in the cache would show in only one of
    // the two filters, depending on which came first.
    for (bool alphaFirst : { false, true })
    {
        SCOPED_TRACE (alphaFirst);
        auto first = boxFilter<GPUImageBox8BlurFilter> (alphaFirst, 1.0f, 1);
        auto second = boxFilter<GPUImageBox8BlurFilter> (! alphaFirst, 1.0f, 1);
        // Name the filters by what they do, so the checks below read the same for either order.
        auto& plain = alphaFirst ? *second : *first;
        auto& alpha = alphaFirst ? *first : *second;

        EXPECT_NE (plain.getProgramKey(), alpha.getProgramKey());
        EXPECT_LE (maxInnerByteDifference (renderFilter (image, plain), plainReference, 29, 21), 2);
        EXPECT_LE (maxInnerByteDifference (renderFilter (image, alpha), alphaReference, 29, 21), 2);
        first->releaseGlResources();
        second->releaseGlResources();
    }

    auto plainFractional = fractionalFilter (false, 1.0f, 1), alphaFractional = fractionalFilter (true, 1.0f, 1);
    // The fractional box is compared by its program itself, not only by its key.
    EXPECT_NE (plainFractional->getFilterProgram(), alphaFractional->getFilterProgram());
    plainFractional->releaseGlResources();
    alphaFractional->releaseGlResources();
}

TEST_F (GpuBlurs, PrefixedGroupsOfTwoSizesEachKeepTheirOwnProgram)
{
    const auto image = makeRandomImage (33, 25, 13);
    GPUImageGaussianBlur small, large;
    // Both groups get the same prefix, so their boxes compete for one cache key. The prefix has to
    // be set before setBlur, which builds the filters, and both groups have to be built before
    // either draws.
    small.programKeyPrefix = large.programKeyPrefix = "PrefixTest";
    small.setBlur (6.0f, 1, false);  // size 3: n 2, w 0.5
    large.setBlur (10.0f, 1, false); // size 5: n 3, w 0.5

    // The second build replaced the cached program; the first group still draws with its own.
    EXPECT_TRUE (ProgramCache::getInstance().getKeys().contains ("PrefixTestGPUImageBoxBlur"));
    // The models differ only in the number of pairs, two against three, so a group drawing with
    // the other's program would fail here.
    EXPECT_LE (maxInnerByteDifference (renderFilter (image, small), referenceTwoPass (ReferenceImage (image), boxTaps (2, 1.0, 0.5), false).bytes(), 33, 25), 2);
    EXPECT_LE (maxInnerByteDifference (renderFilter (image, large), referenceTwoPass (ReferenceImage (image), boxTaps (3, 1.0, 0.5), false).bytes(), 33, 25), 2);
    small.releaseGlResources();
    large.releaseGlResources();
}

// A tap halfway between two texels reads their mean, so each of the two counts half, the same as
// the centre's weight of 0.5. For two pairs that is nine texels at 0.5 each, sum 4.5: a plain box
// of radius 4.
TEST_F (GpuBlurs, BoxPassesEqualTheCpuBoxBlurAwayFromTheEdges)
{
    const auto image = makeRandomImage (64, 48, 14);

    for (const auto& [pairs, make] : { std::pair<int, std::function<std::unique_ptr<GPUImageTwoPassTextureSamplingFilter>()>> { 2, [] { return boxFilter<GPUImageBox4BlurFilter> (false, 1.0f, 1); } },
                                       { 4, [] { return boxFilter<GPUImageBox8BlurFilter> (false, 1.0f, 1); } },
                                       { 6, [] { return boxFilter<GPUImageBox12BlurFilter> (false, 1.0f, 1); } } })
    {
        // Each pair covers two more texels on each side, so two, four and six pairs match CPU
        // radii of 4, 8 and 12.
        const int radius = 2 * pairs;
        SxImageRgbaBytes cpu (64, 48);
        boxBlurRgba (image, cpu, (float) radius);
        auto filter = make();
        // The radius is passed as the margin, so pixels whose box reaches over the edge are left
        // out of the comparison.
        EXPECT_LE (maxInnerByteDifference (renderFilter (image, *filter), bytesOf (cpu), 64, 48, radius), 2) << radius;
        filter->releaseGlResources();
    }
}

TEST_F (GpuBlurs, GaussianGroupsRunTiledAsOneTile)
{
    const auto image = makeRandomImage (128, 96, 15);

    // One sigma for each kind of chain: r is 1.5, 7 and 20.
    for (float sigma : { 3.0f, 14.0f, 40.0f })
    {
        SCOPED_TRACE (sigma);
        auto whole = image.clone(), tiled = image.clone();

        GPUImageGaussianBlur group;
        group.setBlur (sigma, 1, false);
        // The limit of 2000 is larger than the image, so this run is one tile. The next one lowers
        // the limit to 48 and needs the overlap, because a blurred pixel near a tile's border
        // reads its neighbours across it.
        EXPECT_TRUE (runGpuFilterChainTiled (*whole, &group, &group, 0.0f, 2000));
        EXPECT_TRUE (runGpuFilterChainTiled (*tiled, &group, &group, 40.0f, 48));
        // The same group draws both times, so the bytes must be identical, not merely close; a
        // seam between tiles would show here.
        EXPECT_EQ (bytesOf (*whole), bytesOf (*tiled));

        // The chain is the model's: fractional, generated or sparse-then-dense boxes.
        const auto r = sigma * 0.5;
        ReferenceImage expected (image);

        // Sigma 14 gives r = 7: ceil (3.5) = 4 pairs with the last at 1 - (4 - 3.5) = 0.5. Sigma
        // 40 gives r = 20: a box of four pairs at spread 20 / 10 = 2, then the same box at spread
        // 1.
        if (r <= 1.5)
            expected = referenceTwoPass (expected, { { 0.0, 0.2 }, { r, 0.4 }, { -r, 0.4 } }, false);
        else if (r <= 12)
            expected = referenceTwoPass (expected, boxTaps ((int) std::ceil (r * 0.5), 1.0, 1.0 - (std::ceil (r * 0.5) - r * 0.5)), false);
        else
            expected = referenceTwoPass (referenceTwoPass (expected, boxTaps (4, r / 10.0), false), boxTaps (4), false);

        // The largest sigma runs two filters that each round to bytes, so its tolerance is
        // doubled.
        EXPECT_LE (maxInnerByteDifference (bytesOf (*whole), expected.bytes(), 128, 96), r > 12 ? 4 : 2);
        group.releaseGlResources();
    }
}

//==============================================================================
TEST_F (GpuBlurs, MotionTextsCarryTheLengthAndTypesChooseTheirWalk)
{
    // The length is written into the text with two decimals and limited to 1000, which bounds the
    // walk of the shader.
    EXPECT_TRUE (GPUImageMotionBlur::makeFragmentShader (12.0f, 0).contains ("motionLength = 12.00;"));
    EXPECT_TRUE (GPUImageMotionBlur::makeFragmentShader (7.5f, 1).contains ("motionLength = 7.50;"));
    EXPECT_TRUE (GPUImageMotionBlur::makeFragmentShader (5000.0f, 1).contains ("motionLength = 1000.00;"));
    // Type 7 falls back to type 0. Types 2 and 3 must differ from 0 and 1, whose walks they repeat
    // with falling weights.
    EXPECT_EQ (GPUImageMotionBlur::makeFragmentShader (4.0f, 7), GPUImageMotionBlur::makeFragmentShader (4.0f, 0));
    EXPECT_NE (GPUImageMotionBlur::makeFragmentShader (4.0f, 2), GPUImageMotionBlur::makeFragmentShader (4.0f, 0));
    EXPECT_NE (GPUImageMotionBlur::makeFragmentShader (4.0f, 3), GPUImageMotionBlur::makeFragmentShader (4.0f, 1));

    GPUImageMotionBlur blur;
    ASSERT_TRUE (blur.initWithLength (6.0f, 0));

    // Each of the two passes has its own queue and both need the same direction. The entries are
    // compared by position, so their order counts too. At angle 0 the cosine is 1; -0.0f and 0.0f
    // compare as equal.
    for (const auto* queue : { &blur.getUniformQueue(), &blur.getSecondUniformQueue() })
    {
        ASSERT_EQ (queue->floats.size(), 3u);
        EXPECT_EQ (queue->floats[0], std::make_pair (juce::String ("cosa"), 1.0f));
        EXPECT_EQ (queue->floats[1], std::make_pair (juce::String ("sina"), 0.0f));
        EXPECT_EQ (queue->floats[2], std::make_pair (juce::String ("angle"), -0.0f));
    }

    blur.releaseGlResources();
}

// Both passes of the motion filter walk along the same angle, instead of across and down, so one
// render equals the CPU blur applied to its own result.
TEST_F (GpuBlurs, MotionTypesZeroAndOneEqualTheCpuMotionBlurAppliedTwice)
{
    const auto image = makeSmoothImage (64, 64, false);
    const float pi = juce::MathConstants<float>::pi;

    for (int type : { 0, 1 })
        for (float angle : { 0.0f, pi * 0.5f })
        {
            SCOPED_TRACE (std::to_string (type) + " at " + std::to_string (angle));
            GLFailureScope failures;
            GPUImageMotionBlur blur;
            ASSERT_TRUE (blur.initWithLength (7.0f, type));
            blur.setAngle (angle);

            SxImageRgbaBytes once (64, 64), twice (64, 64);
            // The last argument asks for a walk in both directions, which is what type 0 does;
            // type 1 walks one way.
            motionBlurRgba (image, once, 7.0f, angle, type == 0);
            motionBlurRgba (once, twice, 7.0f, angle, type == 0);

            // The margin of 14 is two walks of length 7, the farthest that the treatment of the
            // edge can reach into the image.
            EXPECT_LE (maxInnerByteDifference (renderFilter (image, blur), bytesOf (twice), 64, 64, 14), 2);
            EXPECT_FALSE (failures.hasFailed()) << failures.getFailureText();
            blur.releaseGlResources();
        }
}

namespace
{
/** One pass of the motion walk: n = max (1, floor (length)) samples one texel apart along
    (cos t, sin t) from the pixel (both ways for types 0 and 2), each walk ending where it
    leaves the image; types 2 and 3 weigh sample i by (n - i) / n. Colours are averaged
    with alpha weights (straight alpha), alpha plainly; nothing visible gives 0. */
ReferenceImage referenceMotionPass (const ReferenceImage& in, float length, float angle, int type)
{
    ReferenceImage out (in.width, in.height);
    // At least one sample is taken, so a length below 1 leaves the pixel itself. A length of 5.5
    // gives five samples.
    const int n = std::max (1, (int) std::floor (length));
    const bool bothWays = type != 1 && type != 3, tent = type == 2 || type == 3;
    const double dx = std::cos ((double) angle), dy = std::sin ((double) angle);

    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
        {
            double sum[4] {}, count = 0.0;

            // Both directions start at i = 0, so a walk both ways counts the pixel itself twice.
            for (int direction : { 1, -1 })
            {
                if (direction < 0 && ! bothWays)
                    break;

                for (int i = 0; i < n; ++i)
                {
                    const double px = x + 0.5 + direction * i * dx, py = y + 0.5 + direction * i * dy;

                    // Ends this direction only. The skipped samples are not added to count either,
                    // so a pixel near the border is the mean of fewer samples and does not darken.
                    if (px < 0 || py < 0 || px > in.width || py > in.height)
                        break;

                    double s[4];
                    in.sample (px, py, s);
                    // For n = 5 the falling weights are 1, 0.8, 0.6, 0.4 and 0.2; none of them
                    // reaches 0.
                    const double w = tent ? (double) (n - i) / n : 1.0;

                    // Colours are summed times their alpha and later divided by the alpha sum. An
                    // opaque and a transparent sample thus give alpha 0.5 with the full colour of
                    // the opaque one.
                    for (int c = 1; c < 4; ++c)
                        sum[c] += s[c] * s[0] * w;

                    sum[0] += s[0] * w;
                    count += w;
                }
            }

            double* o = &out.values[((size_t) y * (size_t) in.width + (size_t) x) * 4];
            // The alpha sum is also the divisor of the colours, so the test for more than 0 keeps
            // 0 / 0 out of the result.
            o[0] = sum[0] > 0 ? sum[0] / count : 0.0;

            for (int c = 1; c < 4; ++c)
                o[c] = sum[0] > 0 ? sum[c] / sum[0] : 0.0;
        }

    // Rounds to bytes as a render target would, so that repeated passes lose precision like the
    // GPU does.
    out.quantise();
    return out;
}
} // namespace

TEST_F (GpuBlurs, MotionVariantsAndRepeatsMatchTheirWalk)
{
    const auto image = makeSmoothImage (40, 30, false);

    // Covers the tent types, a repeated type 0 and angles below 0 and above pi, all slanted, so
    // the samples fall between texels and need the linear filter.
    for (const auto& [type, angle, passes] : { std::tuple { 2, 0.3f, 1 }, std::tuple { 3, -2.0f, 1 }, std::tuple { 0, 0.7f, 2 }, std::tuple { 1, 4.0f, 1 } })
    {
        SCOPED_TRACE ("type " + std::to_string (type) + " at " + std::to_string (angle));
        GPUImageMotionBlur blur;
        ASSERT_TRUE (blur.initWithLength (5.5f, type));
        blur.setAngle (angle);
        blur.setPasses (passes);

        ReferenceImage expected (image);

        // Every repeat draws both passes, so two repeats mean four walks of the model.
        for (int pass = 0; pass < 2 * passes; ++pass)
            expected = referenceMotionPass (expected, 5.5f, angle, type);

        EXPECT_LE (maxInnerByteDifference (renderFilter (image, blur), expected.bytes(), 40, 30), 2 * passes);
        blur.releaseGlResources();
    }
}

TEST_F (GpuBlurs, AngledBoxFollowsItsAngle)
{
    const auto image = makeSmoothImage (48, 48, true);
    const std::vector<ReferenceTap> taps = boxTaps (4);
    // Both model passes go in the same direction, because the angled box blurs twice along its
    // angle. A usual box would go once across and once down.
    const auto horizontal = referencePass (referencePass (ReferenceImage (image), 1.0, 0.0, taps, false), 1.0, 0.0, taps, false).bytes();
    const auto vertical = referencePass (referencePass (ReferenceImage (image), 0.0, 1.0, taps, false), 0.0, 1.0, taps, false).bytes();

    // Only the two axis angles are compared, where the rotated taps fall on the same positions as
    // in the unrotated model.
    for (const auto& [angle, expected] : { std::pair { 0.0f, &horizontal }, std::pair { juce::MathConstants<float>::halfPi, &vertical } })
    {
        GPUImageAngledBoxBlurFilter blur;
        blur.init();
        blur.setAngle (angle);
        EXPECT_LE (maxInnerByteDifference (renderFilter (image, blur), *expected, 48, 48, 8), 2) << angle;
        blur.releaseGlResources();
    }
}

//==============================================================================
namespace
{
/** Resizes src to width x height through the filter (its input is a blank of the size). */
Bytes resizeThrough (GPUImageResize& resize, const SxImageRgbaBytes& src, int width, int height, int type)
{
    // The pixels come from setSource; the blank drawn through the filter only fixes the output
    // size, and none of its content may show in the result.
    resize.setSource (src.pixels, src.width, src.height, type);
    SxImageRgbaBytes blank (width, height);
    blank.fill (0);
    return renderThrough (blank, resize, resize);
}
} // namespace

TEST_F (GpuBlurs, ResizeEnlargesInBlocksForTypeTwoAndBilinearlyOtherwise)
{
    const auto src = makeRandomImage (16, 12, 16);
    const ReferenceImage model (src);

    GPUImageResize resize;
    resize.init();

    // Enlarging 16 x 12 to 32 x 24 with type 2 repeats each source pixel as a 2 x 2 block. Output
    // pixel (5, 3) is thus an exact copy of source pixel (2, 1), and the bytes are compared
    // without tolerance.
    const auto blocks = resizeThrough (resize, src, 32, 24, 2);
    EXPECT_FLOAT_EQ (resize.getScale(), 2.0f);
    const auto* source = reinterpret_cast<const uint8_t*> (src.pixels);

    // The size is asserted first, because the loop below indexes the result directly.
    ASSERT_EQ (blocks.size(), (size_t) 32 * 24 * 4);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ (std::memcmp (&blocks[((size_t) y * 32 + (size_t) x) * 4], source + ((size_t) (y / 2) * 16 + (size_t) (x / 2)) * 4, 4), 0) << x << "," << y;

    // Type 2 appears again, now shrinking, where it has to filter bilinearly like the others. 23 x
    // 17 adds a scale that is not a whole number.
    for (const auto& [width, height, type] : { std::tuple { 32, 24, 0 }, std::tuple { 8, 6, 2 }, std::tuple { 23, 17, 1 } })
    {
        ReferenceImage expected (width, height);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                model.sample ((x + 0.5) * 16.0 / width, (y + 0.5) * 12.0 / height, &expected.values[((size_t) y * (size_t) width + (size_t) x) * 4]);

        EXPECT_LE (maxInnerByteDifference (resizeThrough (resize, src, width, height, type), expected.bytes(), width, height), 1) << width;
    }

    resize.releaseGlResources();
}

/** A resize that shows the GL name of its source texture. */
struct ResizeWithVisibleSource : GPUImageResize
{
    // Returns 0 while there is no source texture, which the test relies on after the deletion.
    GLuint getSourceTexture() const noexcept { return sourceTexture; }
};

TEST_F (GpuBlurs, ResizeReusesOneSourceTextureAcrossRenders)
{
    // The two sources differ in size, so the second render cannot simply overwrite the storage of
    // the first.
    const auto first = makeRandomImage (10, 8, 20), second = makeRandomImage (12, 9, 21);
    ResizeWithVisibleSource resize;
    resize.init();

    resizeThrough (resize, first, 20, 16, 0);
    const GLuint texture = resize.getSourceTexture();
    EXPECT_NE (texture, 0u);

    // Another size of source gets new storage in the same texture.
    const auto blocks = resizeThrough (resize, second, 24, 18, 2);
    EXPECT_EQ (resize.getSourceTexture(), texture);
    ASSERT_EQ (blocks.size(), (size_t) 24 * 18 * 4);
    // With type 2 the first output pixel is a copy of the first source pixel, so this shows that
    // the kept texture holds the new image.
    EXPECT_EQ (std::memcmp (blocks.data(), second.pixels, 4), 0);

    // Deleting the output also has to drop the source texture and reset its name to 0, so that no
    // deleted name is used again.
    resize.deleteOutputTexture();
    EXPECT_EQ (resize.getSourceTexture(), 0u);
    resize.releaseGlResources();
}

TEST_F (GpuBlurs, ResizeWithoutASourceIsNotReadyAndDrawsNothing)
{
    GPUImageResize resize;
    resize.init();
    EXPECT_FALSE (resize.isReady());

    auto image = makeRandomImage (8, 8, 17);
    const auto before = bytesOf (image);
    GLFailureScope failures;
    // The run must report failure, say why, and leave the caller's pixels as they were.
    EXPECT_FALSE (runGpuFilterChainTiled (image, &resize, &resize, 0.0f, 2000));
    EXPECT_TRUE (failures.getFailureText().contains ("resize without a source image"));
    EXPECT_EQ (bytesOf (image), before);

    // A source with a width of 0 counts as none, even with a valid pixel pointer.
    resize.setSource (image.pixels, 0, 8, 0);
    EXPECT_FALSE (resize.isReady());
    resize.releaseGlResources();
}

//==============================================================================
TEST_F (GpuBlurs, UnsharpMasksPassThroughAtZeroAndSharpenPerChannel)
{
    const auto image = makeSmoothImage (40, 32, true);
    // Sigma 8 gives r = 4, so two full pairs, applied twice.
    const auto blurred = referenceTwoPass (referenceTwoPass (ReferenceImage (image), boxTaps (2, 1.0, 1.0), false), boxTaps (2, 1.0, 1.0), false);

    GPUImageUnsharpMaskFilter off;
    // An amount of 0 adds nothing of the difference between image and blur, so only rounding may
    // remain.
    off.setUp (8.0f, 0.0f);
    EXPECT_LE (maxInnerByteDifference (renderFilter (image, off), bytesOf (image), 40, 32), 1);
    off.releaseGlResources();

    // sigma 8: one generated box of size 4 (n 2, w 1), two renders.
    GPUImageUnsharpMaskFilter sharpen;
    sharpen.setUp (8.0f, 1.5f);
    ReferenceImage expected (image);
    const ReferenceImage sharp (image);

    // Every fourth value is alpha and stays as it is. A colour moves away from its blur by 1.5
    // times their difference: 0.5 over a blur of 0.4 becomes 0.5 + 0.15 = 0.65.
    for (size_t i = 0; i < expected.values.size(); ++i)
        expected.values[i] = i % 4 == 0 ? sharp.values[i] : sharp.values[i] + (sharp.values[i] - blurred.values[i]) * 1.5;

    // The blurred copy may be 2 off after its four rounded passes, amplified by 1.5.
    EXPECT_LE (maxInnerByteDifference (renderFilter (image, sharpen), expected.bytes(), 40, 32), 4);
    sharpen.releaseGlResources();

    GPUImageUnsharpMaskChannelFilter redOnly;
    // The three amounts belong to red, green and blue in this order. With only red set, the other
    // two must stay within rounding.
    redOnly.setUp (8.0f, 2.0f, 0.0f, 0.0f);
    const auto out = renderFilter (image, redOnly);
    const auto in = bytesOf (image);
    ASSERT_EQ (out.size(), in.size());
    bool redChanged = false;

    for (size_t i = 0; i < in.size(); i += 4)
    {
        EXPECT_EQ (out[i], in[i]);
        EXPECT_LE (std::abs (out[i + 2] - in[i + 2]), 1);
        EXPECT_LE (std::abs (out[i + 3] - in[i + 3]), 1);
        // At least one red byte has to move by more than 2; otherwise a filter that does nothing
        // would pass this test.
        redChanged = redChanged || std::abs (out[i + 1] - in[i + 1]) > 2;
    }

    EXPECT_TRUE (redChanged);
    redOnly.releaseGlResources();
}

//==============================================================================
TEST_F (GpuBlurs, HostileNumbersAndTinyImagesStayBoundedAndCompile)
{
    // Gives the same value to every numeric setting of each filter, then draws each one. The
    // results are not looked at: the setters and draws must return, with loops and tap counts
    // bounded.
    forEachHostileCase (120, [&] (const SxImageRgbaBytes& image, float value)
    {

        std::vector<std::unique_ptr<GPUImageOutput>> stages;
        auto group = std::make_unique<GPUImageGaussianBlur>();
        // Converting NaN, infinity or a number outside the int range to int is undefined in C++.
        // Values that are not finite therefore become 3, and the rest is clamped first.
        group->setBlur (value, std::isfinite (value) ? (int) std::clamp (value, -1.0e6f, 1.0e6f) : 3, value > 0);
        auto box8 = boxFilter<GPUImageBox8BlurFilter> (false, value, 2);
        auto fractional = fractionalFilter (true, value, 1);
        auto generated = std::make_unique<GPUImageBoxBlur>();
        generated->initWithSize (value, value, 1, false);
        auto motion = std::make_unique<GPUImageMotionBlur>();
        motion->initWithLength (value, 0);
        motion->setAngle (value);
        auto angled = std::make_unique<GPUImageAngledBoxBlurFilter>();
        angled->init();
        angled->setAngle (value);
        angled->setBlurSpread (value);
        auto unsharp = std::make_unique<GPUImageUnsharpMaskFilter>();
        unsharp->setUp (value, 1.0f);

        // The generated box and the motion blur have their numbers written into shader text, so
        // they must refuse NaN and infinity instead of building a program from them.
        if (! std::isfinite (value))
        {
            EXPECT_FALSE (generated->isReady());
            EXPECT_FALSE (motion->isReady());
        }

        // The casts give the list one element type; the unique_ptrs above keep owning the filters.
        for (GPUImageOutput* stage : { (GPUImageOutput*) group.get(), (GPUImageOutput*) box8.get(), (GPUImageOutput*) fractional.get(),
                                       (GPUImageOutput*) generated.get(), (GPUImageOutput*) motion.get(), (GPUImageOutput*) angled.get(),
                                       (GPUImageOutput*) unsharp.get() })
        {
            // Each stage gets a fresh copy, so the output of one hostile filter never becomes the
            // input of the next.
            auto copy = image.clone();
            runGpuFilterChainTiled (*copy, stage, stage, 0.0f, 2000);
            stage->releaseGlResources();
        }
    });
}
