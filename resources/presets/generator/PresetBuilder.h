#pragma once

// Turns the value tables into the built-in preset files: each preset's values go into a
// fresh instance of its effect, the ".pre" document is that effect's own save in the
// property set's plist XML form, and the ".jpg" thumbnail is the document loaded into
// another fresh instance and rendered over the generator's picture.

#include "resources/presets/BuiltInPresetValues.h"

#include "core/image/SxImageRgbaBytes.h"
#include "effects/crease/CreaseEffect.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

/** One preset of an effect: its name and how its values enter a fresh instance. */
struct PresetRecipe
{
    juce::String name;
    std::function<void (CreaseEffect&)> apply;
};

/** The presets of one effect with its table of file names (in install order). */
struct EffectPresetRecipes
{
    juce::String effectName;
    std::function<std::unique_ptr<CreaseEffect>()> createEffect;
    std::span<const SxBuiltInPresetFile> table;
    std::vector<PresetRecipe> presets;
};

/** Every effect's presets: crease, fold and crumple, in that order. */
std::vector<EffectPresetRecipes> getBuiltInPresetRecipes();

/** Checks that the recipes name exactly the presets of the effect's table, in its order
    (a ".jpg" then a ".pre" entry each). Returns an empty string when they do, else what
    is wrong.
*/
juce::String checkPresetRecipes (const EffectPresetRecipes& recipes);

/** The ".pre" document of a preset: a fresh instance of the effect with the recipe's
    values, saved (options all false) as plist XML text with its declaration. The
    creases are saved in the 1000 x 1000 space of presets.
*/
juce::MemoryBlock writePresetDocument (const EffectPresetRecipes& recipes, const PresetRecipe& preset);

/** The document loaded into a fresh instance whose source is the picture, rendered at the
    picture's size (render scale = its larger side / 1024) on the calling thread, which
    must not be the message thread, and composited over mid-grey (127). Null when the
    document does not parse or the render gives nothing.
*/
std::unique_ptr<SxImageRgbaBytes> renderPresetDocument (const EffectPresetRecipes& recipes, const juce::MemoryBlock& document, SxImageRgbaBytes& picture);

/** The JPEG of a thumbnail at quality 0.85. Empty when it cannot be encoded. */
juce::MemoryBlock encodePresetThumbnail (const SxImageRgbaBytes& thumbnail);
