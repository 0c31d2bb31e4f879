/*
 * Checks the program's per-pixel lighting against an independent calculation of the same rules. A
 * Scene holds plain settings; Program loads them into a real shading and material, while Reference
 * turns them into light directions, exposure and highlight constants and shades with those.
 * largestDifference() runs both over the same normals, positions and colours and returns the worst
 * channel error, which may be at most one level. Two further tests drive the shading on its own
 * terms: one follows a pool light's falloff along a row, the other shades a small image through a
 * mask. Both sides must be prepared from the same Scene before any pixel is shaded.
 */
#include "effects/SxMaterial.h"
#include "effects/SxShading.h"
#include "tests/core/PixelReference.h"
#include "tests/effects/ShadingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

// The pixel lighting against a small reference written from its rules: ambient,
// diffuse, sheen, caustic and pool terms, exposure, the fixed colour and the three
// surface lookups (refraction, environment, overlay).
namespace
{
namespace ref = PixelReference;

constexpr float pi = 3.141592f;

// Tests fill this by position, so the field order matters. Azimuth is in whole turns, and
// elevation is a fraction of a quarter turn, remapped between lower and upper. The defaults give
// -135 and 45 degrees, which is the direction (-0.5, -0.5, 0.707).
struct Light
{
    int type = 0;
    float azimuth = -0.375f, elevation = 0.5f, lower = 0.0f, upper = 1.0f;
    // Alpha sits in the low byte: full red, green and blue with alpha 127, so about half
    // intensity.
    uint32_t colour = 0xffffff7fu;
    float strength = 0.5f, feather = 0.375f;
};

// The defaults are one directional light, half-strength white ambient light and a little sheen.
// Test cases change just the fields they need. The two image pointers are borrowed, so the images
// must outlive whatever is built from the scene.
struct Scene
{
    int width = 64, height = 48;
    uint32_t ambient = 0xffffff7fu;
    float caustic = 0.0f;
    bool useFixedColour = false;
    uint32_t fixedColour = 0xffffffffu;
    std::vector<Light> lights { Light() };
    float specularAmount = 0.15f, glossiness = 0.75f;
    float refraction = 0.0f, environmentMix = 0.0f, overlayMix = 0.0f;
    const SxImageRgbaBytes* environment = nullptr;
    const SxImageRgbaBytes* overlay = nullptr;
};

/** One light ready for a pass: direction, colour factors and intensity. */
struct Prepared
{
    // For type 0 the direction and scaled colour matter; the pool fields stay zero. For a pool
    // light the position and radius matter, and its colour stays unscaled because the strength is
    // carried by the intensity.
    int type;
    float dx, dy, dz, red, green, blue, intensity, strength, poolX, poolY, poolRadius;
};

/** The lighting rules worked through for one scene. */
struct Reference
{
    explicit Reference (const Scene& s)
        : scene (s)
    {
        for (const auto& l : s.lights)
        {
            Prepared p {};
            p.type = l.type;
            const float a = l.azimuth * 2.0f * pi;
            // With lower 0.2, upper 0.9 and elevation 0.3 this is 0.41 of a quarter turn, about 37
            // degrees.
            const float e = (l.lower + (l.upper - l.lower) * l.elevation) * pi / 2.0f;
            p.dx = std::cos (a) * std::cos (e);
            p.dy = std::sin (a) * std::cos (e);
            p.dz = std::sin (e);
            p.red = (float) pixelRed (l.colour) / 255.0f;
            p.green = (float) pixelGreen (l.colour) / 255.0f;
            p.blue = (float) pixelBlue (l.colour) / 255.0f;
            p.strength = l.strength;

            if (l.type == 0)
            {
                // A strength of 0.75 leaves the colour as it is. Strength enters the intensity
                // twice, through k and directly: at 0.5 and alpha 127 it is 0.667 x 0.5 x 0.498 =
                // 0.166.
                const float k = l.strength / 0.75f;
                p.red *= k;
                p.green *= k;
                p.blue *= k;
                p.intensity = k * l.strength * (float) pixelAlpha (l.colour) / 255.0f;
            }
            else
            {
                p.intensity = 0.7f * l.strength * (float) pixelAlpha (l.colour) / 255.0f;
                const float W = (float) s.width, H = (float) s.height;
                const float ca = std::cos (l.azimuth * 2.0f * pi), sa = std::sin (l.azimuth * 2.0f * pi);
                // The pool's position uses the raw elevation, without lower and upper. Elevation 1
                // puts the pool in the middle of the picture; elevation 0 at azimuth 0 puts it at
                // about 1.21 times the width, beyond the right edge.
                const float ce = std::cos (l.elevation * pi / 2.0f);
                p.poolX = W / 2.0f * (ca * ce * 1.4142133f) + W / 2.0f;
                p.poolY = H / 2.0f * (sa * ce * 1.4142133f) + H / 2.0f;
                // The radius follows the longer side: 64 x 48 with feather 0.6 gives 38.4 pixels.
                p.poolRadius = std::max (W, H) * l.feather;
            }

            lights.push_back (p);
        }

        // The colour channels are already multiplied by the ambient alpha; slot 0 keeps that alpha
        // for the alpha sum in shade().
        const float A = (float) pixelAlpha (s.ambient) / 255.0f;
        ambient[0] = A;
        ambient[1] = A * (float) pixelRed (s.ambient) / 255.0f;
        ambient[2] = A * (float) pixelGreen (s.ambient) / 255.0f;
        ambient[3] = A * (float) pixelBlue (s.ambient) / 255.0f;

        // Mid-grey lit by the ambient and the diffuse terms under a flat normal.
        float r = 64.0f / 255.0f, R = r * ambient[1], G = r * ambient[2], B = r * ambient[3];

        // Under a flat normal the diffuse factor is simply dz. Pool lights are left out, so a
        // scene with pools alone takes its exposure from the ambient light.
        for (const auto& p : lights)
            if (p.type == 0 && p.dz > 0.0f)
            {
                R += p.red * r * p.dz;
                G += p.green * r * p.dz;
                B += p.blue * r * p.dz;
            }

        const int mean = (ref::toByte (R * 255.0f) + ref::toByte (G * 255.0f) + ref::toByte (B * 255.0f)) / 3;
        // Scales the result so that the mid-grey stays at 64. In the default scene the ambient
        // gives 31.9 and the light 30.2, so the mean is 62 and the exposure 64 / 62 = 1.03. The
        // mean must not be zero, which the default ambient light ensures.
        exposure = 64.0f / (float) mean;

        const float g = s.glossiness;
        // Higher gloss gives a narrower highlight with a smaller multiplier. At glossiness 0.75
        // the multiplier is 1.875, the base 4.125 and the exponent about 17.
        specularMultiplier = (1.0f - g * 0.75f) * 2.0f + 1.0f;
        const float base = (1.0f - (g * 0.65f + 0.2f) + 0.1f) * 10.0f;
        specularExponent = base * base;
    }

