/*
 * Draws four brush frames side by side into three atlases of equal layout: the dab's alpha,
 * normals derived from that alpha, and fade masks. One pass over the pixels in texBuildBrushSheets
 * fills all three, taking its values from brushAlpha and fadeValue, which both read seeded lattice
 * noise. Each finished atlas then goes through add, which encodes it as PNG and pairs it with a
 * property list of the frame positions.
 */
#include "TexBrushSheets.h"

#include "core/resources/SxResourceNames.h"

#include <cmath>

namespace
{
constexpr int frameCount = 4;
constexpr int frameWidth = 128, frameHeight = 64, border = 2;

/** Smooth seeded value noise on a lattice of the given cell size, 0..1. */
struct LatticeNoise
{
    LatticeNoise (int64_t seed, int cells) : step (cells)
    {
        juce::Random random (seed);
        for (auto& v : values)
            v = random.nextFloat();
    }

    float at (float x, float y) const
    {
        const float gx = x / (float) step, gy = y / (float) step;
        const int x0 = (int) std::floor (gx), y0 = (int) std::floor (gy);
        const float fx = gx - (float) x0, fy = gy - (float) y0;
        const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        // Masking with 31 repeats the pattern every 32 cells and brings negative lattice indices
        // into 0..31. The mixed index can reach 31 * 31 + 31 * 17 = 1488, so the mask with 1023
        // keeps it inside values.
        auto v = [this] (int i, int j) { return values[(size_t) (((i & 31) * 31 + (j & 31) * 17) & 1023)]; };
        const float top = v (x0, y0) + (v (x0 + 1, y0) - v (x0, y0)) * sx;
        const float bottom = v (x0, y0 + 1) + (v (x0 + 1, y0 + 1) - v (x0, y0 + 1)) * sx;
        return top + (bottom - top) * sy;
    }

    int step;
    float values[1024];
};

/** The alpha of brush frame k at (x, y) inside the frame: an elliptical bristle dab with
    noisy edges and streaks, 0 in the border. */
float brushAlpha (int k, int x, int y)
{
    // This also answers for positions just outside the frame: the normal pass asks for x = -1 and
    // x = frameWidth, and gets 0 instead of a slope from the neighbouring frame.
    if (x < border || y < border || x >= frameWidth - border || y >= frameHeight - border)
        return 0.0f;

    static const LatticeNoise coarse (7, 9), streaks (11, 3);
    const float cx = (frameWidth - 1) * 0.5f, cy = (frameHeight - 1) * 0.5f;
    // The dab widens with k: the horizontal radius is 61 * 0.8 = 48.8 pixels in frame 0 and 61 *
    // 0.95 = 57.95 in frame 3, while the vertical one stays 29.
    const float rx = (frameWidth * 0.5f - border - 1) * (0.8f + 0.05f * (float) k), ry = frameHeight * 0.5f - border - 1;
    const float dx = ((float) x - cx) / rx, dy = ((float) y - cy) / ry;
    // Before the noise, edge falls from 1 at the centre to 0 on the ellipse; the noise shifts it
    // by up to 0.125 either way. The offset 97 * k gives each frame its own piece of the pattern.
    const float edge = 1.0f - std::sqrt (dx * dx + dy * dy) - 0.25f * (coarse.at ((float) x + 97.0f * (float) k, (float) y) - 0.5f);
    const float body = std::clamp (edge * 4.0f, 0.0f, 1.0f);
    // Compressing x and stretching y makes the noise change slowly along a row and quickly between
    // rows, so the streaks run horizontally.
    const float streak = 0.55f + 0.45f * streaks.at ((float) x * 0.35f + 13.0f * (float) k, (float) y * 3.0f);
    return body * streak;
}

/** The fade mask of frame k: a gradient across the frame, bent by noise. */
float fadeValue (int k, int x, int y)
{
    static const LatticeNoise wobble (23, 16);
    const float t = (float) x / (float) (frameWidth - 1);
    const float bend = 0.3f * (wobble.at ((float) x + 211.0f * (float) k, (float) y) - 0.5f);
    // Even frames brighten to the right, odd ones to the left. The noise adds at most 0.15 either
    // way, so the clamp acts only near the ends.
    const float ramp = k % 2 == 0 ? t : 1.0f - t;
    return std::clamp (ramp + bend, 0.0f, 1.0f);
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    png.writeImageToStream (image, out);
    return out.getMemoryBlock();
}

juce::MemoryBlock describe (const char* prefix)
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    auto pair = [&text] (const juce::String& key, const juce::String& value)
    { text << "  <key>" << key << "</key><string>" << value << "</string>\n"; };
    pair ("count", juce::String (frameCount));

    for (int k = 0; k < frameCount; ++k)
    {
        // Keys count from 1 while k counts from 0, so k = 3 writes 4_x with the value 384.
        const juce::String n (k + 1);
        pair (n + "_name", juce::String (prefix) + "_" + n);
        pair (n + "_x", juce::String (k * frameWidth));
        pair (n + "_y", "0");
        pair (n + "_width", juce::String (frameWidth));
        pair (n + "_height", juce::String (frameHeight));
        pair (n + "_strokeWidthScale", k == 3 ? "1.25" : "1");
    }

    text << "</dict>\n</plist>\n";
    // The byte count leaves out the terminating zero, so the block ends with the last newline.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

void add (std::vector<TexBrushSheetEntry>& entries, const char* name, const juce::Image& atlas)
{
    entries.push_back ({ name, juce::String (name) + ".png", encodePng (atlas), atlas });
    const juce::String descriptionName = juce::String (name) + resourceBrushDescriptionSuffix;
    entries.push_back ({ descriptionName, descriptionName + ".plist", describe (name), {} });
}
} // namespace

std::vector<TexBrushSheetEntry> texBuildBrushSheets()
{
    const int width = frameCount * frameWidth;
    juce::Image brush (juce::Image::ARGB, width, frameHeight, true);
    juce::Image normals (juce::Image::ARGB, width, frameHeight, true);
    juce::Image fades (juce::Image::ARGB, width, frameHeight, true);

    for (int k = 0; k < frameCount; ++k)
    {
        for (int y = 0; y < frameHeight; ++y)
        {
            for (int x = 0; x < frameWidth; ++x)
            {
                const int ax = k * frameWidth + x;
                const float a = brushAlpha (k, x, y);
                brush.setPixelAt (ax, y, juce::Colour::fromFloatRGBA (1.0f, 1.0f, 1.0f, a));

                // The normal of the alpha seen as a height field, encoded 0.5 + 0.5 n; the
                // depth in alpha.
                const float gx = brushAlpha (k, x + 1, y) - brushAlpha (k, x - 1, y);
                const float gy = brushAlpha (k, x, y + 1) - brushAlpha (k, x, y - 1);
                // The constant 1 is the normal's unscaled z, so len cannot be 0 and flat alpha
                // encodes as (0.5, 0.5, 1).
                const float len = std::sqrt (gx * gx + gy * gy + 1.0f);
                normals.setPixelAt (ax, y, juce::Colour::fromFloatRGBA (0.5f - 0.5f * gx / len, 0.5f - 0.5f * gy / len,
                                                                         0.5f + 0.5f / len, a));

                const float f = fadeValue (k, x, y);
                fades.setPixelAt (ax, y, juce::Colour::fromFloatRGBA (f, f, f, 1.0f));
            }
        }
    }

    std::vector<TexBrushSheetEntry> entries;
    add (entries, resourceBrushSheet, brush);
    add (entries, resourceBrushNormalSheet, normals);
    add (entries, resourceBrushFadeSheet, fades);
    return entries;
}
