#pragma once
// The user-interface image catalogue compiled into the program: every entry's name,
// pixel size, encoding and how it is drawn. Pictures are drawn from our own paths and
// gradients only (no system fonts), so the same sources always give the same bytes.

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** One picture of the catalogue. */
struct UiCatalogueRecipe
{
    juce::String name;
    int width = 0, height = 0;
    bool jpeg = false; ///< photographic pictures are stored as JPEG, the rest as PNG with alpha
};

/** Every entry of the catalogue, in table order. */
std::vector<UiCatalogueRecipe> getUiCatalogueRecipes();

/** Why the entries cannot be built, or an empty text when they can: a name that is empty
    or holds other characters than letters, digits, "_" and "-", a missing size, two names
    that differ only in case (the look-up ignores case), or two names with the same 32-bit
    name hash (the named-resource table finds entries by it).
*/
juce::String checkUiCatalogueNames (const std::vector<UiCatalogueRecipe>& recipes);

/** Draws the entry at its size (transparent where nothing is drawn). */
juce::Image drawUiCatalogueImage (const UiCatalogueRecipe& recipe);

/** The entry's stored bytes: the drawn picture as PNG, or as JPEG for photographic ones. */
juce::MemoryBlock encodeUiCatalogueImage (const UiCatalogueRecipe& recipe, const juce::Image& image);
