#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

//==============================================================================
// Folder and entry names of the resource archive (Vantroke.bin). The program's
// readers and the build's archive generator both use these, so the archive always
// holds what the program asks for.

/** Grey crinkle maps named by resourceCrinkleMapFormat, numbered 1..resourceCrinkleMapCount. */
inline constexpr const char* resourceFolderCrinkleMaps = "Crinkle_Maps";
inline constexpr const char* resourceCrinkleMapFormat = "Texture_%d";
inline constexpr int resourceCrinkleMapCount = 21;

/** Grey paper textures, their option record and their thumbnails (same names, same order). */
inline constexpr const char* resourceFolderPaperTextures = "Paper_Texture_Maps";
inline constexpr const char* resourceFolderPaperTextureThumbnails = "Thumbnail_Paper_Texture_Maps";
inline constexpr const char* resourceDefaultPaperTexture = "limestone_t";

/** Colour background papers and their thumbnails (same names, same order). */
inline constexpr const char* resourceFolderBackgroundPapers = "ScrapbookPapers";
inline constexpr const char* resourceFolderBackgroundPaperThumbnails = "Thumbnail_ScrapbookPapers";
inline constexpr const char* resourceDefaultBackgroundPaper = "PaperTexture_01";
inline constexpr const char* resourceSketchPaperPlain = "sketch00";
inline constexpr const char* resourceSketchPaperToned = "sketch01";

/** The option record of a folder is stored under the folder's name followed by this. */
inline constexpr const char* resourceOptionFolderSuffix = "_optionData";

/** The canvas texture of the oil look. */
inline constexpr const char* resourceFolderOilEffect = "Oil_Effect_General";
inline constexpr const char* resourceCanvasTexture = "Canvas";

/** Content shared by several effects: the newsprint texture of the torn-paper edge and
    the fibre texture of the fibre overlay. */
inline constexpr const char* resourceFolderSharedContent = "Generic_Shared_Content";
inline constexpr const char* resourceNewsprintTexture = "Newsprint_t";
inline constexpr const char* resourceFolderFibres = "Generic_Shared_Content";
inline constexpr const char* resourceFibreTexture = "Fibers";

/** Brush-paint textures of the relief effects, named prefix + 1..resourceReliefTextureCount. */
inline constexpr const char* resourceFolderPaintReliefs = "Painterly_Effect_General";
inline constexpr const char* resourceGouacheTexturePrefix = "Gouche";
inline constexpr const char* resourceRealismTexturePrefix = "Realism-";
inline constexpr int resourceReliefTextureCount = 4;

/** The tiled watercolour grain. */
inline constexpr const char* resourceFolderWatercolour = "Watercolor_General";
inline constexpr const char* resourceGrainTexture = "GrainF_t";

/** The brush sprite sheets: PNG atlases with an alpha frame per stamp (the brush sheet),
    surface normals laid out like it (the normal sheet) and grey fade masks, each with a
    property-list description of its frames ("count", "<n>_x", ...) under its name plus
    resourceBrushDescriptionSuffix. */
inline constexpr const char* resourceFolderBrushSheets = "Brush_Sprite_Sheets";
inline constexpr const char* resourceBrushSheet = "Brush_Sheet";
inline constexpr const char* resourceBrushNormalSheet = "Brush_Normal_Sheet";
inline constexpr const char* resourceBrushFadeSheet = "Brush_Fade_Sheet";
inline constexpr const char* resourceBrushDescriptionSuffix = "_Description";

/** The name of crinkle map number n ("Texture_" + n). */
inline juce::String getResourceCrinkleMapName (int number)
{
    return juce::String::formatted (resourceCrinkleMapFormat, number);
}

/** Every (folder, entry name) pair that the program asks the archive for by name.
    The paper lists hold more entries than these: they show whatever their folder holds.
*/
inline std::vector<std::pair<juce::String, juce::String>> getRequiredResourceEntries()
{
    std::vector<std::pair<juce::String, juce::String>> entries;

    for (int i = 1; i <= resourceCrinkleMapCount; ++i)
        entries.emplace_back (resourceFolderCrinkleMaps, getResourceCrinkleMapName (i));

    entries.emplace_back (resourceFolderPaperTextures, resourceDefaultPaperTexture);
    entries.emplace_back (resourceFolderPaperTextureThumbnails, resourceDefaultPaperTexture);
    entries.emplace_back (resourceFolderBackgroundPapers, resourceDefaultBackgroundPaper);
    entries.emplace_back (resourceFolderBackgroundPapers, resourceSketchPaperPlain);
    entries.emplace_back (resourceFolderBackgroundPapers, resourceSketchPaperToned);
    entries.emplace_back (resourceFolderBackgroundPaperThumbnails, resourceDefaultBackgroundPaper);
    entries.emplace_back (resourceFolderBackgroundPaperThumbnails, resourceSketchPaperPlain);
    entries.emplace_back (resourceFolderBackgroundPaperThumbnails, resourceSketchPaperToned);
    entries.emplace_back (resourceFolderOilEffect, resourceCanvasTexture);
    entries.emplace_back (resourceFolderSharedContent, resourceNewsprintTexture);
    entries.emplace_back (resourceFolderFibres, resourceFibreTexture);

    for (int i = 1; i <= resourceReliefTextureCount; ++i)
    {
        entries.emplace_back (resourceFolderPaintReliefs, resourceGouacheTexturePrefix + juce::String (i));
        entries.emplace_back (resourceFolderPaintReliefs, resourceRealismTexturePrefix + juce::String (i));
    }

    entries.emplace_back (resourceFolderWatercolour, resourceGrainTexture);

    for (const char* sheet : { resourceBrushSheet, resourceBrushNormalSheet, resourceBrushFadeSheet })
    {
        entries.emplace_back (resourceFolderBrushSheets, sheet);
        entries.emplace_back (resourceFolderBrushSheets, juce::String (sheet) + resourceBrushDescriptionSuffix);
    }

    return entries;
}
