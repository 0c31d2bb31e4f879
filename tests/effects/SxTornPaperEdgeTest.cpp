/*
 * Checks renderTornPaperEdge byte for byte against a second, plain implementation of the torn
 * edge, referenceTorn, built on the same bevel, blur and shading services. The reference derives a
 * paper coverage P and a photo coverage Q from the mask, lays paper and then photo over the
 * picture, and for style 0 also builds a relief and lights it. The tests feed both with seeded
 * random pictures and a soft blob mask, then compare image, mask, paper band and height field.
 * Further tests cover seeds, the reach of the lighting, extreme arguments and thread counts. Tests
 * that need the newsprint texture must keep a NewsprintArchive alive, because it sets the archive
 * for the whole process.
 */
#include "CreaseEffectTestSupport.h"
#include "effects/SxTornPaperEdge.h"

#include "artistic/SxBevelProfiles.h"
#include "core/base/SxUtilities.h"
#include "core/image/SxHeightMap.h"
#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceArchiveWriter.h"
#include "core/resources/SxResourceNames.h"
#include "effects/SxMaterial.h"
#include "effects/SxShading.h"
#include "filters/SxBoxBlur.h"
#include "filters/grey/SxBevelMaps.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace
{
//==============================================================================
// The torn edge as stated, over the services it names.

int ch (uint32_t p, int c) { return (int) ((p >> (8 * c)) & 255u); }

// Source-over for pixels with straight (not premultiplied) colour and alpha in the low byte. The
// strength comes from a alone; the alpha byte of colour matters only when a reaches 255 and colour
// is returned whole.
uint32_t overRule (uint32_t pixel, uint32_t colour, int a)
{
    if (a <= 0)
        return pixel;
    if (a >= 255)
        return colour;
    // What is left of the pixel's alpha under the new layer, (255 - a) * alpha / 255 rounded to
    // nearest without a division. With a = 128 over an opaque pixel, u is 127 and the resulting
    // alpha is 255.
    int u = (255 - a) * ch (pixel, 0) + 128;
    u = (u + (u >> 8)) >> 8;
    uint32_t out = (uint32_t) (a + u);
    // Each colour channel is the average of both layers weighted by u and a. With u = 127 and a =
    // 128, 200 under 100 gives 38200 / 255 = 149, truncated. The divisor cannot be 0, since a is
    // at least 1 here.
    for (int c = 1; c < 4; ++c)
        out |= (uint32_t) ((ch (pixel, c) * u + ch (colour, c) * a) / (a + u)) << (8 * c);
    return out;
}

// Owns all four outputs of one reference run, so the caller's inputs stay untouched. The field is
// filled for style 0 only.
struct Result
{
    std::unique_ptr<SxImageRgbaBytes> image;
    std::unique_ptr<SxImageAlphaByte> mask, paper;
    std::unique_ptr<SxHeightMap> field;
};

// Works on clones and returns them. The parameters w and r set the width and roughness of the
// tear, h the relief height, s the resolution scale and t the texture strength. A null shading
// skips the lighting but still builds the height field.
Result referenceTorn (const SxImageRgbaBytes& image0, const SxImageRgbaBytes& photo, const SxImageAlphaByte& mask0, float w, float r,
                      uint32_t colour, int seed, int style, float h, float s, SxShading* shading, float t)
{
    const int W = mask0.width, H = mask0.height;
    Result out { image0.clone(), mask0.clone(), std::make_unique<SxImageAlphaByte> (W, H), SxHeightMap::create (W, H) };
    auto& m = *out.mask;
    for (int i = 0; i < W * H; ++i)
    {
        // The photo's alpha cuts the mask before any edge is made, so the tear also follows
        // transparent parts of the photo. The division by 255 rounds to nearest: 128 * 128 gives
        // 64.
        const int v = ch (photo.pixels[i], 0) * m.pixels[i] + 128;
        m.pixels[i] = (uint8_t) ((v + (v >> 8)) >> 8);
    }

    // P is the coverage of the paper, Q that of the photo on top of it. A style outside 0 to 3
    // writes neither, so both stay as constructed.
    SxImageAlphaByte P (W, H), Q (W, H);
    const SxBevelStraight straight;
    float F = 0.0f;
    if (style == 0)
    {
        // For w from 0 to 1 the width F runs from 3 to 30. With w = 0.3 and s = 0.8 it is 11.1,
        // and the three bevel sizes below truncate to 4 for T, 8 for P and 13 for Q.
        F = (w * 0.9f + 0.1f) * 30.0f;
        const float k = ((r * 3.0f + 1.5f) * s * F / 20.0f) / 20.0f * 25.0f;
        SxImageAlphaByte T (W, H);
        renderBevelHeight (m, T, (int) (s * F / 2.0f), true, &straight);
        // The two rips take different seeds, seed + 2 outside and seed inside. The tested function
        // must use the same offset, or the bytes differ.
        const SxBevelRipOutside outer (k, seed + 2);
        const SxBevelRipInside inner (k, seed);
        renderBevelHeight (T, P, (int) (s * F), false, &outer);
        fractionalBoxBlurAlpha (P, P, 1.25f * s);
        renderBevelHeight (T, Q, (int) (1.5f * F * s), false, &inner);
        fractionalBoxBlurAlpha (Q, Q, s);
    }
    else if (style == 1)
    {
        // F runs from 6 to 14 for w from 0 to 1. The paper keeps the whole mask and only the photo
        // gets a bevel, so there is no random rip and the seed has no effect.
        F = (w * 0.8f + 0.2f) * 10.0f + 4.0f;
        P.copyPixelsFrom (m);
        renderBevelHeight (m, Q, (int) (s * F), false, &straight);
    }
    else if (style == 2)
    {
        F = (w * 0.8f + 0.2f) * 6.0f + 2.0f;
        const SxBevelRipOutside outer (((r * 4.0f + 4.0f) * s * F / 20.0f) / 20.0f * 25.0f, seed + 2);
        const SxBevelRipInside inner (((r * 6.0f + 4.0f) * s * F / 20.0f) / 20.0f * 25.0f, seed);
        renderBevelHeight (m, P, (int) (s * F), false, &outer);
        fractionalBoxBlurAlpha (P, P, 0.75f * s);
        renderBevelHeight (m, Q, (int) (s * F), false, &inner);
        fractionalBoxBlurAlpha (Q, Q, 0.75f * s);
    }
    else if (style == 3)
    {
        // Both coverages are the mask itself, so P - Q is 0 everywhere and no paper shows.
        P.copyPixelsFrom (m);
        Q.copyPixelsFrom (m);
    }

    for (int i = 0; i < W * H; ++i)
    {
        const uint32_t ph = photo.pixels[i];
        // Truncates after the float arithmetic. The order of the operations matters, because the
        // result is compared byte for byte.
        const int a = (int) ((float) Q.pixels[i] / 255.0f * (float) ch (ph, 0));
        // Style 3 replaces the pixel instead of blending over it. The photo's alpha counts twice,
        // once in the mask and once here: a full mask under alpha 128 gives a mask of 128 and then
        // an output alpha of 64.
        if (style == 3)
            out.image->pixels[i] = (ph & 0xffffff00u) | (uint32_t) a;
        else
        {
            uint32_t p = out.image->pixels[i];
            // Paper goes down first and the photo over it. The paper colour is forced opaque
            // because overRule returns it whole at full coverage, and its own alpha byte would
            // otherwise end up in the picture.
            if (P.pixels[i] > 0)
                p = overRule (p, (colour & 0xffffff00u) | 255u, P.pixels[i]);
            if (Q.pixels[i] > 0)
                p = overRule (p, ph, a);
            out.image->pixels[i] = p;
        }
        // The paper band is what P covers beyond Q; it is clamped at 0 because Q can exceed P.
        out.paper->pixels[i] = (uint8_t) std::max (0, P.pixels[i] - Q.pixels[i]);
    }

    if (style == 0)
    {
        SxImageAlphaByte Hm (W, H);
        // The relief is raised from the paper's coverage. Its size uses F without the scale s,
        // while the blur after it does use s.
        renderBevelHeight (P, Hm, (int) F, false, nullptr);
        boxBlurAlpha (Hm, Hm, 3.0f * s);
        for (int i = 0; i < W * H; ++i)
        {
            out.field->data[i] = (float) Hm.pixels[i] / 255.0f;
            // Zero heights skip the product, so a negative or NaN h cannot turn them into -0 or
            // NaN, which the byte comparison would see.
            if (out.field->data[i] > 0.0f)
                out.field->data[i] *= h;
        }

        if (shading != nullptr)
        {
            // The material keeps only a raw pointer to the texture, so this owner has to live
            // until shade has returned.
            std::unique_ptr<SxImageAlphaByte> texture (loadResourceArchiveAlphaImage (resourceFolderSharedContent, resourceNewsprintTexture));
            SxMaterial material;
            material.environmentMix = 0.0f;
            material.textureStrength = t * 0.1f;
            material.textureScale = 0.35f;
            material.tileTexture = true;
            material.texture = texture.get();
            material.setHeightMap (out.field.get(), false);
            material.resolutionScale = s;
            shading->prepareLights (*out.image, &material, true);
            // Set after prepareLights and from the reliefScale that holds at that point. Moving it
            // changes what the division reads.
            shading->normalZ = 0.2f / s / shading->reliefScale;
            // The paper band is the mask of the shading, which keeps the light off the photo and
            // the untouched picture.
            shading->shade (*out.image, *out.image, out.paper.get(), *out.field, material, 1.0f);
        }
    }

    // The union of both coverages replaces the mask, last, because the bevels above read the old
    // one. P = 100 and Q = 200 give 100 + 155 * 200 / 255 = 221; the sum never passes 255.
    for (int i = 0; i < W * H; ++i)
        m.pixels[i] = (uint8_t) (P.pixels[i] + (255 - P.pixels[i]) * Q.pixels[i] / 255);
    return out;
}

std::unique_ptr<SxImageRgbaBytes> randomPicture (int w, int h, uint32_t seed, bool opaque)
{
    // The C++ standard fixes the sequence of mt19937, so a seed gives the same picture on every
    // platform.
    std::mt19937 random (seed);
    auto image = std::make_unique<SxImageRgbaBytes> (w, h);
    for (int i = 0; i < w * h; ++i)
        image->pixels[i] = opaque ? ((uint32_t) random() | 0xffu) : (uint32_t) random();
    return image;
}

/** A soft blob in the middle: 255 inside, a ramp at the edge, 0 outside. */
std::unique_ptr<SxImageAlphaByte> blobMask (int w, int h)
{
    auto mask = std::make_unique<SxImageAlphaByte> (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Distance from the middle in units of 35 % of each side. The mask is 255 up to about
            // d = 0.775 and 0 from about 1.2 on. A 1 x 1 mask has its only pixel at d = 2.02, so
            // it is empty.
            const float d = std::hypot (((float) x - (float) w / 2) / ((float) w * 0.35f), ((float) y - (float) h / 2) / ((float) h * 0.35f));
            mask->setPixel ((uint8_t) std::clamp ((int) ((1.2f - d) * 600.0f), 0, 255), x, y);
        }
    return mask;
}

/** An archive holding the newsprint texture, read while the object lives. */
struct NewsprintArchive
{
    // The file member is built before this body runs, and the archive stays set until the
    // destructor clears it.
    NewsprintArchive()
    {
        SxResourceArchiveWriter writer;
        writer.addEntry (resourceFolderSharedContent, juce::String ("Textures\\") + resourceNewsprintTexture + ".png",
                         greyPng (16, 12, [] (int x, int y) { return (x * 53 + y * 29) % 256; }));
        EXPECT_TRUE (writer.writeToFile (file.getFile()).wasOk());
        setResourceArchiveFile (file.getFile());
    }

    // The body of a destructor runs before the members are destroyed, so the archive is unset
    // before the temporary file goes.
    ~NewsprintArchive() { setResourceArchiveFile ({}); }

    juce::TemporaryFile file { ".bin" };
};

bool same (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    return a.width == b.width && a.height == b.height && std::memcmp (a.pixels, b.pixels, (size_t) (a.width * a.height) * 4) == 0;
}

bool same (const SxImageAlphaByte& a, const SxImageAlphaByte& b)
{
    return a.width == b.width && a.height == b.height && std::memcmp (a.pixels, b.pixels, (size_t) (a.width * a.height)) == 0;
}

bool same (const SxHeightMap& a, const SxHeightMap& b)
{
    // Compares the bits of the floats, so 0 and -0 count as different.
    return a.width == b.width && a.height == b.height && std::memcmp (a.data, b.data, (size_t) (a.width * a.height) * 4) == 0;
}
} // namespace

