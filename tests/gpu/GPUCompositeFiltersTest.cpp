// The composite blends: each program against a reference written from its blend rule,
// straight and tile by tile, the strength ends, the division guards, and filters that
// lack an image drawing nothing.

#include "artistic/SxBlendModes.h"
#include "core/image/SxImageAlphaByte.h"
#include "gpu/filters/GPUImageComposite.h"
#include "gpu/graph/ProgramCache.h"
#include "tests/gpu/GPUCompositeReference.h"
#include "tests/gpu/GPUPointFilterSupport.h"

#include <memory>

namespace
{
// One blend under test: how to build its filter and the rule its output is checked against. The
// name is more than a label, since the strength-zero test picks its expectation by comparing it
// with "mask blend", "hand tint" and "lighten"; renaming a case changes what is checked.
struct Case
{
    const char* name;
    // Returns a fresh, initialised filter with no images set. The caller supplies the second
    // image, and the mask where there is one, before rendering, and calls releaseGlResources when
    // done.
    std::function<std::unique_ptr<GPUImageComposite>()> make;
    Blend rule;
};

// Hand tint is set up through initWithMode (0) instead of init, because its set-up takes a mode
// and can refuse one.
const Case cases[] = {
    { "overlay", [] { auto f = std::make_unique<GPUImageOverlay>(); f->init(); return f; }, overlayRule },
    { "overlay multiply", [] { auto f = std::make_unique<GPUImageOverlayMultiply>(); f->init(); return f; }, overlayMultiplyRule },
    { "lighten", [] { auto f = std::make_unique<GPUImageLightenMode>(); f->init(); return f; }, lightenRule },
    { "vivid light", [] { auto f = std::make_unique<GPUImageVividLightColorBurn>(); f->init(); return f; }, vividRule },
    { "hand tint", [] { auto f = std::make_unique<GPUImageHandTintComposite>(); f->initWithMode (0); return f; }, handTintRule },
    { "mask blend", [] { auto f = std::make_unique<GPUImageMaskBlend>(); f->init(); return f; }, maskBlendRule },
};

/** Runs the tile pass with each tile's own crop of the second image and of the mask. */
struct CroppingChain : GPUTileChain
{
    // Keeps references, not copies, so the filter and both images must outlive the chain. Both
    // images must also cover the whole picture being tiled, as the crop loop does no bounds check.
    CroppingChain (GPUImageComposite& f, const SxImageRgbaBytes& o, const SxImageAlphaByte& m) : filter (f), over (o), mask (m) {}

    // Cuts the part of both images that lies under this tile, points the filter at the crops, and
    // wires the tile's input into it. The filter is the whole chain, so it is also returned as the
    // output.
    GPUImageOutput* prepareTile (const GPUTile& tile, GPUImageRawDataInput& input) override
    {
        // The crops follow the tile's outer rectangle, so they match the tile's input pixel for
        // pixel: with left 16, crop column 3 comes from column 19 of the second image.
        const int left = (int) tile.outer.left, top = (int) tile.outer.top;
        // The crops are members, not locals, so the images handed to the filter still exist after
        // this call returns. The next tile replaces them.
        overCrop = std::make_unique<SxImageRgbaBytes> (tile.getWidth(), tile.getHeight());
        maskCrop = std::make_unique<SxImageAlphaByte> (tile.getWidth(), tile.getHeight());

        for (int y = 0; y < tile.getHeight(); ++y)
            for (int x = 0; x < tile.getWidth(); ++x)
            {
                overCrop->setPixel (over.getPixel (x + left, y + top), x, y);
                maskCrop->getLinePointer (y)[x] = mask.getLinePointer (y + top)[x + left];
            }

        filter.setSourceImage (overCrop.get());
        // The cast gives null for the blends without a mask, which then skip this step.
        if (auto* maskBlend = dynamic_cast<GPUImageMaskBlend*> (&filter))
            maskBlend->setMaskImage (maskCrop.get());

        input.addTarget (&filter);
        return &filter;
    }

    GPUImageComposite& filter;
    const SxImageRgbaBytes& over;
    const SxImageAlphaByte& mask;
    std::unique_ptr<SxImageRgbaBytes> overCrop;
    std::unique_ptr<SxImageAlphaByte> maskCrop;
};

// Lets the loops treat all the cases alike: filters other than the mask blend are left untouched.
void setMaskIfAny (GPUImageComposite& filter, const SxImageAlphaByte* mask)
{
    if (auto* maskBlend = dynamic_cast<GPUImageMaskBlend*> (&filter))
        maskBlend->setMaskImage (mask);
}
} // namespace

using CompositeFilters = GpuTest;