    /** Steps 1 to 4: fixed colour, refraction, environment, overlay. */
    uint32_t surface (uint32_t c, const SxImageRgbaBytes& source, float nx, float ny, float height, int x, int y) const
    {
        if (scene.useFixedColour)
            c = ref::over (c, scene.fixedColour, 1.0f);

        if (scene.refraction > 0.0f)
        {
            // The lookup shifts against the normal: height 6, refraction 2.5 and nx 0.1 read 1.5
            // pixels to the left. The sample comes from the untouched source, so the fixed colour
            // has to be applied to it again below.
            uint32_t sample = ref::sampleBilinear (source, (float) x - height * nx * scene.refraction, (float) y - height * ny * scene.refraction);

            if (scene.useFixedColour)
                sample = ref::over (sample, scene.fixedColour, 1.0f);

            c = ref::over (c, sample, 1.0f);
        }

        // Blends the three colour channels by k and keeps the alpha of the pixel being shaded.
        auto mix = [] (uint32_t into, uint32_t sample, float k)
        {
            uint32_t result = ref::channel (into, 0);

            for (int i = 1; i < 4; ++i)
                result |= (uint32_t) std::min (ref::toByte ((float) ref::channel (sample, i) * k
                                                            + (float) ref::channel (into, i) * (1.0f - k)),
                                               255)
                          << (8 * i);

            return result;
        };

        if (scene.environmentMix != 0.0f && scene.environment != nullptr)
        {
            const float ew = (float) scene.environment->width, eh = (float) scene.environment->height;
            const float sx = ew / (float) source.width * (float) x;
            const float sy = eh / (float) source.height * (float) y;
            // The position is first scaled to the environment's size, then moved by the normal's
            // share of the distance to the edge it leans towards. In a 90-pixel-wide environment,
            // sx = 45 goes to 54 for nx = 0.2 and to 36 for nx = -0.2.
            const float ex = nx >= 0.0f ? sx + nx * (ew - sx) : sx + nx * sx;
            const float ey = ny >= 0.0f ? sy + ny * (eh - sy) : sy + ny * sy;
            c = mix (c, ref::sampleBilinear (*scene.environment, ex, ey), scene.environmentMix);
        }

        if (scene.overlayMix != 0.0f && scene.overlay != nullptr)
        {
            const float ow = (float) scene.overlay->width, oh = (float) scene.overlay->height;
            const float fx = (float) x, fy = (float) y;
            // Unlike the environment, the overlay is read at the picture's own pixel position and
            // shifted by a quarter of the normal. At x = 20 in a 40-pixel-wide overlay, nx = 0.4
            // reads at 22. The picture may be larger than the overlay, so coordinates beyond its
            // edge do occur.
            const float ox = fx + nx * 0.25f * (nx >= 0.0f ? ow - fx : fx);
            const float oy = fy + ny * 0.25f * (ny >= 0.0f ? oh - fy : fy);
            c = mix (c, ref::sampleBilinear (*scene.overlay, ox, oy), scene.overlayMix);
        }

        return c;
    }