//==============================================================================
TEST (TornPaperEdge, EveryStyleFollowsTheStatedSteps)
{
    const NewsprintArchive archive;

    // Styles -1 and 4 lie outside the known range and must also match. Lit runs of styles other
    // than 0 must match a reference that ignores the shading.
    for (const auto& [w, h] : std::vector<std::pair<int, int>> { { 1, 1 }, { 9, 4 }, { 40, 30 }, { 64, 48 } })
        for (int style = -1; style <= 4; ++style)
            for (const bool lit : { false, true })
            {
                const auto image = randomPicture (w, h, (uint32_t) (w + style), true);
                // Even styles get an opaque photo; -1, 1 and 3 get one with random alpha.
                const auto photo = randomPicture (w, h, (uint32_t) (h + style), style % 2 == 0);
                const auto mask = blobMask (w, h);
                // One shading per side, because the reference changes the object it is given.
                SxShading shading, referenceShading;
                const float edge = 0.3f + 0.1f * (float) style, rough = 0.6f, s = style == 0 ? 0.8f : 1.3f;

                auto expected = referenceTorn (*image, *photo, *mask, edge, rough, 0xf0e0d0ffu, 7, style, 2.5f, s,
                                               lit ? &referenceShading : nullptr, 0.5f);

                auto got = image->clone();
                auto gotMask = mask->clone();
                SxImageAlphaByte paper (w, h);
                auto field = SxHeightMap::create (w, h);
                renderTornPaperEdge (*got, *photo, *gotMask, field.get(), &paper, edge, rough, 0xf0e0d0ffu, 7, style, 2.5f, s, 0,
                                     lit ? &shading : nullptr, 0.5f);

                ASSERT_TRUE (same (*got, *expected.image)) << w << " x " << h << " style " << style << " lit " << lit;
                ASSERT_TRUE (same (*gotMask, *expected.mask)) << w << " x " << h << " style " << style;
                ASSERT_TRUE (same (paper, *expected.paper)) << w << " x " << h << " style " << style;
                // The reference fills its field for style 0 only, so only then is there something
                // to compare.
                if (style == 0)
                {
                    ASSERT_TRUE (same (*field, *expected.field)) << w << " x " << h;
                }
            }
}

