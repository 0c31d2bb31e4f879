/*
 * Builds the value tables of three paper effects: creases, fold grids and crumpled sheets. Each
 * get function fills a new vector and returns it by value, in the order of its push_back calls.
 * Entries are put together from small helpers: paper describes the sheet, onPhoto, onColour or
 * onPaper adds what lies behind it, light and withShadow make the lamps, crease and fold the
 * lines. The helpers take and return copies, so a base preset can be altered for a variant and
 * still be added unchanged. Fields that no helper sets keep the defaults of their own type.
 */
#include "BuiltInPresetValues.h"

// The built-in presets. A variant ("Gold Light", "Down"/"Up", "CreaseTool", "Blue
// Shadow") is its base preset with only what its name says changed; the rest vary the
// texture, background, paper, depth, crinkle, perspective, lights and shadows so that
// every preset of an effect looks its own.

namespace
{
//==============================================================================
// Light colours and directions (azimuth in turns: -0.375 upper left, -0.25 top,
// -0.125 upper right, 0 right, 0.25 bottom, 0.5 left).
constexpr PresetRgb white = 0xffffff;
// Colours are written 0xRRGGBB. A named colour can serve several tables: changing this one alters
// Crease 03 Gold Light, Fold 04 Gold Light and Crumple 11 GoldLight together.
constexpr PresetRgb gold = 0xffb238;
constexpr PresetRgb beige = 0xf0d2a2;
constexpr PresetRgb blue = 0x6f9dff;
constexpr PresetRgb orange = 0xff8a2a;
// Meant for shadowColour, as in Fold 19 Blue Shadow, and not for a light's own colour.
constexpr PresetRgb shadowBlue = 0x0c2ed0;

// Steps of an eighth of a turn, growing clockwise from the right. The bottom has no name here, so
// Fold 18 writes it as 0.25f.
constexpr float upperLeft = -0.375f, top = -0.25f, upperRight = -0.125f, right = 0.0f, left = 0.5f;

/** A light with its shadow, the values the light tool shows first. */
PresetLight light (float azimuth, float elevation = 0.5f, PresetRgb colour = white, float strength = 0.5f)
{
    // Defaults fill in from the right, so a caller that wants another strength has to spell out
    // elevation and colour too; that is why many entries pass white. light (upperLeft) alone means
    // elevation 0.5, white, strength 0.5.
    PresetLight l;
    l.azimuth = azimuth;
    l.elevation = elevation;
    l.colour = colour;
    l.strength = strength;
    return l;
}

/** The same light with a drop shadow of that colour, strength, height and softness. */
PresetLight withShadow (PresetLight l, float strength, float height, float softness, PresetRgb colour = 0x000000)
{
    // Only the shadow fields change, so the call wraps a finished light. A light that is not
    // wrapped, as in Crease 19 and Crumple 20, keeps the shadow defaults of PresetLight.
    l.shadowStrength = strength;
    l.shadowHeight = height;
    l.shadowSoftness = softness;
    l.shadowColour = colour;
    return l;
}

/** The preset with every light in another colour. */
template <typename Preset>
Preset withLightColour (Preset preset, const char* name, PresetRgb colour)
{
    // preset is a copy, so the base stays as it was and can be added after its variant. This works
    // for any preset type that has a name and lights.
    preset.name = name;

    // Replaces the colour of each light, including any tint it had, while direction, strength and
    // shadow stay the same. The shadow colour is a separate field and is not touched.
    for (auto& l : preset.lights)
        l.colour = colour;

    return preset;
}

/** A crease ("Crease" style) or fold ("Fold" style) from (x1, y1) to (x2, y2). */
PresetCrease crease (float x1, float y1, float x2, float y2, float depth, int up, float crinkle = 0.5f, float width = 0.25f)
{
    // Beware of the order: the arguments run depth, up, crinkle, width, but the fields run depth,
    // width, up, crinkle. The 0 after the end point selects the "Crease" style. The tables keep
    // coordinates between 0 and 1000.
    return { x1, y1, x2, y2, 0, depth, width, up, crinkle, 0.5f };
}

// Takes its arguments in the same order as crease but has other defaults: crinkle 0.3 instead of
// 0.5 and width 0.3 instead of 0.25. Its fixed last value differs as well, so swapping one helper
// for the other in a table changes more than the style.
PresetCrease fold (float x1, float y1, float x2, float y2, float depth, int up, float crinkle = 0.3f, float width = 0.3f)
{
    return { x1, y1, x2, y2, 1, depth, width, up, crinkle, 0.35f };
}

/** Paper settings: picture size, perspective, variation and texture. */
PresetPaper paper (float imageSize, float perspective, float variation, const char* texture, float textureStrength, float textureScale)
{
    // Five of the six arguments are plain floats, so a swapped pair still compiles. Within each
    // table no two separate presets share a variation value; only variants made from one base do.
    // Pick an unused value for a new preset. The background is left at its default here, and each
    // entry sets it by wrapping this call.
    PresetPaper p;
    p.imageSize = imageSize;
    p.perspective = perspective;
    p.variation = variation;
    p.texture = texture;
    p.textureStrength = textureStrength;
    p.textureScale = textureScale;
    return p;
}

/** ... on the photo itself. */
PresetPaper onPhoto (PresetPaper p)
{
    // Style 0 needs no further values, so the colour and paper fields stay at their defaults.
    p.backgroundStyle = 0;
    return p;
}

/** ... on a plain colour. */
PresetPaper onColour (PresetPaper p, PresetRgb colour, float strength = 1.0f)
{
    // Style 1 reads as a plain colour; the strength is 1 unless given, and the tables here rely on
    // that.
    p.backgroundStyle = 1;
    p.backgroundColour = colour;
    p.backgroundStrength = strength;
    return p;
}

/** ... on a background paper, tinted when tintStrength is above 0. */
PresetPaper onPaper (PresetPaper p, const char* backgroundPaper, PresetRgb tint = white, float tintStrength = 0.0f)
{
    // Style 2 names its paper by text, so the compiler does not notice a misspelt name. With the
    // default tintStrength of 0 the white tint is meant to have no effect; Crease 08, Fold 08 and
    // Crumple 05 pass 0xe0b070 at 0.3 instead.
    p.backgroundStyle = 2;
    p.backgroundPaper = backgroundPaper;
    p.paperTint = tint;
    p.paperTintStrength = tintStrength;
    return p;
}
} // namespace