    /** The whole pixel lighting, steps 1 to 10. */
    uint32_t shade (uint32_t pixel, const SxImageRgbaBytes& source, float nx, float ny, float nz, float opacity, float height, int x, int y) const
    {
        const uint32_t c = surface (pixel, source, nx, ny, height, x, y);
        const float r = (float) pixelRed (c) / 255.0f, g = (float) pixelGreen (c) / 255.0f;
        const float b = (float) pixelBlue (c) / 255.0f, a = (float) pixelAlpha (c) / 255.0f;
        float R = r * ambient[1], G = g * ambient[2], B = b * ambient[3], A = a * ambient[0];
        float PR = 0, PG = 0, PB = 0, PI = 0;

        for (const auto& L : lights)
        {
            if (L.type == 0)
            {
                const float d = nx * L.dx + ny * L.dy + nz * L.dz;

                if (d > 0.0f)
                {
                    // The sheen is added without the surface colour, so a highlight takes the
                    // light's colour even on a black pixel.
                    const float s = std::pow (d, specularExponent) * specularMultiplier * 2.0f * scene.specularAmount;
                    R += L.red * r * d + L.red * s;
                    G += L.green * g * d + L.green * s;
                    B += L.blue * b * d + L.blue * s;
                    A += L.intensity * a * d + L.intensity * s;
                }

                if (scene.caustic > 0.0f)
                {
                    // The sign of the y term is flipped, so the caustic appears where the normal
                    // faces the light mirrored in y. It is tested apart from d, because a surface
                    // turned away from the light can still receive it.
                    const float t = L.dx * nx - L.dy * ny + L.dz * nz;

                    if (t > 0.0f)
                    {
                        // The clamp keeps the base of the power below from going negative: t =
                        // 0.0025 would give 0.008 + 0.0021 - 0.024, which is less than zero.
                        const float q = std::max (std::sqrt (t) * 0.16f + t * 0.84f - 0.024f, 0.0f) * scene.caustic;
                        // The caustic uses the light's strength but not its colour, so it adds
                        // equally to all channels apart from the surface's own colour.
                        const float w = L.strength * 0.667f;
                        const float C = w * std::pow (q, 2.3460002f * 2.3460002f) * 2.346f * 0.44000006f;
                        R += w * r * q + C;
                        G += w * g * q + C;
                        B += w * b * q + C;
                        A += w * a * q + C;
                    }
                }
            }
            else if (L.type == 1)
            {
                const float dx = (float) x - L.poolX, dy = (float) y - L.poolY;
                const float dist = std::sqrt (dx * dx + dy * dy);
                float f = 0.0f;

                if (dist <= L.poolRadius / 2.0f)
                    f = 1.0f;
                else if (dist <= L.poolRadius)
                {
                    // Runs from 0 at half the radius to 1 at the full radius. Halfway, u = 0.5
                    // gives f = 1 - 2 x 0.25 = 0.5, and the curve is level at both ends.
                    const float u = (dist - L.poolRadius / 2.0f) / (L.poolRadius / 2.0f);
                    f = 1.0f - (3.0f - 2.0f * u) * u * u;
                }

                PR += f * L.red;
                PG += f * L.green;
                PB += f * L.blue;
                PI += f * L.intensity;
            }
        }

        // Exposure is applied before the pools are blended in, so it does not change their
        // brightness.
        R *= exposure;
        G *= exposure;
        B *= exposure;
        A *= exposure;

        if (PI > 0.0f)
        {
            // Lays the pool over the other light, with PI and A as coverages. If both are 0.5, o
            // is 0.75 and the pool supplies two thirds of the colour. The test for PI > 0 also
            // keeps o from being zero when there is no light at all.
            const float o = (1.0f - A) * PI + A;
            R = (PR * PI + R * (o - PI)) / o;
            G = (PG * PI + G * (o - PI)) / o;
            B = (PB * PI + B * (o - PI)) / o;
            A = o;
        }

        // The light's alpha is added to the surface's own, then opacity blends between the surface
        // after its lookups and the lit pixel, not from the original pixel.
        const uint32_t lit = makePixel ((uint32_t) ref::toByte ((a + A) * 255.0f), (uint32_t) ref::toByte (R * 255.0f), (uint32_t) ref::toByte (G * 255.0f), (uint32_t) ref::toByte (B * 255.0f));
        return ref::lerp (c, lit, opacity);
    }