TEST (TornPaperEdge, StyleThreeSeedsAndThePaperBand)
{
    // Style 3 shows the photo inside the mask with alpha mask x photo alpha / 255, and
    // keeps a 0/255 mask unchanged under an opaque photo.
    const auto photo = randomPicture (30, 20, 1, false);
    auto image = randomPicture (30, 20, 2, true);
    SxImageAlphaByte hard (30, 20);
    for (int i = 0; i < 600; ++i)
        hard.pixels[i] = (uint8_t) ((i % 7 < 3) ? 255 : 0);
    auto mask = hard.clone();
    renderTornPaperEdge (*image, *photo, *mask, nullptr, nullptr, 0.5f, 0.5f, 0xffffffffu, 1, 3, 1.0f, 1.0f, 0, nullptr, 0.0f);
    for (int i = 0; i < 600; ++i)
    {
        const int m = hard.pixels[i] == 255 ? ch (photo->pixels[i], 0) : 0;   // the mask times the photo's alpha
        ASSERT_EQ (image->pixels[i], (photo->pixels[i] & 0xffffff00u) | (uint32_t) (int) ((float) m / 255.0f * (float) ch (photo->pixels[i], 0)));
    }

    const auto opaque = randomPicture (30, 20, 3, true);
    // The previous call wrote its result into mask, so it starts again from the hard one. Only 0
    // and 255 survive the union of equal coverages: 128 would become 191.
    mask = hard.clone();
    renderTornPaperEdge (*image, *opaque, *mask, nullptr, nullptr, 0.5f, 0.5f, 0xffffffffu, 1, 3, 1.0f, 1.0f, 0, nullptr, 0.0f);
    EXPECT_TRUE (same (*mask, hard));

    // The same seed gives the same torn edges, another seed other ones.
    const auto blob = blobMask (64, 48);
    const auto base = randomPicture (64, 48, 4, true), opaquePhoto = randomPicture (64, 48, 5, true);
    // Every run clones the blob and the base, so the seed is the only thing that differs between
    // runs.
    auto runStyle2 = [&] (int seed)
    {
        auto m = blob->clone();
        auto img = base->clone();
        SxImageAlphaByte paper (64, 48);
        renderTornPaperEdge (*img, *opaquePhoto, *m, nullptr, &paper, 0.5f, 0.9f, 0xffffffffu, seed, 2, 1.0f, 2.0f, 0, nullptr, 0.0f);
        return std::pair { std::move (m), paper.clone() };
    };
    const auto [mask5, paper5] = runStyle2 (5);
    const auto [mask5again, paper5again] = runStyle2 (5);
    const auto [mask6, paper6] = runStyle2 (6);
    EXPECT_TRUE (same (*mask5, *mask5again));
    EXPECT_TRUE (same (*paper5, *paper5again));
    EXPECT_FALSE (same (*mask5, *mask6));

    // Q (the photo) from SxBevelRipInside (k, seed) and P from SxBevelRipOutside (k', seed + 2).
    const float F = (0.5f * 0.8f + 0.2f) * 6.0f + 2.0f;
    SxImageAlphaByte P (64, 48), Q (64, 48);
    const SxBevelRipOutside outer (((0.9f * 4.0f + 4.0f) * 2.0f * F / 20.0f) / 20.0f * 25.0f, 7);
    const SxBevelRipInside inner (((0.9f * 6.0f + 4.0f) * 2.0f * F / 20.0f) / 20.0f * 25.0f, 5);
    // The blob can stand in for the cut mask because the photo is opaque, and multiplying by 255 /
    // 255 changes nothing. The size is 11, from 2 * 5.6 truncated.
    renderBevelHeight (*blob, P, (int) (2.0f * F), false, &outer);
    fractionalBoxBlurAlpha (P, P, 1.5f);
    renderBevelHeight (*blob, Q, (int) (2.0f * F), false, &inner);
    fractionalBoxBlurAlpha (Q, Q, 1.5f);
    for (int i = 0; i < 64 * 48; ++i)
    {
        ASSERT_EQ (paper5->pixels[i], std::max (0, P.pixels[i] - Q.pixels[i]));
        ASSERT_EQ (mask5->pixels[i], P.pixels[i] + (255 - P.pixels[i]) * Q.pixels[i] / 255);
    }

    // The paper mask is 0 where the photo covers the paper fully (the middle of the blob).
    auto m = blob->clone();
    auto img = base->clone();
    SxImageAlphaByte paper (64, 48);
    renderTornPaperEdge (*img, *opaquePhoto, *m, nullptr, &paper, 0.5f, 0.5f, 0xffffffffu, 1, 1, 1.0f, 1.0f, 0, nullptr, 0.0f);
    // F is about 10 here, while the blob stays at 255 for about 13 pixels above and below its
    // middle, so the photo has reached full coverage there.
    EXPECT_EQ (paper.getPixel (32, 24), 0);
    EXPECT_EQ (img->getPixel (32, 24), opaquePhoto->getPixel (32, 24));
}

