#pragma once
// The pictures of the decoration catalogue (the text and decoration tools' buttons, their
// editor's backgrounds and the item handles), drawn from our own paths, gradients and
// seeded noise only (no system fonts), so the same sources always give the same bytes.

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** One picture of the decoration catalogue: its name and pixel size. Pictures shown in the
    bubble editor are stored at twice the size they are shown at.
*/
struct FunStuffRecipe
{
    juce::String name;
    int width = 0, height = 0;
};

/** Every entry of the decoration catalogue, in table order. */
std::vector<FunStuffRecipe> getFunStuffRecipes();

/** Draws the entry at its size (transparent where nothing is drawn). */
juce::Image drawFunStuffPicture (const FunStuffRecipe& recipe);

/** Adds seeded fractal grain of the given strength (in grey levels) to every opaque pixel. */
void addGrain (juce::Image& image, uint32_t seed, float cells, float strength);

/** One of the selective-mask wizard's tips pages ("SelectiveMask_WizardPage_0" + 1..3). */
juce::Image drawMaskTipsPage (const FunStuffRecipe& recipe);
