#pragma once

// The values of the built-in presets, one table per effect, in the effects' table order.
// The preset generator puts each preset's values into its effect and writes the ".pre"
// document through the effect's own save, so a preset holds every key the effect saves.
// Every value lies inside its control's range (sliders 0..1 unless said otherwise).

#include <cstdint>
#include <vector>

/** A colour as 0xRRGGBB. */
using PresetRgb = uint32_t;

/** One light of a preset (the light tool's controls). */
struct PresetLight
{
    float azimuth = -0.375f; ///< turns, from +x towards +y (down the picture)
    float elevation = 0.5f; ///< 0..1, a fraction of a right angle
    PresetRgb colour = 0xffffff;
    int intensity = 127; ///< the light colour's alpha, 0..255
    float strength = 0.5f; ///< "Light Strength"
    PresetRgb shadowColour = 0x000000;
    float shadowStrength = 0.6f; ///< "Shadow Strength"
    float shadowHeight = 10.0f; ///< "Shadow Height", 0..15
    float shadowSoftness = 10.0f; ///< "Shadow Softness", 0..25
};

/** One manual crease (the crease tool's controls), its ends in the 1000 x 1000 space of
    saved presets. */
struct PresetCrease
{
    float x1 = 0.0f, y1 = 0.0f, x2 = 1000.0f, y2 = 1000.0f;
    int style = 1; ///< "Crease Style": 0 "Crease", 1 "Fold"
    float depth = 0.45f;
    float width = 0.25f;
    int up = 0; ///< "Direction": 0 "Down", 1 "Up"
    float crinkle = 0.45f;
    float bumps = 0.5f;
};

/** The settings every paper effect shares: picture, paper texture and background. */
struct PresetPaper
{
    float imageSize = 0.9f; ///< "Image Size"
    float perspective = 0.3f; ///< "Perspective"
    float variation = 0.5f; ///< "Variation" (the crinkle maps' seed)
    const char* texture = "limestone_t"; ///< a paper texture of the resource archive
    float textureStrength = 0.4f; ///< "Texture"
    float textureScale = 0.5f; ///< "Texture Scale"
    int backgroundStyle = 1; ///< 0 "Image", 1 "Color", 2 "Paper"
    PresetRgb backgroundColour = 0xffffff;
    float backgroundStrength = 1.0f; ///< "Strength"
    const char* backgroundPaper = "PaperTexture_01"; ///< a background paper of the archive
    PresetRgb paperTint = 0xffffff;
    float paperTintStrength = 0.0f; ///< "Paper Tint"
};

/** A preset of the crease effect. */
struct CreasePresetValues
{
    const char* name = "";
    PresetPaper paper;
    std::vector<PresetCrease> creases;
    std::vector<PresetLight> lights;
};

/** A preset of the fold effect: the grid and any manual creases on top of it. */
struct FoldPresetValues
{
    const char* name = "";
    PresetPaper paper;
    int direction = 1; ///< "Fold Direction": 0 "Fold Up", 1 "Fold Down"
    float columns = 2.0f; ///< 0..10
    float rows = 1.0f; ///< 0..10
    float foldWidth = 0.5f;
    float neatness = 0.6f;
    float depth = 0.4f;
    float crinkle = 0.35f;
    std::vector<PresetCrease> creases;
    std::vector<PresetLight> lights;
};

/** A preset of the crumple effect. */
struct CrumplePresetValues
{
    const char* name = "";
    PresetPaper paper;
    float scale = 0.25f; ///< "Crumple Scale" (0.15..0.5 in the built-in presets)
    float depth = 0.4f;
    float crinkle = 0.4f;
    std::vector<PresetCrease> creases;
    std::vector<PresetLight> lights;
};

/** The presets of each effect, in its table order. */
std::vector<CreasePresetValues> getCreasePresetValues();
std::vector<FoldPresetValues> getFoldPresetValues();
std::vector<CrumplePresetValues> getCrumplePresetValues();
