#pragma once

#include "panels/presets/PresetImageList.h"

//==============================================================================
/** The preset list of the category strip: the presets of one category folder under
    "EffectPresets" (never the flat layer-stack folder), and in the "Projects" category,
    when the application offers it, the project files as well. Everything else is the
    preset list's own. Message thread only.
*/
class PresetImageListCategory : public PresetImageList
{
public:
    PresetImageListCategory (const juce::String& name, bool gridMode);

    /** The product folder's "EffectPresets", then folderName, then subPath when it is not
        empty.
    */
    juce::File getEffectPresetFolder (const juce::String& subPath) override;

    /** The folder's "*.pre*" files; in a folder named exactly "Projects" while projects
        are offered, its project files ("*." + extension + "*") and then its presets.
    */
    juce::Array<juce::File> listEffectPresetFiles (const juce::String& subPath) override;
};