    // Held by reference, so the scene must outlive this object and keep its settings: shade()
    // reads the surface and caustic values from it, while lights and exposure were fixed at
    // construction.
    const Scene& scene;
    std::vector<Prepared> lights;
    float ambient[4] {};
    float exposure = 1.0f, specularMultiplier = 1.0f, specularExponent = 1.0f;
};

/** The scene as the program's shading and material, prepared for a pass. */
struct Program
{
    explicit Program (const Scene& s)
        : map (makeFlatMap (s.width, s.height)), target (s.width, s.height)
    {
        // Clears whatever lights the shading starts with, so that it holds exactly the scene's
        // list.
        shading.deleteLights();
        shading.ambientLight = s.ambient;
        shading.caustic = s.caustic;
        shading.useFixedColour = s.useFixedColour;
        shading.fixedColour = s.fixedColour;

        for (const auto& l : s.lights)
        {
            auto* light = shading.lights.add (new SxLight (l.azimuth, l.elevation, l.colour));
            light->lightType = l.type;
            light->lightElevationLowerModifier = l.lower;
            light->lightElevationUpperModifier = l.upper;
            light->lightStrength = l.strength;
            light->featherDistance = l.feather;
        }

        material.specularAmount = s.specularAmount;
        material.glossiness = s.glossiness;
        material.refraction = s.refraction;
        material.environmentMix = s.environmentMix;
        material.environmentImage = s.environment;
        material.overlayMix = s.overlayMix;
        material.overlayImage = s.overlay;
        material.setHeightMap (map.get(), true);
        // Comes last, once the lights, the material and its height map are in place, since it
        // prepares the pass from them.
        shading.prepareLights (target, &material, true);
    }