//==============================================================================
std::vector<CreasePresetValues> getCreasePresetValues()
{
    // Built afresh on each call, so the caller owns the result and may change it without affecting
    // later calls.
    std::vector<CreasePresetValues> t;

    // How to read an entry: name, paper with background, lines, lights. This one has picture size
    // 0.9, perspective 0.3, variation 0.12 and limestone_t at strength 0.35 and scale 0.5 on
    // 0xf4f1ea. Three creases and one fold follow, then a single light from the upper left whose
    // shadow has strength 0.55, height 9 and softness 10.
    t.push_back ({ "Crease 01", onColour (paper (0.9f, 0.3f, 0.12f, "limestone_t", 0.35f, 0.5f), 0xf4f1ea), { crease (0, 180, 1000, 640, 0.5f, 1), crease (250, 0, 560, 1000, 0.45f, 0), fold (0, 820, 1000, 330, 0.4f, 1), crease (680, 0, 1000, 420, 0.35f, 0) }, { withShadow (light (upperLeft), 0.55f, 9.0f, 10.0f) } });

    // The two diagonals raise the crinkle to 0.6; the third line leaves it out and gets 0.5.
    t.push_back ({ "Crease 02", onPaper (paper (0.88f, 0.35f, 0.31f, "coldpress_t", 0.45f, 0.45f), "PaperTexture_02"), { crease (0, 0, 1000, 1000, 0.55f, 1, 0.6f), crease (1000, 0, 0, 1000, 0.5f, 0, 0.6f), crease (0, 520, 1000, 470, 0.35f, 1) }, { withShadow (light (upperLeft, 0.45f), 0.65f, 11.0f, 12.0f) } });

    // Kept in a named constant because it is used twice. The variant goes into the list before its
    // base, and the same order holds for the other pairs in these tables, so keep it for new ones.
    const CreasePresetValues crease03 { "Crease 03", onColour (paper (0.86f, 0.4f, 0.47f, "roughwatercolor_t", 0.5f, 0.4f), 0x2b2b2e), { fold (0, 250, 750, 0, 0.55f, 1), fold (0, 600, 1000, 100, 0.5f, 0), fold (250, 1000, 1000, 450, 0.55f, 1) }, { withShadow (light (upperRight, 0.55f, white, 0.6f), 0.7f, 10.0f, 12.0f) } };
    t.push_back (withLightColour (crease03, "Crease 03 Gold Light", gold));
    t.push_back (crease03);

    // The five creases share the start point (500, 480) and spread out like a star. To move its
    // centre, change all five.
    t.push_back ({ "Crease 04", onPaper (paper (0.88f, 0.3f, 0.58f, "hotpress_t", 0.3f, 0.5f), "PaperTexture_04"), { crease (500, 480, 0, 0, 0.5f, 1), crease (500, 480, 1000, 80, 0.5f, 0), crease (500, 480, 80, 1000, 0.45f, 0), crease (500, 480, 960, 1000, 0.5f, 1), crease (500, 480, 1000, 560, 0.4f, 1) }, { withShadow (light (top, 0.5f), 0.6f, 10.0f, 14.0f) } });

    t.push_back ({ "Crease 05", onPhoto (paper (0.92f, 0.45f, 0.73f, "laid_t", 0.4f, 0.55f)), { crease (0, 120, 1000, 380, 0.6f, 1, 0.7f), crease (120, 0, 330, 1000, 0.55f, 0, 0.7f), crease (0, 700, 1000, 560, 0.5f, 0, 0.7f), crease (620, 0, 900, 1000, 0.6f, 1, 0.7f), crease (0, 960, 560, 0, 0.45f, 1, 0.7f), crease (400, 1000, 1000, 820, 0.5f, 0, 0.7f) }, { withShadow (light (upperLeft, 0.4f, white, 0.55f), 0.5f, 8.0f, 10.0f) } });

    // To reach the last argument, width 0.35, each line must also state its crinkle, even where
    // the default would do.
    t.push_back ({ "Crease 06", onPaper (paper (0.9f, 0.2f, 0.86f, "roughwatercolor_t", 0.55f, 0.35f), "PaperTexture_05"), { crease (0, 300, 1000, 420, 0.3f, 1, 0.35f, 0.35f), crease (380, 0, 420, 1000, 0.3f, 0, 0.35f, 0.35f), crease (0, 850, 700, 1000, 0.25f, 1, 0.35f, 0.35f) }, { withShadow (light (upperLeft, 0.6f, white, 0.45f), 0.45f, 7.0f, 14.0f) } });

    // One deep fold from corner to corner, with a small crease cutting off each of the two other
    // corners. The low light, at elevation 0.35, goes with a tall shadow of height 13.
    t.push_back ({ "Crease 07", onColour (paper (0.84f, 0.5f, 0.09f, "limestone_t", 0.3f, 0.6f), 0x4a4e57), { fold (0, 1000, 1000, 0, 0.75f, 1, 0.25f, 0.4f), crease (0, 380, 300, 0, 0.4f, 0), crease (700, 1000, 1000, 640, 0.4f, 0) }, { withShadow (light (upperLeft, 0.35f, white, 0.65f), 0.8f, 13.0f, 8.0f) } });

    // Two folds each way near one third and two thirds divide the sheet into nine fields. The ends
    // differ slightly, such as 330 against 345, so the folds are not perfectly straight.
    t.push_back ({ "Crease 08", onPaper (paper (0.88f, 0.3f, 0.22f, "parchment", 0.55f, 0.5f), "PaperTexture_03", 0xe0b070, 0.3f), { fold (0, 330, 1000, 345, 0.45f, 1), fold (0, 680, 1000, 660, 0.45f, 0), fold (340, 0, 325, 1000, 0.4f, 0), fold (670, 0, 685, 1000, 0.4f, 1) }, { withShadow (light (upperLeft, 0.5f, 0xfff2dd), 0.6f, 9.0f, 11.0f) } });

    // Four short creases cut the corners and a shallow one runs through the middle. Only the light
    // differs in the beige variant, so edits here reach both presets.
    const CreasePresetValues crease09 { "Crease 09", onColour (paper (0.88f, 0.35f, 0.64f, "linen_t", 0.45f, 0.45f), 0xdcd6cc), { crease (0, 300, 300, 0, 0.6f, 1, 0.4f), crease (700, 0, 1000, 300, 0.55f, 0, 0.4f), crease (0, 720, 280, 1000, 0.55f, 0, 0.4f), crease (1000, 700, 700, 1000, 0.6f, 1, 0.4f), crease (0, 500, 1000, 500, 0.3f, 1, 0.3f) }, { withShadow (light (upperRight, 0.5f, white, 0.55f), 0.6f, 10.0f, 12.0f) } };
    t.push_back (withLightColour (crease09, "Crease 09 BeigeLight", beige));
    t.push_back (crease09);

    // Folds at 200, 400, 600 and 800 make five equal strips, and up alternates 1, 0, 1, 0 as in an
    // accordion. A fifth fold would need new spacing and the next value in that alternation.
    t.push_back ({ "Crease 10", onPaper (paper (0.88f, 0.4f, 0.41f, "cotton_t", 0.4f, 0.5f), "PaperTexture_07"), { fold (200, 0, 200, 1000, 0.4f, 1), fold (400, 0, 400, 1000, 0.4f, 0), fold (600, 0, 600, 1000, 0.4f, 1), fold (800, 0, 800, 1000, 0.4f, 0) }, { withShadow (light (upperLeft, 0.6f, white, 0.45f), 0.6f, 10.0f, 10.0f) } });

    t.push_back ({ "Crease 11", onPaper (paper (0.9f, 0.3f, 0.95f, "crumpled", 0.6f, 0.5f), "PaperTexture_08"), { crease (100, 0, 260, 420, 0.45f, 1, 0.8f), crease (0, 560, 480, 380, 0.5f, 0, 0.8f), crease (520, 100, 900, 520, 0.45f, 0, 0.8f), crease (600, 1000, 1000, 640, 0.5f, 1, 0.8f), crease (300, 1000, 420, 620, 0.4f, 1, 0.8f), crease (700, 0, 1000, 180, 0.4f, 0, 0.8f) }, { withShadow (light (upperLeft, 0.45f), 0.55f, 8.0f, 12.0f) } });

    // The five folds start at the corner (0, 1000) and fan out from there, so that point has to
    // stay the same in each.
    t.push_back ({ "Crease 12", onPaper (paper (0.86f, 0.35f, 0.17f, "felt_t", 0.35f, 0.55f), "PaperTexture_09"), { fold (0, 1000, 1000, 0, 0.5f, 1), fold (0, 1000, 1000, 500, 0.45f, 0), fold (0, 1000, 500, 0, 0.45f, 0), fold (0, 1000, 1000, 840, 0.4f, 1), fold (0, 1000, 180, 0, 0.4f, 1) }, { withShadow (light (upperRight, 0.5f), 0.65f, 11.0f, 12.0f) } });

    // Wide and shallow: width 0.7 is the largest in this table and depth only 0.35, matched by a
    // very soft shadow of softness 18.
    t.push_back ({ "Crease 13", onPaper (paper (0.9f, 0.25f, 0.53f, "tissue", 0.6f, 0.5f), "PaperTexture_06"), { fold (0, 400, 1000, 250, 0.35f, 1, 0.2f, 0.7f), fold (300, 0, 700, 1000, 0.35f, 0, 0.2f, 0.7f) }, { withShadow (light (top, 0.6f, 0xfff0f0, 0.5f), 0.45f, 8.0f, 18.0f) } });

    // The cross and the diagonal meet at (500, 500). The Blue Light variant takes over the lines
    // unchanged.
    const CreasePresetValues crease14 { "Crease 14", onColour (paper (0.88f, 0.35f, 0.79f, "felt_t", 0.4f, 0.45f), 0xeceff3), { crease (0, 500, 1000, 500, 0.55f, 1, 0.5f), crease (500, 0, 500, 1000, 0.55f, 0, 0.5f), crease (0, 0, 1000, 1000, 0.35f, 1, 0.6f) }, { withShadow (light (upperLeft, 0.5f, white, 0.6f), 0.6f, 10.0f, 12.0f) } };
    t.push_back (withLightColour (crease14, "Crease 14 Blue Light", blue));
    t.push_back (crease14);

    // The lines close a triangle with corners (500, 0), (0, 850) and (1000, 850). Each corner is
    // written in two lines, so moving one means editing both.
    t.push_back ({ "Crease 15", onPaper (paper (0.86f, 0.35f, 0.27f, "sandstone_t", 0.45f, 0.5f), "PaperTexture_10"), { crease (500, 0, 0, 850, 0.5f, 1), crease (500, 0, 1000, 850, 0.5f, 0), crease (0, 850, 1000, 850, 0.45f, 1) }, { withShadow (light (upperLeft, 0.5f), 0.6f, 10.0f, 10.0f) } });

    // The strongest view in this table: perspective 0.85 together with the lowest light, elevation
    // 0.3, and the strongest and tallest shadow on a nearly black ground.
    t.push_back ({ "Crease 16", onColour (paper (0.82f, 0.85f, 0.36f, "pebble_t", 0.35f, 0.5f), 0x101012), { crease (0, 250, 1000, 700, 0.7f, 1, 0.6f), crease (200, 1000, 850, 0, 0.7f, 0, 0.6f), crease (0, 650, 600, 1000, 0.6f, 1, 0.6f) }, { withShadow (light (upperLeft, 0.3f, white, 0.7f), 0.85f, 14.0f, 6.0f) } });

    t.push_back ({ "Crease 17", onPaper (paper (0.88f, 0.35f, 0.68f, "mulberry_t", 0.6f, 0.4f), "PaperTexture_12"), { crease (0, 150, 1000, 450, 0.5f, 1, 0.95f), crease (150, 1000, 700, 0, 0.5f, 0, 0.95f), crease (0, 800, 1000, 900, 0.45f, 0, 0.95f), crease (850, 0, 1000, 1000, 0.4f, 1, 0.95f) }, { withShadow (light (upperLeft, 0.55f), 0.6f, 9.0f, 12.0f) } });

    // Two lights, warm from the upper left and cooler from the upper right, each with its own
    // shadow. The second has less strength and a fainter shadow, so the first one leads.
    t.push_back ({ "Crease 18", onPaper (paper (0.88f, 0.4f, 0.45f, "canvasboard_t", 0.4f, 0.5f), "PaperTexture_11"), { crease (0, 200, 1000, 800, 0.55f, 1), crease (0, 800, 1000, 200, 0.55f, 0), crease (500, 0, 500, 1000, 0.4f, 1) }, { withShadow (light (upperLeft, 0.5f, 0xffd9a0, 0.5f), 0.5f, 9.0f, 12.0f), withShadow (light (upperRight, 0.4f, 0xa8c8ff, 0.45f), 0.35f, 7.0f, 14.0f) } });

    // Picture size 1.0 is the largest in this table, and this light is the only one here that has
    // no withShadow around it.
    t.push_back ({ "Crease 19", onPhoto (paper (1.0f, 0.3f, 0.04f, "hotpress_t", 0.5f, 0.5f)), { crease (0, 350, 1000, 250, 0.5f, 1), crease (0, 750, 1000, 800, 0.5f, 0), crease (350, 0, 300, 1000, 0.45f, 0), crease (720, 0, 760, 1000, 0.45f, 1) }, { light (upperLeft, 0.5f, white, 0.55f) } });

    // The two shallow creases end on the main fold at x 500, one from each side. If the fold
    // moves, their ends at 500 must follow. The light comes from the right, across the fold.
    t.push_back ({ "Crease 20", onPaper (paper (0.86f, 0.5f, 0.57f, "laid_t", 0.35f, 0.5f), "PaperTexture_14"), { fold (500, 0, 500, 1000, 0.8f, 0, 0.2f, 0.45f), crease (0, 200, 500, 260, 0.3f, 1, 0.6f), crease (500, 780, 1000, 700, 0.3f, 1, 0.6f) }, { withShadow (light (right, 0.45f, white, 0.6f), 0.7f, 12.0f, 10.0f) } });

    // The two folds run parallel, each going 700 along and 700 across, and the crease meets them
    // at a right angle.
    t.push_back ({ "Crease 21", onPaper (paper (0.86f, 0.4f, 0.91f, "cotton_t", 0.4f, 0.55f), "PaperTexture_15"), { fold (0, 300, 700, 1000, 0.55f, 1), fold (300, 0, 1000, 700, 0.55f, 1), crease (0, 1000, 1000, 0, 0.4f, 0) }, { withShadow (light (upperLeft, 0.45f, 0xfff4e6, 0.6f), 0.7f, 11.0f, 10.0f) } });

    // Seven creases, the most of any entry in this table: four in one direction, then three in the
    // other.
    t.push_back ({ "Crease 22", onPaper (paper (0.88f, 0.4f, 0.62f, "ribbed_t", 0.45f, 0.5f), "PaperTexture_16"), { crease (0, 100, 1000, 300, 0.5f, 1), crease (0, 400, 1000, 250, 0.45f, 0), crease (0, 600, 1000, 750, 0.5f, 1), crease (0, 900, 1000, 700, 0.45f, 0), crease (150, 0, 250, 1000, 0.4f, 0), crease (800, 0, 650, 1000, 0.4f, 1), crease (450, 0, 550, 1000, 0.35f, 1) }, { withShadow (light (upperLeft, 0.5f), 0.6f, 10.0f, 12.0f) } });

    return t;
}

