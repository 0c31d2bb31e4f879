/*
 * Turns two tables and a few fixed entries into one ordered list of recipes, each holding a
 * function that draws its picture when called. Building the list draws nothing: the lambdas only
 * store sizes, flags and seeds for later. texStoredName and texOptionText then derive names and
 * option records from the finished recipes.
 */
#include "TexCatalogue.h"

#include "TexLibrary.h"

#include "core/resources/SxResourceNames.h"

namespace
{
constexpr int tileSize = 1024; // seamless tiles: repeated over the picture
constexpr int sheetSize = 2048; // stretched over the whole picture
constexpr int crinkleSize = 1024; // every crinkle map has this size
constexpr int reliefSize = 1536;
constexpr int paperWidth = 2048, paperHeight = 1536;

// One row of the table below. tiles picks the drawing size as well as the seamless flag, and
// percent must stay above 0 for the texture to appear in the option text.
struct PaperTextureSpec
{
    const char* name;
    TexSurface surface;
    bool tiles;
    int percent; // strength factor of the texture, in percent
};

// The paper textures the effects offer, default first. Names ending in "_t" repeat
// as tiles; the others are stretched over the picture.
const PaperTextureSpec paperTextures[] = {
    { resourceDefaultPaperTexture, TexSurface::limestone, true, 60 },
    { "coldpress_t", TexSurface::coldPress, true, 70 },
    { "roughwatercolor_t", TexSurface::roughWatercolour, true, 55 },
    { "hotpress_t", TexSurface::hotPress, true, 90 },
    { "laid_t", TexSurface::laid, true, 60 },
    { "linen_t", TexSurface::linen, true, 45 },
    { "felt_t", TexSurface::felt, true, 55 },
    { "mulberry_t", TexSurface::mulberry, true, 50 },
    { "recycled_t", TexSurface::recycled, true, 60 },
    { "sandstone_t", TexSurface::sandstone, true, 50 },
    { "canvasboard_t", TexSurface::canvasBoard, true, 45 },
    { "pebble_t", TexSurface::pebble, true, 50 },
    { "ribbed_t", TexSurface::ribbed, true, 55 },
    { "cotton_t", TexSurface::cotton, true, 65 },
    { "parchment", TexSurface::parchment, false, 70 },
    { "crumpled", TexSurface::crumpled, false, 80 },
    { "tissue", TexSurface::tissue, false, 70 }
};

// Has no tile flag or strength: the loop over these rows leaves tiles false and optionPercent 0,
// so texOptionText passes over the background papers.
struct PaperSpec
{
    const char* name;
    TexPaper paper;
};

// The background papers, default first; the new-project wizard's two sketch papers last.
const PaperSpec backgroundPapers[] = {
    { resourceDefaultBackgroundPaper, TexPaper::warmWhite },
    { "PaperTexture_02", TexPaper::kraft },
    { "PaperTexture_03", TexPaper::parchment },
    { "PaperTexture_04", TexPaper::recycledBlue },
    { "PaperTexture_05", TexPaper::sageFibre },
    { "PaperTexture_06", TexPaper::roseWash },
    { "PaperTexture_07", TexPaper::notebook },
    { "PaperTexture_08", TexPaper::graph },
    { "PaperTexture_09", TexPaper::polkaDots },
    { "PaperTexture_10", TexPaper::stripes },
    { "PaperTexture_11", TexPaper::gingham },
    { "PaperTexture_12", TexPaper::marbled },
    { "PaperTexture_13", TexPaper::charcoal },
    { "PaperTexture_14", TexPaper::mustardCardstock },
    { "PaperTexture_15", TexPaper::burgundySuede },
    { "PaperTexture_16", TexPaper::harlequin },
    { resourceSketchPaperPlain, TexPaper::sketchWhite },
    { resourceSketchPaperToned, TexPaper::sketchToned }
};

// Wraps a grey drawing function in a recipe. The tiles flag is only recorded here, so the caller
// must give the same flag to the drawing call inside make.
TexEntryRecipe grey (juce::String folder, juce::String name, bool tiles, std::function<TexPlane()> make)
{
    TexEntryRecipe recipe;
    recipe.folder = std::move (folder);
    recipe.name = std::move (name);
    recipe.tiles = tiles;
    recipe.makeGrey = std::move (make);
    return recipe;
}
} // namespace

