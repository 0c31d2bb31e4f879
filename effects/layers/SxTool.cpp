#include "effects/layers/SxTool.h"

#include "effects/layers/SxLayerHost.h"

SxTool::SxTool (const juce::String& name, const juce::Image& normal, const juce::Image& over, const juce::Image& down)
    : toolUIComponent (std::make_unique<SxComponent> ("toolUIComponent")), normalImage (normal), overImage (over), downImage (down)
{
    setName (name);
    applyImages();
    setInterceptsMouseClicks (false, false);
    addListener (this);
}

SxTool::~SxTool()
{
    removeListener (this);
}

void SxTool::applyImages()
{
    const auto& n = selected ? downImage : normalImage;
    const auto& o = selected ? downImage : overImage;
    setImages (false, true, true, n, 1.0f, {}, o, 1.0f, {}, downImage, 1.0f, {}, 0.0f);
}

void SxTool::setSelected (bool shouldBeSelected)
{
    selected = shouldBeSelected;

    if (toolCallback != nullptr)
        toolCallback->toolSelectionChanged (this, shouldBeSelected);

    if (ownerCallback != nullptr)
        ownerCallback->toolSelectionChanged (this, shouldBeSelected);

    applyImages();
}

void SxTool::refreshOptions()
{
    for (auto* child : toolUIComponent->getChildren())
        if (auto* updatable = dynamic_cast<SxUpdateComponent*> (child))
            updatable->update();
}

void SxTool::repaintDocument()
{
    if (document != nullptr)
        document->getDocumentComponent().repaint();
}

void SxTool::buttonClicked (juce::Button*)
{
    auto* services = getLayerAppServices();
    auto* host = services != nullptr ? services->getAppLayerCallback() : nullptr;

    if (host != nullptr)
        host->setCurrentTool (selected ? nullptr : this);
}