TEST (TornPaperEdge, LightingTouchesOnlyThePaperBand)
{
    const NewsprintArchive archive;
    EXPECT_NE (std::unique_ptr<SxImageAlphaByte> (loadResourceArchiveAlphaImage (resourceFolderSharedContent, resourceNewsprintTexture)), nullptr);
    const auto blob = blobMask (64, 48);
    const auto base = randomPicture (64, 48, 6, true), photo = randomPicture (64, 48, 7, true);

    SxShading shading;
    auto lit = base->clone(), unlit = base->clone();
    auto litMask = blob->clone(), unlitMask = blob->clone();
    SxImageAlphaByte paper (64, 48);
    auto field = SxHeightMap::create (64, 48);
    renderTornPaperEdge (*lit, *photo, *litMask, field.get(), &paper, 0.4f, 0.5f, 0xc0c0c0ffu, 3, 0, 3.0f, 1.0f, 0, &shading, 1.0f);
    // Same arguments without shading, field or paper, so this also shows that the optional outputs
    // do not alter the picture outside the band.
    renderTornPaperEdge (*unlit, *photo, *unlitMask, nullptr, nullptr, 0.4f, 0.5f, 0xc0c0c0ffu, 3, 0, 3.0f, 1.0f, 0, nullptr, 1.0f);

    int changed = 0;
    for (int i = 0; i < 64 * 48; ++i)
    {
        if (paper.pixels[i] == 0)
        {
            ASSERT_EQ (lit->pixels[i], unlit->pixels[i]) << i;
        }
        changed += lit->pixels[i] != unlit->pixels[i];
    }
    // Without this the loop would also pass if the lighting did nothing at all.
    EXPECT_GT (changed, 0);
    EXPECT_TRUE (same (*litMask, *unlitMask));

    // The relief: heights times the relief height, positive in the paper band.
    float highest = 0.0f;
    for (int i = 0; i < 64 * 48; ++i)
        highest = std::max (highest, field->data[i]);
    EXPECT_GT (highest, 0.0f);
    // The heights lie between 0 and 1 before they are multiplied by the relief height, 3 here.
    EXPECT_LE (highest, 3.0f);
}

