#include "effects/crease/CreaseEffect.h"

#include "core/resources/SxResourceArchive.h"
#include "core/resources/SxResourceNames.h"
#include "widgets/imagelists/GenericImageList.h"

void CreaseEffect::buildSettingsUI()
{
    Layer::buildSettingsUI();
    updateUI();
}

juce::Component* CreaseEffect::createTools()
{
    return Layer::createTools();
}

void CreaseEffect::releaseUI()
{
    Layer::releaseUI();
    backgroundUI = nullptr;
    mainUI = nullptr;
    releaseTools();
}

void CreaseEffect::releaseTools()
{
    // No tool is created here yet.
    jassert (lightTool == nullptr && creaseTool == nullptr);
}

void CreaseEffect::selectCreaseInTool (int) {}

void CreaseEffect::showLightInTool (SxLight*) {}

void CreaseEffect::updateUI()
{
    Layer::updateUI();
}

void CreaseEffect::controlChanged (juce::Component* component)
{
    if (component != nullptr && component->getName() == "resetSegmentButton")
        resetCreases();

    updateUI();
    saveUndoState();
    notifyChanged (nullptr);
}

void CreaseEffect::imageListItemSelected (GenericImageList* list, int index)
{
    if (list == nullptr)
        return;

    const auto name = list->getName();
    const bool isTextureList = name == "textureImageList";

    if (! isTextureList && name != "backgroundPaperImageList")
        return;

    const auto entries = getResourceArchiveEntryNames (isTextureList ? resourceFolderPaperTextures : resourceFolderBackgroundPapers, false);

    if (! juce::isPositiveAndBelow (index, entries.size()))
        return;

    if (isTextureList)
        setPaperTexture (entries[index]);
    else
        backgroundPaper = entries[index];

    saveUndoState();
    notifyChanged (nullptr);
}

void CreaseEffect::lightsChanged (SxLight*)
{
    updateUI();
    saveUndoState();
    notifyChanged (nullptr);
}

void CreaseEffect::lightSelected (SxLight* light)
{
    showLightInTool (light);
    updateUI();
}

void CreaseEffect::refresh()
{
    updateUI();
}

void CreaseEffect::segmentChanged (int)
{
    updateUI();
    saveUndoState();
    notifyChanged (nullptr);
}

void CreaseEffect::segmentSelected (int)
{
    updateUI();
}
