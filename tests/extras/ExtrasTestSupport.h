#pragma once

// The application component as the extras find it, recording what they ask of it: the
// product's information page, links, and rebuilt presets.

#include "tests/widgets/KitTestWindow.h"

#include <functional>

class RecordingAppComponent : public GenericAppComponent
{
public:
    void openProductInfoPage() override { ++infoPageOpened; }
    void openURL (const juce::String& link) override { openedLinks.add (link); }

    void rebuildDefaultPresets() override
    {
        ++presetsRebuilt;

        if (onRebuild)
            onRebuild();
    }

    int infoPageOpened = 0;
    int presetsRebuilt = 0;
    juce::StringArray openedLinks;
    std::function<void()> onRebuild;
};

/** The preset strip's place, which the wizards' layout refers to: a child named
    "presetControlComponent" along the bottom 200 pixels unless the application made one.
*/
inline void ensurePresetStrip (GenericAppComponent& app)
{
    for (auto* child : app.getChildren())
        if (child->getName() == "presetControlComponent")
            return;

    auto* strip = new juce::Component ("presetControlComponent");
    app.addAndMakeVisible (strip);
    strip->setBounds ("0, parent.height - 200, left + parent.width - 256, top + 200");
}

/** Property-set XML (a "plist" with one "dict") of the pairs, as the maker's server
    sends it.
*/
inline juce::String plistText (const juce::StringPairArray& pairs)
{
    juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist><dict>");

    for (const auto& key : pairs.getAllKeys())
        text << "<key>" << key << "</key><string>" << pairs[key] << "</string>";

    return text + "</dict></plist>";
}

/** A picture of one colour. */
inline juce::Image makePicture (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    image.clear (image.getBounds(), colour);
    return image;
}

/** The children of the component that are of type T. */
template <typename T>
int countChildrenOfType (juce::Component& parent)
{
    int n = 0;

    for (auto* child : parent.getChildren())
        if (dynamic_cast<T*> (child) != nullptr)
            ++n;

    return n;
}