TEST (TornPaperEdge, HostileArgumentsAndUnequalSizes)
{
    const auto blob = blobMask (40, 30);
    const auto base = randomPicture (40, 30, 8, true), photo = randomPicture (40, 30, 9, true);

    // Unequal sizes change nothing.
    for (const auto& [pw, ph] : { std::pair { 41, 30 }, std::pair { 40, 29 }, std::pair { 0, 0 } })
    {
        auto image = base->clone();
        auto mask = blob->clone();
        // One column too many, one row too few, and empty.
        SxImageRgbaBytes otherPhoto (pw, ph);
        renderTornPaperEdge (*image, otherPhoto, *mask, nullptr, nullptr, 0.5f, 0.5f, 0xffffffffu, 1, 0, 1.0f, 1.0f, 0, nullptr, 0.0f);
        EXPECT_TRUE (same (*image, *base));
        EXPECT_TRUE (same (*mask, *blob));
    }

    // A scale that is not finite or not positive counts as 1.
    auto reference = base->clone();
    auto referenceMask = blob->clone();
    renderTornPaperEdge (*reference, *photo, *referenceMask, nullptr, nullptr, 0.5f, 0.5f, 0xffffffffu, 1, 2, 1.0f, 1.0f, 0, nullptr, 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const float s : { nan, inf, -inf, 0.0f, -3.0f })
    {
        auto image = base->clone();
        auto mask = blob->clone();
        renderTornPaperEdge (*image, *photo, *mask, nullptr, nullptr, 0.5f, 0.5f, 0xffffffffu, 1, 2, 1.0f, s, 0, nullptr, 0.0f);
        EXPECT_TRUE (same (*image, *reference)) << s;
        EXPECT_TRUE (same (*mask, *referenceMask)) << s;
    }

    // Other hostile values end fast: huge scales, widths and heights, a small paper mask
    // and height field (left alone / used over the overlap).
    SxShading shading;
    SxImageAlphaByte smallPaper (3, 3);
    auto smallField = SxHeightMap::create (5, 7);
    for (const float v : { nan, inf, 1.0e9f, -1.0e9f })
        for (int style = 0; style < 3; ++style)
        {
            auto image = base->clone();
            auto mask = blob->clone();
            // Each call mainly has to return. The seed is the largest int, and v stands for width,
            // roughness, relief height and texture strength at once.
            renderTornPaperEdge (*image, *photo, *mask, smallField.get(), &smallPaper, v, v, 0xffffffffu, 2147483647, style, v,
                                 style == 0 ? 1.0e6f : 1.0f, 255, &shading, v);
        }
    // Index 4 is the middle of the 3 x 3 mask, which must not have been written.
    EXPECT_EQ (smallPaper.pixels[4], 0);
}