//==============================================================================
namespace
{
/** A fold grid: columns, rows, direction, width, neatness, depth and crinkle. */
FoldPresetValues grid (const char* name, PresetPaper p, float columns, float rows, int direction, float width, float neatness, float depth, float crinkle, std::vector<PresetLight> lights)
{
    // creases is not filled here, so a fold grid has no extra lines unless a caller adds them
    // afterwards, as Fold 11 CreaseTool does. The vector of lights is a by-value parameter and can
    // be moved into the result.
    FoldPresetValues f;
    f.name = name;
    f.paper = p;
    f.columns = columns;
    f.rows = rows;
    f.direction = direction;
    f.foldWidth = width;
    f.neatness = neatness;
    f.depth = depth;
    f.crinkle = crinkle;
    f.lights = std::move (lights);
    return f;
}
} // namespace

std::vector<FoldPresetValues> getFoldPresetValues()
{
    std::vector<FoldPresetValues> t;

    // After the paper come columns, rows, direction, width, neatness, depth and crinkle: here a 2
    // by 1 grid in direction 1 with 0.5, 0.6, 0.45 and 0.35. The numbers are told apart by
    // position alone, so compare them with grid before editing.
    t.push_back (grid ("Fold 01", onColour (paper (0.9f, 0.3f, 0.15f, "limestone_t", 0.35f, 0.5f), 0xf4f1ea), 2, 1, 1, 0.5f, 0.6f, 0.45f, 0.35f, { withShadow (light (upperLeft), 0.55f, 9.0f, 10.0f) }));
    t.push_back (grid ("Fold 02", onPaper (paper (0.88f, 0.35f, 0.33f, "coldpress_t", 0.45f, 0.45f), "PaperTexture_02"), 3, 2, 1, 0.45f, 0.5f, 0.5f, 0.4f, { withShadow (light (upperLeft, 0.45f), 0.65f, 11.0f, 12.0f) }));
    t.push_back (grid ("Fold 03", onPhoto (paper (0.9f, 0.45f, 0.52f, "laid_t", 0.4f, 0.5f)), 1, 1, 0, 0.6f, 0.7f, 0.6f, 0.3f, { withShadow (light (upperRight, 0.45f, white, 0.55f), 0.55f, 9.0f, 10.0f) }));

    const auto fold04 = grid ("Fold 04", onColour (paper (0.86f, 0.35f, 0.71f, "roughwatercolor_t", 0.45f, 0.4f), 0x2b2b2e), 2, 2, 1, 0.5f, 0.55f, 0.5f, 0.35f, { withShadow (light (upperLeft, 0.5f, white, 0.6f), 0.7f, 10.0f, 12.0f) });
    t.push_back (withLightColour (fold04, "Fold 04 Gold Light", gold));
    t.push_back (fold04);

    // Zero is a valid count: this preset has 4 columns and 0 rows, the next one 0 columns and 2
    // rows. Code that reads these values must not divide by them unchecked.
    t.push_back (grid ("Fold 05", onPaper (paper (0.88f, 0.4f, 0.26f, "hotpress_t", 0.3f, 0.5f), "PaperTexture_04"), 4, 0, 1, 0.55f, 0.7f, 0.45f, 0.25f, { withShadow (light (upperLeft, 0.55f, white, 0.45f), 0.6f, 10.0f, 12.0f) }));
    t.push_back (grid ("Fold 06", onPaper (paper (0.88f, 0.35f, 0.44f, "cotton_t", 0.4f, 0.5f), "PaperTexture_07"), 0, 2, 1, 0.55f, 0.65f, 0.5f, 0.3f, { withShadow (light (top, 0.5f), 0.6f, 10.0f, 12.0f) }));

    const auto fold07 = grid ("Fold 07", onColour (paper (0.88f, 0.4f, 0.61f, "linen_t", 0.4f, 0.45f), 0xe4e7ec), 3, 2, 1, 0.5f, 0.5f, 0.55f, 0.35f, { withShadow (light (upperLeft, 0.45f, white, 0.6f), 0.6f, 10.0f, 11.0f) });
    // The base itself is not added, so the list has a Down and an Up preset but no plain "Fold
    // 07". Their names show that direction 1 is down and 0 is up.
    auto fold07Down = fold07;
    fold07Down.name = "Fold 07 Down";
    // The base already has direction 1; setting it again keeps the name true if the base is ever
    // changed.
    fold07Down.direction = 1;
    auto fold07Up = fold07;
    fold07Up.name = "Fold 07 Up";
    fold07Up.direction = 0;
    t.push_back (fold07Down);
    t.push_back (fold07Up);

    // This preset and the next mark the two ends of the range: neatness 0.2 with crinkle 0.85
    // here, then neatness 0.95 with crinkle 0.15.
    t.push_back (grid ("Fold 08", onPaper (paper (0.88f, 0.35f, 0.83f, "parchment", 0.55f, 0.5f), "PaperTexture_03", 0xe0b070, 0.3f), 2, 2, 0, 0.55f, 0.2f, 0.55f, 0.85f, { withShadow (light (upperLeft, 0.5f, 0xfff2dd), 0.6f, 9.0f, 11.0f) }));
    t.push_back (grid ("Fold 09", onPaper (paper (0.9f, 0.25f, 0.07f, "hotpress_t", 0.25f, 0.5f), "PaperTexture_08"), 3, 3, 1, 0.4f, 0.95f, 0.3f, 0.15f, { withShadow (light (upperLeft, 0.55f), 0.5f, 8.0f, 12.0f) }));

    const auto fold10 = grid ("Fold 10", onColour (paper (0.88f, 0.35f, 0.39f, "linen_t", 0.45f, 0.45f), 0xd9d2c5), 2, 3, 0, 0.5f, 0.6f, 0.5f, 0.4f, { withShadow (light (upperRight, 0.5f, white, 0.55f), 0.6f, 10.0f, 12.0f) });
    t.push_back (withLightColour (fold10, "Fold 10 BeigeLight", beige));
    t.push_back (fold10);

    const auto fold11 = grid ("Fold 11", onPaper (paper (0.88f, 0.35f, 0.93f, "felt_t", 0.35f, 0.55f), "PaperTexture_05"), 1, 1, 1, 0.55f, 0.6f, 0.5f, 0.35f, { withShadow (light (upperLeft, 0.5f), 0.6f, 10.0f, 12.0f) });
    auto fold11CreaseTool = fold11;
    fold11CreaseTool.name = "Fold 11 CreaseTool";
    // Replaces the empty list after the copy was made, so the plain Fold 11 stays without creases.
    // The two diagonals at depth 0.8 and two corner lines at 0.7 are deeper than the grid below
    // them, which has 0.5.
    fold11CreaseTool.creases = { fold (0, 0, 1000, 1000, 0.8f, 1, 0.5f, 0.6f), fold (1000, 0, 0, 1000, 0.8f, 0, 0.5f, 0.6f), crease (0, 250, 250, 0, 0.7f, 1, 0.7f, 0.5f), crease (750, 1000, 1000, 750, 0.7f, 0, 0.7f, 0.5f) };
    t.push_back (fold11CreaseTool);
    t.push_back (fold11);

    t.push_back (grid ("Fold 12", onColour (paper (0.86f, 0.4f, 0.19f, "pebble_t", 0.35f, 0.5f), 0x33363c), 4, 3, 1, 0.3f, 0.6f, 0.45f, 0.3f, { withShadow (light (upperLeft, 0.4f, white, 0.65f), 0.75f, 12.0f, 9.0f) }));
    // Width 0.85 is the widest fold in this table, paired with a shallow depth of 0.4 and a soft
    // shadow.
    t.push_back (grid ("Fold 13", onPaper (paper (0.9f, 0.25f, 0.48f, "tissue", 0.6f, 0.5f), "PaperTexture_06"), 1, 2, 0, 0.85f, 0.8f, 0.4f, 0.2f, { withShadow (light (top, 0.6f, 0xfff0f0, 0.5f), 0.45f, 8.0f, 18.0f) }));
    t.push_back (grid ("Fold 14", onPaper (paper (0.84f, 0.8f, 0.66f, "sandstone_t", 0.4f, 0.5f), "PaperTexture_13"), 2, 2, 0, 0.5f, 0.5f, 0.65f, 0.4f, { withShadow (light (upperLeft, 0.35f, white, 0.65f), 0.8f, 13.0f, 8.0f) }));
    t.push_back (grid ("Fold 15", onPaper (paper (0.86f, 0.45f, 0.29f, "mulberry_t", 0.5f, 0.45f), "PaperTexture_09"), 3, 1, 1, 0.6f, 0.45f, 0.7f, 0.5f, { withShadow (light (upperRight, 0.45f), 0.65f, 11.0f, 12.0f) }));
    t.push_back (grid ("Fold 16", onPaper (paper (0.88f, 0.35f, 0.55f, "ribbed_t", 0.4f, 0.5f), "PaperTexture_10"), 5, 1, 0, 0.45f, 0.6f, 0.35f, 0.3f, { withShadow (light (top, 0.55f, white, 0.45f), 0.6f, 10.0f, 12.0f) }));
    // The name mentions the light, but there is no plain partner in the list, so the colour is
    // passed directly to light instead of through withLightColour.
    t.push_back (grid ("Fold 17 Orange Light", onColour (paper (0.88f, 0.4f, 0.77f, "canvasboard_t", 0.4f, 0.5f), 0x1c1c22), 2, 2, 1, 0.5f, 0.5f, 0.55f, 0.4f, { withShadow (light (upperLeft, 0.45f, orange, 0.65f), 0.7f, 11.0f, 10.0f) }));
    // The three lights fade in turn, with strengths 0.55, 0.45 and 0.35 and shadow strengths 0.6,
    // 0.4 and 0.3. The last one shines from the bottom.
    t.push_back (grid ("Fold 18 Blue Lights", onColour (paper (0.88f, 0.45f, 0.36f, "limestone_t", 0.35f, 0.5f), 0x14182a), 3, 2, 0, 0.5f, 0.55f, 0.55f, 0.35f, { withShadow (light (upperLeft, 0.45f, blue, 0.55f), 0.6f, 10.0f, 12.0f), withShadow (light (upperRight, 0.35f, 0x4f7dff, 0.45f), 0.4f, 8.0f, 14.0f), withShadow (light (0.25f, 0.3f, 0x9fc3ff, 0.35f), 0.3f, 6.0f, 14.0f) }));

    // Picture size 0.76 is the smallest in these tables and leaves a wide pale border around it,
    // where both full-strength shadows, height 15 and softness 22, have room to show.
    const auto fold19 = grid ("Fold 19", onColour (paper (0.76f, 0.35f, 0.58f, "coldpress_t", 0.4f, 0.5f), 0xf7f7f7), 2, 1, 0, 0.5f, 0.6f, 0.5f, 0.35f, { withShadow (light (upperLeft, 0.3f, white, 0.55f), 1.0f, 15.0f, 22.0f), withShadow (light (upperRight, 0.3f, white, 0.3f), 1.0f, 15.0f, 22.0f) });
    auto fold19BlueShadow = fold19;
    fold19BlueShadow.name = "Fold 19 Blue Shadow";

    // withLightColour would tint the light itself, so the shadow colour is set here by hand. Both
    // lights cast a shadow, and each needs the change; otherwise one shadow would stay black.
    for (auto& l : fold19BlueShadow.lights)
        l.shadowColour = shadowBlue;

    t.push_back (fold19BlueShadow);
    t.push_back (fold19);

    // Many thin folds: 10 columns and 8 rows at width 0.08, the narrowest in this table, which
    // read as lines more than as folded areas.
    t.push_back (grid ("Fold 20 Lines", onPaper (paper (0.9f, 0.3f, 0.12f, "hotpress_t", 0.3f, 0.5f), "PaperTexture_01"), 10, 8, 1, 0.08f, 0.8f, 0.35f, 0.15f, { withShadow (light (upperLeft, 0.5f), 0.55f, 9.0f, 12.0f) }));
    return t;
}

