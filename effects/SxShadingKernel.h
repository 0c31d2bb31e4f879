#pragma once

// Internal to the shading: the relief rows and the per-pass light table shared by
// the shading sweep, the split lighting and the grey shade.

#include "core/geometry/SxGeometry.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxPixelOps.h"
#include "core/base/SxParallel.h"
#include "effects/SxLight.h"
#include "effects/SxMaterial.h"

#include <array>
#include <cmath>
#include <vector>

class SxShading;
class SxImageRgbaBytes;

//==============================================================================
/** The float pi of the lighting formulas. */
inline constexpr float sxLightingPi = 3.141592f;

/** Truncates v toward zero and limits it to lo..hi; NaN gives lo. For box edges and
    offsets that may come from settings, where a plain cast could overflow.
*/
inline int truncLimited (float v, int lo, int hi) noexcept
{
    if (! (v > (float) lo))
        return lo;

    return v >= (float) hi ? hi : (int) v;
}

/** A coordinate as a row or column index: truncated, limited to 0..size - 1, NaN gives 0. */
inline int clampedIndex (float v, int size) noexcept
{
    if (! (v > 0.0f))
        return 0;

    return v < (float) (size - 1) ? (int) v : size - 1;
}

/** A moved coordinate kept inside a picture: below 0 (or NaN) gives 0, at or beyond
    the size gives size - 1.
*/
inline float clampIntoSize (float v, int size) noexcept
{
    if (! (v >= 0.0f))
        return 0.0f;

    return v >= (float) size ? (float) (size - 1) : v;
}

/** The value of a non-empty map at the truncated position, clamped into the map. */
inline float heightUnder (const SxHeightMap& map, float x, float y) noexcept
{
    return map.data[(int64_t) clampedIndex (y, map.height) * map.width + clampedIndex (x, map.width)];
}

/** True when the map has values to read. */
inline bool hasHeights (const SxHeightMap& map) noexcept
{
    return map.data != nullptr && map.getNumValues() > 0;
}

/** x, y, z divided by their length; a zero vector is left alone. The same arithmetic
    as normalizeVector3, inline so that a row of normals vectorises.
*/
inline void normalizeInline (float& x, float& y, float& z) noexcept
{
    const float length = std::sqrt (x * x + y * y + z * z);

    // Dividing by 1 leaves a zero vector as it is, without a branch in the loop.
    const float divisor = length != 0.0f ? length : 1.0f;
    x /= divisor;
    y /= divisor;
    z /= divisor;
}

//==============================================================================
/** A box of whole pixels with inclusive edges; empty when right < left or bottom < top. */
struct SxPixelArea
{
    int left = 0, top = 0, right = -1, bottom = -1;

    bool isEmpty() const noexcept { return right < left || bottom < top; }
    int width() const noexcept    { return right - left + 1; }
    int height() const noexcept   { return bottom - top + 1; }
};

/** The pixels of a float box (inclusive edges, truncated) inside a w x h picture. */
inline SxPixelArea pixelAreaOf (const SxBounds& box, int w, int h) noexcept
{
    return { truncLimited (box.left, 0, w - 1), truncLimited (box.top, 0, h - 1),
             truncLimited (box.right, -1, w - 1), truncLimited (box.bottom, -1, h - 1) };
}

/** The area clamped into a w x h picture the way the lighting clamps a caller's box
    (SxBounds::clipTo: an empty box stands for the whole picture), as pixels.
*/
inline SxPixelArea clippedPixelArea (const SxBounds& area, int w, int h) noexcept
{
    SxBounds box = area;
    box.clipTo ({ 0.0f, 0.0f, (float) (w - 1), (float) (h - 1) });
    return pixelAreaOf (box, w, h);
}

/** Calls body (row) for every row of the area, the rows split over threads. body must
    write only its own row.
*/
template <typename RowBody>
void parallelForAreaRows (const SxPixelArea& area, RowBody&& body)
{
    if (area.isEmpty())
        return;

    parallelForRows (area.height(), area.width(), [&] (int rowBegin, int rowEnd)
    {
        for (int y = area.top + rowBegin; y < area.top + rowEnd; ++y)
            body (y);
    });
}

//==============================================================================
/**
    Relief heights of three consecutive picture rows (map height minus paper-texture
    relief), kept over a column span and rotated as the sweep moves down, so that each
    height is evaluated once per row. Rows and columns outside the picture are clamped.
    One per thread; it allocates only in its constructor.
*/
class SxReliefRows
{
public:
    /** map may be null (flat); width and height are the picture's size, first and
        last column the span of normals wanted (inclusive, inside the picture).
    */
    SxReliefRows (const SxHeightMap* map, const SxMaterial& material, int width, int height,
                  int firstColumn, int lastColumn);

    /** Fills the rows above, at and below row. */
    void start (int row);

    /** Moves one row down: the old rows rotate and only the new row below is filled. */
    void advance();

    /** Unit normals of the current row for columns first..last (arrays indexed by
        column - first): (H (x - 1) - H (x + 1), H (above) - H (below), z), normalised.
    */
    void computeNormals (int first, int last, float z, float* nx, float* ny, float* nz) const noexcept;