std::vector<TexEntryRecipe> texBuildCatalogue()
{
    std::vector<TexEntryRecipe> catalogue;

    // The number, counted from 1, also chooses the look in texMakeCrinkleMap: map 6 is tightly
    // crushed (6 % 3 = 0) and mostly in one direction (6 % 4 = 2). These maps take nothing from
    // the seed counter below, so their count does not affect the paper seeds.
    for (int i = 1; i <= resourceCrinkleMapCount; ++i)
        catalogue.push_back (grey (resourceFolderCrinkleMaps, getResourceCrinkleMapName (i), false, [i]
                                   { return texMakeCrinkleMap (i, crinkleSize); }));

    // One counter runs through both paper tables: the textures get 100 to 116 and the background
    // papers 117 to 134. Inserting or moving a row therefore changes the seeds of rows after it.
    uint32_t seed = 100;

    for (const auto& t : paperTextures)
    {
        const int size = t.tiles ? tileSize : sheetSize;
        // Captured by value, because the recipe outlives this pass of the loop. s takes the
        // counter's value now, so the order in which pictures are drawn later does not matter.
        auto recipe = grey (resourceFolderPaperTextures, t.name, t.tiles, [t, size, s = seed++]
                          { return texMakeSurface (t.surface, size, size, t.tiles, s); });
        recipe.optionPercent = t.percent;
        recipe.thumbnailFolder = resourceFolderPaperTextureThumbnails;
        catalogue.push_back (std::move (recipe));
    }

    for (const auto& p : backgroundPapers)
    {
        TexEntryRecipe recipe;
        recipe.folder = resourceFolderBackgroundPapers;
        recipe.name = p.name;
        recipe.thumbnailFolder = resourceFolderBackgroundPaperThumbnails;
        recipe.makeColour = [p, s = seed++]
        { return texMakePaper (p.paper, paperWidth, paperHeight, s); };
        catalogue.push_back (std::move (recipe));
    }

    // The single textures use fixed seeds, 501 to 504, so changes to the paper tables do not reach
    // them.
    catalogue.push_back (grey (resourceFolderOilEffect, resourceCanvasTexture, true, []
                               { return texMakeSurface (TexSurface::canvas, tileSize, tileSize, true, 501); }));
    catalogue.push_back (grey (resourceFolderSharedContent, resourceNewsprintTexture, true, []
                               { return texMakeSurface (TexSurface::newsprint, tileSize, tileSize, true, 502); }));
    catalogue.push_back (grey (resourceFolderFibres, resourceFibreTexture, false, []
                               { return texMakeSurface (TexSurface::fibres, sheetSize, sheetSize, false, 503); }));

    for (int i = 1; i <= resourceReliefTextureCount; ++i)
        catalogue.push_back (grey (resourceFolderPaintReliefs, resourceGouacheTexturePrefix + juce::String (i), false, [i]
                                   { return texMakePaintRelief (false, i, reliefSize); }));

    // Numbers and size match the loop above; only the first argument separates these reliefs from
    // the gouache ones.
    for (int i = 1; i <= resourceReliefTextureCount; ++i)
        catalogue.push_back (grey (resourceFolderPaintReliefs, resourceRealismTexturePrefix + juce::String (i), false, [i]
                                   { return texMakePaintRelief (true, i, reliefSize); }));

    catalogue.push_back (grey (resourceFolderWatercolour, resourceGrainTexture, true, []
                               { return texMakeSurface (TexSurface::watercolourGrain, tileSize, tileSize, true, 504); }));
    return catalogue;
}

juce::String texStoredName (const TexEntryRecipe& recipe)
{
    return recipe.name + ".jpg";
}

juce::String texOptionText (const std::vector<TexEntryRecipe>& catalogue, const juce::String& folder)
{
    juce::StringArray tokens;

    for (const auto& recipe : catalogue)
    {
        if (recipe.folder == folder && recipe.optionPercent > 0)
        {
            tokens.add (recipe.name);
            tokens.add (juce::String (recipe.optionPercent));
        }
    }

    // Names and percentages alternate in catalogue order, as in "coldpress_t 70 roughwatercolor_t
    // 55". A space inside a name would split it into two tokens, and a folder without percentages
    // gives an empty string.
    return tokens.joinIntoString (" ");
}