//==============================================================================
namespace
{
/** A crumpled sheet: scale, depth and crinkle, with a few creases drawn over it. */
CrumplePresetValues crumple (const char* name, PresetPaper p, float scale, float depth, float crinkleAmount, std::vector<PresetCrease> creases, std::vector<PresetLight> lights)
{
    // Both vectors are by-value parameters, so they can be moved into the result without touching
    // anything the caller holds.
    CrumplePresetValues c;
    c.name = name;
    c.paper = p;
    c.scale = scale;
    c.depth = depth;
    c.crinkle = crinkleAmount;
    c.creases = std::move (creases);
    c.lights = std::move (lights);
    return c;
}
} // namespace

std::vector<CrumplePresetValues> getCrumplePresetValues()
{
    std::vector<CrumplePresetValues> t;

    // After the paper come scale, depth and crinkle, here 0.25, 0.45 and 0.4. They belong to the
    // crumpled sheet; the lines that follow carry their own depth and crinkle. Each entry in this
    // table adds two or three such lines.
    t.push_back (crumple ("Crumple 01", onColour (paper (0.9f, 0.3f, 0.14f, "limestone_t", 0.35f, 0.5f), 0xf4f1ea), 0.25f, 0.45f, 0.4f, { crease (0, 300, 1000, 620, 0.5f, 1), crease (420, 0, 600, 1000, 0.45f, 0) }, { withShadow (light (upperLeft), 0.55f, 9.0f, 10.0f) }));
    t.push_back (crumple ("Crumple 02", onPaper (paper (0.88f, 0.35f, 0.37f, "coldpress_t", 0.45f, 0.45f), "PaperTexture_02"), 0.35f, 0.55f, 0.55f, { crease (0, 0, 1000, 1000, 0.55f, 1, 0.6f), crease (1000, 100, 100, 1000, 0.5f, 0, 0.6f) }, { withShadow (light (upperLeft, 0.45f), 0.65f, 11.0f, 12.0f) }));
    // Scale 0.15 is the smallest in this table; the largest, 0.5, is used by Crumple 04 and
    // Crumple 15.
    t.push_back (crumple ("Crumple 03", onPhoto (paper (0.92f, 0.4f, 0.59f, "laid_t", 0.4f, 0.55f)), 0.15f, 0.35f, 0.3f, { crease (0, 500, 1000, 420, 0.45f, 1), crease (300, 0, 250, 1000, 0.4f, 0), crease (750, 0, 820, 1000, 0.4f, 1) }, { withShadow (light (upperRight, 0.5f, white, 0.55f), 0.5f, 8.0f, 10.0f) }));
    t.push_back (crumple ("Crumple 04", onColour (paper (0.86f, 0.45f, 0.81f, "roughwatercolor_t", 0.45f, 0.4f), 0x2b2b2e), 0.5f, 0.7f, 0.6f, { fold (0, 700, 1000, 200, 0.6f, 1), crease (200, 0, 900, 1000, 0.5f, 0) }, { withShadow (light (upperLeft, 0.45f, white, 0.6f), 0.75f, 11.0f, 11.0f) }));
    t.push_back (crumple ("Crumple 05", onPaper (paper (0.88f, 0.35f, 0.23f, "parchment", 0.55f, 0.5f), "PaperTexture_03", 0xe0b070, 0.3f), 0.2f, 0.6f, 0.8f, { crease (0, 250, 1000, 300, 0.5f, 1, 0.8f), crease (0, 750, 1000, 700, 0.5f, 0, 0.8f) }, { withShadow (light (upperLeft, 0.5f, 0xfff2dd), 0.6f, 9.0f, 11.0f) }));
    t.push_back (crumple ("Crumple 06", onPaper (paper (0.9f, 0.25f, 0.66f, "tissue", 0.6f, 0.5f), "PaperTexture_06"), 0.3f, 0.3f, 0.25f, { fold (0, 400, 1000, 600, 0.35f, 1, 0.2f, 0.6f), fold (500, 0, 450, 1000, 0.3f, 0, 0.2f, 0.6f) }, { withShadow (light (top, 0.6f, 0xfff0f0, 0.5f), 0.45f, 8.0f, 18.0f) }));
    // The first crease runs from corner to corner with up 1; the other two are parallel to each
    // other, cross it at right angles and have up 0.
    t.push_back (crumple ("Crumple 07", onPaper (paper (0.88f, 0.4f, 0.44f, "hotpress_t", 0.3f, 0.5f), "PaperTexture_04"), 0.45f, 0.5f, 0.45f, { crease (0, 1000, 1000, 0, 0.55f, 1), crease (0, 350, 650, 1000, 0.45f, 0), crease (350, 0, 1000, 650, 0.45f, 0) }, { withShadow (light (upperRight, 0.5f), 0.6f, 10.0f, 14.0f) }));
    t.push_back (crumple ("Crumple 08", onColour (paper (0.84f, 0.55f, 0.07f, "pebble_t", 0.35f, 0.5f), 0x3c4048), 0.22f, 0.75f, 0.7f, { fold (0, 1000, 1000, 0, 0.7f, 1, 0.3f, 0.4f), crease (0, 200, 600, 0, 0.5f, 0, 0.7f) }, { withShadow (light (upperLeft, 0.35f, white, 0.65f), 0.8f, 13.0f, 8.0f) }));
    // The lines repeat the first two of Crease 17, including the crinkle of 0.95, but as separate
    // numbers: an edit there does not reach this preset.
    t.push_back (crumple ("Crumple 09", onPaper (paper (0.88f, 0.35f, 0.97f, "mulberry_t", 0.6f, 0.4f), "PaperTexture_05"), 0.4f, 0.4f, 0.9f, { crease (0, 150, 1000, 450, 0.5f, 1, 0.95f), crease (150, 1000, 700, 0, 0.5f, 0, 0.95f) }, { withShadow (light (upperLeft, 0.55f), 0.6f, 9.0f, 12.0f) }));
    // Folds at 330 and 660 split the sheet into thirds, and the light from the left falls across
    // them.
    t.push_back (crumple ("Crumple 10", onPaper (paper (0.88f, 0.4f, 0.31f, "cotton_t", 0.4f, 0.5f), "PaperTexture_07"), 0.18f, 0.5f, 0.5f, { fold (330, 0, 330, 1000, 0.5f, 1), fold (660, 0, 660, 1000, 0.5f, 0) }, { withShadow (light (left, 0.5f, white, 0.5f), 0.6f, 10.0f, 10.0f) }));
    t.push_back (crumple ("Crumple 11 GoldLight", onColour (paper (0.86f, 0.4f, 0.52f, "canvasboard_t", 0.4f, 0.5f), 0x1c1c22), 0.3f, 0.55f, 0.5f, { crease (0, 450, 1000, 550, 0.5f, 1), crease (450, 0, 550, 1000, 0.5f, 0) }, { withShadow (light (upperLeft, 0.45f, gold, 0.65f), 0.7f, 11.0f, 10.0f) }));
    // Has the same warm and cool pair of lights as Crease 18, written out again, so a change meant
    // for both has to be made twice.
    t.push_back (crumple ("Crumple 12", onPaper (paper (0.9f, 0.3f, 0.76f, "hotpress_t", 0.3f, 0.5f), "PaperTexture_08"), 0.27f, 0.45f, 0.35f, { crease (0, 600, 1000, 250, 0.5f, 1), crease (600, 0, 300, 1000, 0.45f, 0) }, { withShadow (light (upperLeft, 0.5f, 0xffd9a0, 0.5f), 0.5f, 9.0f, 12.0f), withShadow (light (upperRight, 0.4f, 0xa8c8ff, 0.45f), 0.35f, 7.0f, 14.0f) }));
    t.push_back (crumple ("Crumple 13", onPaper (paper (0.86f, 0.45f, 0.18f, "felt_t", 0.4f, 0.55f), "PaperTexture_09"), 0.38f, 0.65f, 0.3f, { fold (0, 0, 1000, 1000, 0.55f, 0), fold (1000, 0, 0, 1000, 0.55f, 1) }, { withShadow (light (upperRight, 0.45f), 0.65f, 11.0f, 12.0f) }));
    t.push_back (crumple ("Crumple 14", onPaper (paper (0.88f, 0.35f, 0.49f, "crumpled", 0.6f, 0.5f), "PaperTexture_10"), 0.16f, 0.4f, 0.6f, { crease (0, 100, 1000, 900, 0.45f, 1, 0.7f), crease (0, 900, 1000, 100, 0.45f, 0, 0.7f) }, { withShadow (light (upperLeft, 0.5f), 0.6f, 10.0f, 10.0f) }));
    t.push_back (crumple ("Crumple 15", onPaper (paper (0.88f, 0.25f, 0.86f, "linen_t", 0.45f, 0.45f), "PaperTexture_11"), 0.5f, 0.35f, 0.2f, { fold (0, 500, 1000, 500, 0.4f, 1, 0.2f, 0.5f), fold (500, 0, 500, 1000, 0.4f, 0, 0.2f, 0.5f) }, { withShadow (light (top, 0.55f, white, 0.5f), 0.5f, 9.0f, 16.0f) }));
    // A counterpart to Crease 16: the same perspective, ground colour, light and first two
    // creases, combined with the deepest crumple of this table, 0.8.
    t.push_back (crumple ("Crumple 16", onColour (paper (0.82f, 0.85f, 0.28f, "sandstone_t", 0.35f, 0.5f), 0x101012), 0.33f, 0.8f, 0.75f, { crease (0, 250, 1000, 700, 0.7f, 1, 0.6f), crease (200, 1000, 850, 0, 0.7f, 0, 0.6f) }, { withShadow (light (upperLeft, 0.3f, white, 0.7f), 0.85f, 14.0f, 6.0f) }));
    t.push_back (crumple ("Crumple 17", onPaper (paper (0.88f, 0.3f, 0.63f, "linen_t", 0.4f, 0.5f), "PaperTexture_12"), 0.2f, 0.3f, 0.45f, { crease (0, 800, 800, 0, 0.4f, 1), crease (200, 1000, 1000, 200, 0.4f, 0) }, { withShadow (light (upperLeft, 0.55f), 0.6f, 9.0f, 12.0f) }));
    t.push_back (crumple ("Crumple 18", onPaper (paper (0.86f, 0.4f, 0.42f, "ribbed_t", 0.4f, 0.5f), "PaperTexture_14"), 0.42f, 0.6f, 0.55f, { fold (0, 300, 1000, 350, 0.55f, 1), crease (700, 0, 600, 1000, 0.5f, 0) }, { withShadow (light (right, 0.45f, 0xdde8ff, 0.6f), 0.7f, 12.0f, 10.0f) }));
    t.push_back (crumple ("Crumple 19", onPaper (paper (0.86f, 0.4f, 0.09f, "cotton_t", 0.4f, 0.55f), "PaperTexture_15"), 0.24f, 0.5f, 0.65f, { crease (0, 0, 700, 1000, 0.5f, 1), crease (300, 0, 1000, 1000, 0.5f, 0) }, { withShadow (light (upperLeft, 0.45f, 0xfff4e6, 0.6f), 0.7f, 11.0f, 10.0f) }));
    // Like Crease 19, it fills the full picture size on the photo and leaves its light without
    // withShadow.
    t.push_back (crumple ("Crumple 20", onPhoto (paper (1.0f, 0.35f, 0.71f, "hotpress_t", 0.45f, 0.5f)), 0.46f, 0.45f, 0.4f, { crease (0, 380, 1000, 300, 0.45f, 1), crease (0, 760, 1000, 820, 0.45f, 0), crease (520, 0, 480, 1000, 0.4f, 1) }, { light (upperLeft, 0.5f, white, 0.55f) }));
    return t;
}
