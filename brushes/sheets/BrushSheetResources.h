#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class SpriteSheet;

/** The sprite sheet stored in the resource archive under name (resourceBrushSheet,
    resourceBrushNormalSheet or resourceBrushFadeSheet): its PNG atlas and its
    description (name + resourceBrushDescriptionSuffix), read through the archive's
    checks and loaded at scale. Null when either entry is missing or the atlas does not
    decode. Any thread. */
std::unique_ptr<SpriteSheet> loadSpriteSheetFromResources (const juce::String& name, float scale = 1.0f);