    // Declared before the material, so it is destroyed after the material that was given its
    // pointer.
    std::unique_ptr<SxHeightMap> map;
    SxImageRgbaBytes target;
    SxShading shading;
    SxMaterial material;
};

struct Normal
{
    float x, y, z;
};

/** Unit normals spread over every direction the relief can take, the flat one first. */
std::vector<Normal> someNormals()
{
    std::vector<Normal> normals { { 0.0f, 0.0f, 1.0f } };

    for (int i = 0; i < 24; ++i)
    {
        // The tilt climbs from 0.08 to 0.48 and starts over every nine steps while the direction
        // goes round about two and a half times, so steep and shallow normals fall on different
        // sides.
        const float around = (float) i * 0.7f, tilt = 0.08f + 0.05f * (float) (i % 9);
        float x = std::cos (around) * tilt, y = std::sin (around) * tilt, z = 1.0f;
        const float length = std::sqrt (x * x + y * y + z * z);
        normals.push_back ({ x / length, y / length, z / length });
    }

    return normals;
}

/** Largest difference of one byte between the program's and the reference's pixel
        over normals, positions and a few colours.
    */
int largestDifference (const Scene& scene, float height = 6.0f)
{
    const Program program (scene);
    const Reference expected (scene);
    const auto source = ref::makeRamps (scene.width, scene.height);
    const uint32_t colours[] = { makePixel (255, 120, 90, 60), makePixel (160, 30, 200, 240), makePixel (40, 250, 5, 128) };
    int worst = 0;

    for (const auto& n : someNormals())
        for (int y = 0; y < scene.height; y += 5)
            for (int x = 0; x < scene.width; x += 3)
                for (const auto colour : colours)
                {
                    // shadePixel() works in place, so every comparison starts from a fresh copy.
                    // The steps of 5 and 3 give 220 positions, which with 25 normals and 3 colours
                    // makes 16500 pixels per scene.
                    uint32_t got = colour;
                    program.shading.shadePixel (&source, got, { n.x, n.y, n.z }, program.material, 0.9f, height, x, y);
                    const uint32_t want = expected.shade (colour, source, n.x, n.y, n.z, 0.9f, height, x, y);

                    for (int i = 0; i < 4; ++i)
                        worst = std::max (worst, std::abs ((int) ref::channel (got, i) - (int) ref::channel (want, i)));
                }

    return worst;
}
} // namespace

//==============================================================================
TEST (SxShadingFormula, EachTermMatchesItsRule)
{
    // Each scene brings one term forward strongly enough that a wrong constant moves
    // many pixels by several levels; the rule is worked in single precision in the
    // same order, so at most a rounding step may differ.
    const SxImageRgbaBytes environment = PixelReference::makeRamps (90, 70);
    // Both images differ in size from the 64 x 48 scene, and this one is narrower but taller.
    // Mixing up the environment's scaled lookup with the overlay's unscaled one therefore shows in
    // the result.
    const SxImageRgbaBytes overlay = PixelReference::makeRamps (40, 100);

    struct Case
    {
        const char* name;
        // Edits a default scene. Terms that would blur the one under test are switched off here,
        // such as specularAmount for the caustic.
        std::function<void (Scene&)> setUp;
    };

    const Case cases[] = {
        { "ambient and diffuse", [] (Scene& s)
          { s.specularAmount = 0.0f; s.lights[0].colour = 0x80c0ffffu; } },
        { "sheen", [] (Scene& s)
          { s.specularAmount = 0.6f; s.glossiness = 0.3f; s.lights[0].elevation = 0.85f; } },
        { "glossy sheen", [] (Scene& s)
          { s.specularAmount = 0.4f; s.glossiness = 0.95f; s.lights[0].elevation = 0.9f; } },
        { "caustic", [] (Scene& s)
          { s.caustic = 1.6f; s.specularAmount = 0.0f; s.lights[0].strength = 0.9f; s.lights[0].elevation = 0.7f; } },
        { "two lights and modifiers", [] (Scene& s)
          {
              s.lights.push_back ({ 0, 0.2f, 0.3f, 0.2f, 0.9f, 0xff4080c0u, 0.8f, 0.375f });
              s.caustic = 0.5f;
          } },
        { "pool light", [] (Scene& s)
          {
              // Replaces the default light instead of adding to it, so no diffuse, sheen or
              // caustic term takes part.
              s.lights = { { 1, 0.1f, 0.4f, 0.0f, 1.0f, 0x40ff80e0u, 0.9f, 0.6f } };
          } },
        { "pool beside a directional light", [] (Scene& s)
          {
              s.lights.push_back ({ 1, 0.6f, 0.7f, 0.0f, 1.0f, 0xffffffffu, 0.7f, 0.45f });
          } },
        { "fixed colour", [] (Scene& s)
          { s.useFixedColour = true; s.fixedColour = makePixel (128, 250, 10, 90); } },
        { "refraction", [] (Scene& s)
          { s.refraction = 2.5f; } },
        { "refraction of a fixed colour", [] (Scene& s)
          {
              // The fixed colour is partly transparent, so the refracted sample still shows
              // through it and its second application is tested too.
              s.refraction = 2.5f;
              s.useFixedColour = true;
              s.fixedColour = makePixel (100, 0, 255, 40);
          } },
        { "environment", [&environment] (Scene& s)
          { s.environmentMix = 0.7f; s.environment = &environment; } },
        { "overlay", [&overlay] (Scene& s)
          { s.overlayMix = 0.8f; s.overlay = &overlay; } },
    };

    for (const auto& c : cases)
    {
        // A new scene per case keeps one case's settings out of the next.
        Scene scene;
        c.setUp (scene);
        EXPECT_LE (largestDifference (scene), 1) << c.name;
    }
}