//==============================================================================
TEST_F (CompositeFilters, EveryBlendMatchesItsRuleAtEachStrength)
{
    const auto base = makeRandomImage (37, 23, 1);
    const auto over = makeMidRangeImage (37, 23, 2);
    const auto mask = makeMask (37, 23, 3);

    for (const auto& c : cases)
    {
        for (const double strength : { 1.0, 0.6, 0.0 })
        {
            // The scope is opened anew for each filter and strength, so a GL failure is reported
            // under the case that caused it.
            const GLFailureScope failures;
            auto filter = c.make();
            filter->setSourceImage (&over);
            setMaskIfAny (*filter, &mask);
            filter->setStrength ((float) strength);
            EXPECT_TRUE (filter->isReady()) << c.name;

            // The two filter arguments are the first and the last of the chain; a single filter is
            // both.
            const auto result = renderThrough (base, *filter, *filter);
            // One byte level of difference is allowed for rounding between the program's
            // arithmetic and the reference's doubles.
            EXPECT_LE (largestDifference (result, blendReference (base, over, mask, c.rule, strength)), 1) << c.name << " at " << strength;
            EXPECT_FALSE (failures.hasFailed()) << c.name << failures.getFailureText();
            filter->releaseGlResources();
        }
    }
}

// The reference is computed from the uncropped images, so a crop taken at the wrong offset shows
// up as a difference. 41 is 2 x 16 + 9 and 29 is 16 + 13, so the picture does not divide into full
// tiles.
TEST_F (CompositeFilters, TilesWithTheirOwnCropsMatchTheWholeImage)
{
    auto image = makeRandomImage (41, 29, 4);
    const auto original = bytesOf (image);
    const auto over = makeMidRangeImage (41, 29, 5);
    const auto mask = makeMask (41, 29, 6);

    for (const auto& c : cases)
    {
        // The tile pass writes its result back into the image it is given, so each case gets a
        // copy and the untouched image stays the reference's base.
        auto copy = image;
        auto filter = c.make();
        // No second image is set here, because the chain sets a crop of it for each tile.
        filter->setStrength (0.7f);
        CroppingChain chain (*filter, over, mask);
        GPUTilePassOptions options;
        options.tileSize = 16;
        ASSERT_TRUE (runGpuTilePass (copy, options, chain)) << c.name;
        EXPECT_LE (largestDifference (bytesOf (copy), blendReference (image, over, mask, c.rule, 0.7)), 1) << c.name;
        filter->releaseGlResources();
    }

    // Guards the copies above: if a copy shared its pixels with the image, the blends would have
    // landed in the original and later references would start from a changed base.
    EXPECT_EQ (bytesOf (image), original);
}

TEST_F (CompositeFilters, StrengthZeroGivesTheNamedEnds)
{
    const auto base = makeRandomImage (16, 8, 7);
    const auto over = makeRandomImage (16, 8, 8);
    const auto mask = makeMask (16, 8, 9);

    for (const auto& c : cases)
    {
        auto filter = c.make();
        filter->setSourceImage (&over);
        setMaskIfAny (*filter, &mask);
        filter->setStrength (0.0f);
        const auto result = renderThrough (base, *filter, *filter);
        // A std::string, so that the comparisons below look at the text and not at pointer
        // addresses.
        const std::string name = c.name;

        // Overlay family: the base; mask blend: the second image; hand tint: the base's
        // colour with alpha base + 1 - second alpha.
        const auto expected = mapPixels (base, [&] (int x, int y, uint32_t b)
                                         {
            const uint32_t s = over.getPixel (x, y);
            if (name == "mask blend")
                return s;
            // Alpha is the lowest byte of a pixel, so the mask keeps the three colours. Base alpha
            // 100 with second alpha 200 gives 100 + 255 - 200 = 155; 200 with 50 gives 405, which
            // is cut to 255.
            if (name == "hand tint")
                return (b & ~0xffu) | (uint32_t) std::min (255, (int) (b & 255u) + 255 - (int) (s & 255u));
            return b; });

        // Lighten is left out because at strength 0 it still mixes towards the second image by
        // that image's alpha, so it has no such simple end. Its strength 0 is checked against the
        // rule in the first test.
        if (name != "lighten")
        {
            EXPECT_LE (largestDifference (result, expected), 1) << c.name;
        }

        filter->releaseGlResources();
    }
}