TEST (TornPaperEdge, SameBytesForEveryThreadCount)
{
    const NewsprintArchive archive;
    const auto blob = blobMask (320, 240);
    const auto base = randomPicture (320, 240, 10, true), photo = randomPicture (320, 240, 11, false);
    // The thread count is shared by the whole process, so it is put back at the end. The loop uses
    // EXPECT, not ASSERT, so a mismatch does not return before that.
    const int previous = getNumCpusCached();
    std::unique_ptr<SxImageRgbaBytes> first;
    std::unique_ptr<SxImageAlphaByte> firstMask;

    for (const int threads : { 1, 2, 4, 8 })
    {
        setNumCpusCached (threads);
        // A new shading for each count, so no state carries over from the run before.
        SxShading shading;
        auto image = base->clone();
        auto mask = blob->clone();
        renderTornPaperEdge (*image, *photo, *mask, nullptr, nullptr, 0.6f, 0.4f, 0xe0d8c8ffu, 9, 0, 2.0f, 1.0f, 0, &shading, 0.8f);

        // The run with one thread becomes the reference for the others.
        if (first == nullptr)
        {
            first = std::move (image);
            firstMask = std::move (mask);
            continue;
        }

        EXPECT_TRUE (same (*image, *first)) << threads;
        EXPECT_TRUE (same (*mask, *firstMask)) << threads;
    }

    setNumCpusCached (previous);
}