TEST (SxShadingFormula, PoolLightFallsOffSmoothly)
{
    // A pool light alone without ambient light, centred (elevation 1): full inside half the
    // radius, 1 - (3 - 2u) u^2 between, nothing beyond.
    SxShading shading;
    shading.deleteLights();
    shading.ambientLight = 0u;
    auto* pool = shading.lights.add (new SxLight (0.0f, 1.0f, 0xffffffffu));
    pool->lightType = SxLight::poolLight;
    pool->featherDistance = 0.25f;
    pool->lightStrength = 1.0f / 0.7f; // intensity 1

    SxImageRgbaBytes target (200, 100);
    SxMaterial material;
    shading.prepareLights (target, &material, false);

    // Centre (100, 50), radius 50: along the row, u = (dist - 25) / 25.
    for (const int dist : { 0, 20, 25, 30, 35, 40, 45, 49, 55 })
    {
        // Opaque black reflects nothing, so the red channel shows the pool alone.
        uint32_t pixel = makePixel (255, 0, 0, 0);
        shading.shadePixel (nullptr, pixel, { 0.0f, 0.0f, 1.0f }, material, 1.0f, 0.0f, 100 + dist, 50);
        // The clamp covers the full inner half: at 20 pixels u would be -0.2 and becomes 0, so f =
        // 1. At 35 pixels u = 0.4 gives f = 1 - 2.2 x 0.16 = 0.648, a red of about 165.
        const float u = std::clamp (((float) dist - 25.0f) / 25.0f, 0.0f, 1.0f);
        const float f = dist > 50 ? 0.0f : 1.0f - (3.0f - 2.0f * u) * u * u;

        // With A = 0 the pool gives o = PI = f and red = PR = f.
        EXPECT_NEAR ((float) pixelRed (pixel), f * 255.0f, 1.0f) << dist;
    }
}

TEST (SxShadingFormula, FixedColourSurfaceUnderAMask)
{
    // A flat map gives the normal (0, 0, 1) everywhere; with useFixedColour every
    // covered pixel shades the fixed colour with its alpha scaled by the coverage and
    // keeps that alpha.
    Scene scene;
    scene.width = 12;
    scene.height = 9;
    scene.useFixedColour = true;
    scene.fixedColour = makePixel (200, 240, 40, 100);
    Program program (scene);
    const Reference expected (scene);
    auto image = makeNoiseImage (12, 9, 3);
    // A second copy made with the same arguments, because shading overwrites the first; it
    // supplies the values that uncovered pixels must keep.
    const auto original = makeNoiseImage (12, 9, 3);
    auto mask = makeNoiseMask (12, 9, 5);
    // Guarantees at least one uncovered pixel, so the branch for untouched pixels is exercised
    // whatever the noise holds.
    mask.pixels[7] = 0;

    // Source and target are the same image, so this also covers shading in place.
    program.shading.shade (image, image, &mask, *program.map, program.material, 1.0f);

    for (int i = 0; i < 12 * 9; ++i)
    {
        const int x = i % 12, y = i / 12;
        const float coverage = (float) mask.pixels[i] / 255.0f;

        if (mask.pixels[i] == 0)
        {
            EXPECT_EQ (image.pixels[i], original.pixels[i]);
            continue;
        }

        // The cast truncates: a mask value of 128 gives 200 x 0.502 = 100.4, so alpha 100.
        const uint32_t surface = (scene.fixedColour & ~0xffu) | (uint32_t) (int) (200.0f * coverage);
        uint32_t want = expected.shade (surface, original, 0.0f, 0.0f, 1.0f, coverage, 0.0f, x, y);
        // The reference adds the light's alpha to the surface's, but a masked fixed colour keeps
        // its own, so the low byte is put back before comparing.
        want = (want & ~0xffu) | pixelAlpha (surface);

        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR ((int) PixelReference::channel (image.pixels[i], c), (int) PixelReference::channel (want, c), 1) << i;
    }
}