    /** The relief height of a column of the current row. */
    float currentHeight (int column) const noexcept { return current[column]; }

private:
    void fillRow (float* row, int pictureRow) const;

    const SxHeightMap* map;
    const SxMaterial& material;
    const bool textured;
    const int width, height, spanBegin, spanEnd;
    std::vector<float> storage;
    mutable std::vector<float> textureRow; // fillRow's scratch: the texture relief of one row
    float* above;
    float* current;
    float* below;
    int row = 0;
};

/** Sweeps the area row by row with SxReliefRows and calls
    row (y, reliefRows, nx, ny, nz) with the unit normals of columns left..right
    (arrays indexed by column - left). z is the normals' z before normalising.
    On the caller's thread; allocates once per call.
*/
template <typename RowFunction>
void sweepReliefNormals (const SxHeightMap* map, const SxMaterial& material, int width, int height,
                         const SxPixelArea& area, float z, RowFunction&& row)
{
    if (area.isEmpty())
        return;

    SxReliefRows rows (map, material, width, height, area.left, area.right);
    const auto count = (size_t) area.width();
    std::vector<float> normals (count * 3);
    float* nx = normals.data();
    float* ny = nx + count;
    float* nz = ny + count;

    rows.start (area.top);

    for (int y = area.top; y <= area.bottom; ++y)
    {
        if (y > area.top)
            rows.advance();

        rows.computeNormals (area.left, area.right, z, nx, ny, nz);
        row (y, static_cast<const SxReliefRows&> (rows), nx, ny, nz);
    }
}

//==============================================================================
/** byte / 255 for every byte, the same floats the division gives, without dividing. */
inline constexpr std::array<float, 256> unitOfByte = []
{
    std::array<float, 256> table {};

    for (int i = 0; i < 256; ++i)
        table[(size_t) i] = (float) i / 255.0f;

    return table;
}();

/** A colour as channels 0..1 and the light it gathers, started at the ambient term
    (preparedAmbient: intensity, then red, green, blue factors).
*/
struct SxLightSums
{
    SxLightSums (uint32_t colour, const float* preparedAmbient) noexcept
        : r (unitOfByte[pixelRed (colour)]),
          g (unitOfByte[pixelGreen (colour)]),
          b (unitOfByte[pixelBlue (colour)]),
          a (unitOfByte[pixelAlpha (colour)]),
          red (r * preparedAmbient[1]),
          green (g * preparedAmbient[2]),
          blue (b * preparedAmbient[3]),
          alpha (a * preparedAmbient[0])
    {
    }

    /** Adds a light's diffuse term: colour factors times channel times d. */
    void addDiffuse (const float* colour, float intensity, float d) noexcept
    {
        red += colour[0] * r * d;
        green += colour[1] * g * d;
        blue += colour[2] * b * d;
        alpha += intensity * a * d;
    }

    /** The lit pixel: each channel trunc (sum * 255) limited to 0..255, alpha from a + sum. */
    uint32_t toPixel() const noexcept
    {
        return makePixel ((uint32_t) truncToByte ((a + alpha) * 255.0f), (uint32_t) truncToByte (red * 255.0f),
                          (uint32_t) truncToByte (green * 255.0f), (uint32_t) truncToByte (blue * 255.0f));
    }

    float r, g, b, a;
    float red, green, blue, alpha;
};

//==============================================================================
/** One light as a shading pass uses it: copied from the prepared light at the start of
    the pass, with the pool geometry worked out once.
*/
struct SxPassLight
{
    int32_t type;
    SxVector3 direction;
    float red, green, blue, intensity;
    float strength;
    float poolX, poolY, poolRadius;
};

/** Everything the per-pixel lighting reads, gathered once per pass. */
struct SxShadingPass
{
    SxShadingPass (const SxShading& shading, const SxMaterial& material);

    const SxShading& shading;
    const SxMaterial& material;
    std::vector<SxPassLight> lights;
    bool needsSurfaceLookups;

    /** True when every light is directional and there is no caustic and no surface
        lookup: the pixels of a row then only need their normals, so shadeRowVector may
        light several at a time.
    */
    bool directionalOnly;

    /** The lighting of one pixel; see SxShading::shadePixel. */
    void shadePixel (const SxImageRgbaBytes* source, uint32_t& pixel, const SxVector3& n,
                     float opacity, float height, int x, int y) const noexcept;

    /** Lights columns first.. of a row in place as SxShading::shadeArea does pixel by
        pixel (normals indexed by column - first; a mask byte of 0 skips its pixel,
        another gives the opacity byte / 255 times opacity; with keepAlpha a pixel keeps
        its alpha), several pixels per step with the widest instruction set that
        activeSimdPath() allows, the same single-precision operations lane by lane.
        Does nothing unless directionalOnly. Returns the first column it left to the
        per-pixel rule (at most last + 1).
    */
    int shadeRowVector (uint32_t* line, const uint8_t* maskLine, const float* nx, const float* ny, const float* nz, int first, int last, float opacity, bool keepAlpha) const noexcept;
};