// Ties the GPU overlay to overlayChannel, the integer function from the blend modes, at the
// filter's initial strength of 1.0.
TEST_F (CompositeFilters, OpaqueOverlayEqualsTheLayerOverlay)
{
    auto base = makeRandomImage (32, 16, 10);
    auto over = makeRandomImage (32, 16, 11);

    // Sets the alpha byte of both images to 255. overlayChannel takes two channel values and no
    // alpha, so the two results are comparable for opaque pixels.
    for (auto* image : { &base, &over })
        for (size_t i = 0; i < 32 * 16; ++i)
            image->pixels[i] |= 0xffu;

    GPUImageOverlay filter;
    filter.init();
    filter.setSourceImage (&over);
    const auto result = renderThrough (base, filter, filter);

    const auto expected = mapPixels (base, [&] (int x, int y, uint32_t b)
                                     {
        const uint32_t s = over.getPixel (x, y);
        // Red, green and blue sit at shifts 8, 16 and 24, which is the order argbBytes takes them
        // in after alpha.
        const auto channel = [&] (int shift) { return (uint32_t) overlayChannel ((int) ((b >> shift) & 255u), (int) ((s >> shift) & 255u)); };
        return argbBytes (255, channel (8), channel (16), channel (24)); });

    EXPECT_LE (largestDifference (result, expected), 1);
    filter.releaseGlResources();
}

TEST_F (CompositeFilters, VividLightStaysFiniteAtTheChannelEnds)
{
    // Every pairing of base and second-image channels 0, 128 and 255: the divisions by 0
    // (2 x 0, 1 - 2 x 0.5 and the burn's 0) come out finite and clamped.
    const uint32_t levels[] = { 0, 128, 255 };
    SxImageRgbaBytes base (9, 1), over (9, 1);

    for (int i = 0; i < 9; ++i)
    {
        // The remainder picks the base and the quotient the second image, so nine pixels cover the
        // 3 x 3 pairings: i = 5 gives base 255 and second 128. Alpha takes the same level as the
        // colour, so fully transparent pixels are covered too.
        const uint32_t b = levels[i % 3], s = levels[i / 3];
        base.setPixel (argbBytes (b, b, b, b), i, 0);
        over.setPixel (argbBytes (s, s, s, s), i, 0);
    }

    GPUImageVividLightColorBurn filter;
    filter.init();
    filter.setSourceImage (&over);

    for (const double strength : { 1.0, 0.5 })
    {
        filter.setStrength ((float) strength);
        const auto result = renderThrough (base, filter, filter);
        // The reference takes a mask for whichever rule it runs; this filter has none, so a blank
        // one fills the argument.
        const SxImageAlphaByte noMask (9, 1);
        EXPECT_LE (largestDifference (result, blendReference (base, over, noMask, vividRule, strength)), 1) << strength;
    }

    filter.releaseGlResources();
}

TEST_F (CompositeFilters, BasePlaceholderAndInitialStrength)
{
    const auto base = makeRandomImage (4, 4, 12);
    const auto over = makeRandomImage (4, 4, 13);

    // The placeholder writes (1, 0, 0, 1) as stored: alpha 255, red 0, green 0, blue 255.
    GPUImageComposite placeholder;
    placeholder.init();
    placeholder.setSourceImage (&over);
    const auto result = renderThrough (base, placeholder, placeholder);
    ASSERT_EQ (result.size(), 64u);
    for (size_t i = 0; i < 64; i += 4)
        EXPECT_EQ (std::vector<uint8_t> (result.begin() + (long) i, result.begin() + (long) i + 4), (std::vector<uint8_t> { 255, 0, 0, 255 }));

    // Strength 1.0 reaches the program without a setStrength; NaN and infinity are refused.
    GPUImageOverlay overlay;
    overlay.init();
    overlay.setSourceImage (&over);
    // Both refused values must leave the initial 1.0 in place, so the render below also shows that
    // the program was sent it.
    overlay.setStrength (std::nanf (""));
    overlay.setStrength (INFINITY);
    EXPECT_EQ (overlay.getStrength(), 1.0f);
    const SxImageAlphaByte noMask (4, 4);
    EXPECT_LE (largestDifference (renderThrough (base, overlay, overlay), blendReference (base, over, noMask, overlayRule, 1.0)), 1);
    // The texel width is 1 / the second image's width, here 1 / 4.
    EXPECT_FLOAT_EQ (overlay.getTexelWidth(), 0.25f);

    placeholder.releaseGlResources();
    overlay.releaseGlResources();
}

