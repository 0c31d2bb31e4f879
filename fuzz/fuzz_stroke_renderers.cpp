// Stroke lists as they arrive from saved work, through every renderer that replays them:
// the mask replay, the pencil renderers (with and without a paper texture), the wet-paint
// renderer and the single dabs. Points, opacities, diameters, colours and the renderer
// settings are outside input: rendering must stay bounded in time and memory and free of
// undefined behaviour, whatever they hold.
//
// Input (little-endian): a byte of renderer switches, six float32 settings (brush
// diameter, softness, gain, texture scale, opacity scale, pick-up), an int32 seed, a flag
// byte (bit 0 resample, bit 1 texture, bit 2 pencil brush), then strokes until the data
// ends: uint16 point count, uint32 colour, float32 opacity, float32 diameter, int32 style
// and per point float32 x, y, pressure. Finite diameters are held to -4..256 here (a
// tip's cost grows with its area; the unit tests take the largest), and the strokes to
// 128 points in all: a dab near the 40 x 30 canvas covers up to all of it, and each
// resampled stretch can lay a few dozen such dabs across it, or a run of them on one
// spot, so that the cost of a list grows with its points (the unit tests take longer
// lists).

#include "artistic/strokes/SxBrushDabs.h"
#include "artistic/strokes/SxPencilBrush.h"
#include "artistic/strokes/SxPencilStrokes.h"
#include "artistic/strokes/SxWetPaint.h"
#include "core/image/SxHeightMap.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
class Reader
{
public:
    Reader (const uint8_t* d, size_t n) : data (d), size (n) {}

    template <typename T>
    bool read (T& value)
    {
        if (size - position < sizeof (T))
            return false;

        std::memcpy (&value, data + position, sizeof (T));
        position += sizeof (T);
        return true;
    }

    size_t remaining() const { return size - position; }

private:
    const uint8_t* data;
    size_t size, position = 0;
};

float heldDiameter (float d)
{
    return std::isnan (d) ? d : std::clamp (d, -4.0f, 256.0f);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Reader input (data, size);
    uint8_t switches = 0, flags = 0;
    float settings[6] = {};
    int32_t seed = 0;

    if (! input.read (switches))
        return 0;

    for (auto& s : settings)
        input.read (s);

    input.read (seed);
    input.read (flags);

    std::vector<SxStroke> strokes;
    size_t pointsLeft = 128;

    while (strokes.size() < 8)
    {
        uint16_t count = 0;
        SxStroke stroke;

        if (! input.read (count) || ! input.read (stroke.mColor) || ! input.read (stroke.mOpacity)
            || ! input.read (stroke.mDiameter) || ! input.read (stroke.strokeStyle))
            break;

        stroke.mDiameter = heldDiameter (stroke.mDiameter);
        count = (uint16_t) std::min<size_t> ({ (size_t) count, input.remaining() / 12, pointsLeft });
        pointsLeft -= count;

        for (uint16_t i = 0; i < count; ++i)
        {
            SxStrokePoint p;
            input.read (p.x);
            input.read (p.y);
            input.read (p.pressure);
            stroke.mLine.push_back (p);
        }

        strokes.push_back (std::move (stroke));
    }

    const bool resample = (flags & 1) != 0;
    std::unique_ptr<SxBrush> brush = (flags & 4) != 0 ? std::make_unique<SxPencilBrush> (heldDiameter (settings[0]), settings[1], 1.0f)
                                                      : std::make_unique<SxBrush> (heldDiameter (settings[0]), settings[1], 1.0f);
    brush->buildTip();

    SxImageAlphaByte texture (7, 5);

    for (int i = 0; i < 35; ++i)
        texture.pixels[i] = (uint8_t) (i * 37);

    SxImageRgbaBytes canvas (40, 30);
    canvas.fill (0x80a0c0ffu);

    if ((switches & 1) != 0)
    {
        SxImageAlphaByte mask (40, 30);
        renderStrokes (mask, strokes);
    }

    if ((switches & 2) != 0)
        renderPencilStrokes (canvas, strokes, *brush, settings[2], (flags & 2) != 0 ? &texture : nullptr, settings[3], resample);

    if ((switches & 4) != 0)
        renderPencilStrokesTable (canvas, strokes, *brush, resample);

    if ((switches & 8) != 0)
        renderWetPaintStrokes (canvas, strokes, *brush, settings[4], seed, resample, settings[5]);

    if ((switches & 16) != 0)
    {
        // Every single dab at the first points, with a limit smaller than the target.
        SxImageAlphaByte mask (40, 30), limit (20, 15);
        SxImageRgbaBytes source (30, 20), paint (8, 8);
        auto map = SxHeightMap::create (40, 30);
        const SxBounds area { settings[2], settings[3], settings[4], settings[5] };
        paint.fill (0xff102030u);

        for (const auto& stroke : strokes)
            for (size_t i = 0; i < std::min<size_t> (stroke.mLine.size(), 4); ++i)
            {
                // The opacity doubles as the tip scale (held to 4, as a brush tool would).
                const float tipScale = std::isnan (stroke.mOpacity) ? stroke.mOpacity : std::clamp (stroke.mOpacity, -1.0f, 4.0f);
                const auto& p = stroke.mLine[i];
                paintBrushDab (mask, &limit, p, (uint8_t) stroke.mColor, *brush, tipScale);
                eraseBrushDab (mask, &limit, p, *brush, stroke.mOpacity);
                paintBrushDabColor (canvas, &limit, p, stroke.mColor, *brush, tipScale);
                eraseBrushDabRgbaAlpha (canvas, &limit, p, *brush);
                paintBrushDabFromImage (canvas, source, &limit, p, *brush, &area, tipScale);
                paintBrushDabHeightMap (*map, &limit, p, stroke.mOpacity, *brush);
                pencilDab (canvas, p, stroke.mColor, *brush, stroke.mOpacity, settings[2], &texture);
                wetPaintDab (canvas, paint, p, *brush, stroke.mOpacity, stroke.mDiameter, settings[5], nullptr);
            }

        applyTextureToAlpha (canvas, canvas, texture, settings[3], settings[2], (flags & 2) != 0);
        applyTextureToMask (mask, texture, settings[3], settings[2], (flags & 1) != 0, settings[4]);
    }

    return 0;
}
