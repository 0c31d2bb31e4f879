/*
 * Resolves a category's folder under EffectPresets and lists the files in it. The listing finds
 * its folder through getEffectPresetFolder, so both methods agree on the path.
 */
#include "panels/presets/PresetImageListCategory.h"

#include "core/properties/SxProductFolder.h"
#include "panels/presets/PresetBrowserHost.h"

PresetImageListCategory::PresetImageListCategory (const juce::String& name, bool grid)
    : PresetImageList (name, grid)
{
}

juce::File PresetImageListCategory::getEffectPresetFolder (const juce::String& subPath)
{
    const auto folder = getProductFolder().getChildFile ("EffectPresets").getChildFile (folderName);
    return subPath.isNotEmpty() ? folder.getChildFile (subPath) : folder;
}

juce::Array<juce::File> PresetImageListCategory::listEffectPresetFiles (const juce::String& subPath)
{
    auto* host = getPresetBrowserHost();
    const bool projects = host != nullptr && host->showsProjectsCategory();
    const auto folder = getEffectPresetFolder (subPath);

    juce::Array<juce::File> files;

    if (! folder.isDirectory())
        return files;

    // A true projects flag implies a non-null host, so the extension call needs no check of its
    // own. The test looks at the last path part, so a subfolder called Projects qualifies too.
    if (projects && folder.getFileName() == "Projects")
        files = folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*." + host->getProjectExtension() + "*");

    files.addArray (folder.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*.pre*"));
    return files;
}