TEST_F (CompositeFilters, ASecondImageOfAnotherSizeIsStretched)
{
    // A 2 x 1 second image over an 8 x 2 input: the left half reads its left texel.
    SxImageRgbaBytes base (8, 2), over (2, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            base.setPixel (argbBytes (255, 0, 0, 0), x, y);
    over.setPixel (argbBytes (255, 200, 200, 200), 0, 0);
    over.setPixel (argbBytes (255, 40, 40, 40), 1, 0);

    GPUImageLightenMode filter;
    filter.init();
    filter.setSourceImage (&over);
    const auto result = renderThrough (base, filter, filter);
    ASSERT_EQ (result.size(), 64u);
    EXPECT_EQ (result[1], 200);   // x 0: the left texel alone
    // Red of the last pixel in row 0. Its centre falls at 7.5 / 8 x 2 = 1.875 texels, past the
    // right texel's centre at 1.5, so no part of the left texel is mixed in. The pixels between
    // the ends are not checked.
    EXPECT_EQ (result[7 * 4 + 1], 40);
    // 1 / 2 from the second image, not 1 / 8 from the input.
    EXPECT_FLOAT_EQ (filter.getTexelWidth(), 0.5f);
    filter.releaseGlResources();
}

TEST_F (CompositeFilters, MissingImagesOrAnUnknownModeDrawNothingAndKeepThePicture)
{
    const auto over = makeRandomImage (8, 8, 14);
    const SxImageRgbaBytes empty;

    GPUImageOverlay noSource;
    noSource.init();
    expectRefusedKeepingThePicture (noSource, "no second image");

    GPUImageOverlay emptySource;
    emptySource.init();
    emptySource.setSourceImage (&empty);
    // An empty image gives a width of 0 instead of a division by zero.
    EXPECT_EQ (emptySource.getTexelWidth(), 0.0f);
    expectRefusedKeepingThePicture (emptySource, "an empty second image");

    GPUImageMaskBlend noMask;
    noMask.init();
    // The second image is present, so the lacking mask is the one reason left for the refusal.
    noMask.setSourceImage (&over);
    expectRefusedKeepingThePicture (noMask, "no mask");

    GPUImageHandTintComposite unknownMode;
    {
        const GLFailureScope failures;
        // An unknown mode is reported twice, by the return value and as a recorded failure, and
        // the filter must still refuse to draw afterwards.
        EXPECT_FALSE (unknownMode.initWithMode (1));
        EXPECT_TRUE (failures.hasFailed());
    }
    unknownMode.setSourceImage (&over);
    expectRefusedKeepingThePicture (unknownMode, "mode 1");

    // The same filter with mode 0 is ready.
    GPUImageHandTintComposite known;
    EXPECT_TRUE (known.initWithMode (0));
    known.setSourceImage (&over);
    EXPECT_TRUE (known.isReady());
    known.releaseGlResources();
}

TEST_F (CompositeFilters, RepeatedRendersReuseTheirTextures)
{
    const auto base = makeRandomImage (8, 8, 17);
    const auto over = makeRandomImage (8, 8, 18);
    const auto mask = makeMask (8, 8, 19);
    GPUImageMaskBlend filter;
    filter.init();
    filter.setSourceImage (&over);
    filter.setMaskImage (&mask);
    // Rendered before the first count, so textures created on first use are already included and
    // do not look like growth.
    const auto first = renderThrough (base, filter, filter);

    // The live textures before and after ten more renders are as many.
    const auto liveTextures = []
    {
        // glIsTexture needs a current context. The scan covers names 1 to 19999, so a texture with
        // a higher name would not be counted.
        const GPUContextScope context;
        int live = 0;
        for (GLuint name = 1; name < 20000; ++name)
            live += glIsTexture (name) ? 1 : 0;
        return live;
    };

    const int before = liveTextures();
    // Each repeat must also match the first result byte for byte, so reused textures may not carry
    // anything over from the previous render.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (renderThrough (base, filter, filter), first);
    EXPECT_EQ (liveTextures(), before);
    filter.releaseGlResources();
}

TEST_F (CompositeFilters, SinglePixelImages)
{
    SxImageRgbaBytes base (1, 1), over (1, 1);
    base.setPixel (argbBytes (200, 30, 140, 250), 0, 0);
    over.setPixel (argbBytes (90, 100, 100, 5), 0, 0);
    SxImageAlphaByte mask (1, 1);
    // 64 of 255 is about a quarter, so the mask blend is tested on a partial mix and not at one of
    // its ends.
    mask.getLinePointer (0)[0] = 64;

    for (const auto& c : cases)
    {
        auto filter = c.make();
        filter->setSourceImage (&over);
        setMaskIfAny (*filter, &mask);
        // With a tile size of 1 the single pixel is the whole picture, so the uncropped second
        // image and mask already fit the tile and no CroppingChain is needed.
        EXPECT_LE (largestDifference (runTiled (base, *filter, *filter, 1), blendReference (base, over, mask, c.rule, 1.0)), 1) << c.name;
        filter->releaseGlResources();
    }
}
