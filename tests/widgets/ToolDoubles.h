#pragma once

// Stand-ins for the canvas tools, a layer, the layer selection and an application that
// keeps a current tool, as the kit's tool strips and tab controllers see them.

#include "tests/widgets/KitTestWindow.h"
#include "widgets/base/SxToolAccess.h"

#include <memory>
#include <vector>

/** A tool with a plain picture set (size x size, 48 unless given) and a named options
    panel.
*/
class FakeTool : public SxToolAccess
{
public:
    explicit FakeTool (const juce::String& name, juce::Colour colour = juce::Colours::orange, int size = 48)
        : button (name)
    {
        const auto face = [colour, size] (float brightness)
        {
            juce::Image image (juce::Image::ARGB, size, size, true);
            juce::Graphics g (image);
            g.setColour (colour.withMultipliedBrightness (brightness));
            g.fillEllipse (juce::Rectangle<float> ((float) size, (float) size).reduced (4.0f));
            return image;
        };
        button.setImages (false, true, true, face (1.0f), 1.0f, {}, face (1.2f), 1.0f, {}, face (0.5f), 1.0f, {});
        button.setTooltip (name + " tip");
        options = std::make_unique<juce::Label> (name + "Options", name + " options");
        options->setSize (120, 24);
    }

    juce::ImageButton& getToolButton() override { return button; }
    void setToolCallback (SxToolCallback* c) override { callback = c; }
    juce::Component* getToolUIComponent() override { return options.get(); }
    bool isToolSelected() const override { return selected; }

    /** What the real tool does when the application selects or deselects it. */
    void setSelected (bool s)
    {
        selected = s;
        if (callback != nullptr)
            callback->toolSelectionChanged (this, s);
    }

    juce::ImageButton button;
    std::unique_ptr<juce::Component> options;
    SxToolCallback* callback = nullptr;
    bool selected = false;
};

class FakeLayer : public SxLayerAccess
{
public:
    std::vector<SxToolAccess*> getToolList() override { return tools; }
    SxToolAccess* getCurrentTool() override { return current; }
    int getSelectedTabIndex() const override { return tabIndex; }
    void setSelectedTabIndex (int index) override { tabIndex = index; }

    std::vector<SxToolAccess*> tools;
    SxToolAccess* current = nullptr;
    int tabIndex = -1;
};

class FakeLayerManager : public SxLayerManagerAccess
{
public:
    std::vector<SxLayerAccess*> getSelectedLayerList() override { return selected; }
    std::vector<SxLayerAccess*> selected;
};

/** The application component with its own tools and a current tool it selects and
    deselects as the real one does.
*/
class ToolApp : public GenericAppComponent
{
public:
    std::vector<SxToolAccess*> getApplicationTools() override { return appTools; }
    SxToolAccess* getApplicationPanTool() override { return pan; }
    SxMainTabController* getMainTabController() override { return mainTabs; }

    void setCurrentTool (SxToolAccess* tool) override
    {
        if (tool == current)
            return;
        if (auto* old = dynamic_cast<FakeTool*> (current))
            old->setSelected (false);
        current = tool;
        changes.push_back (tool);
        if (auto* now = dynamic_cast<FakeTool*> (tool))
            now->setSelected (true);
    }

    std::vector<SxToolAccess*> appTools;
    SxToolAccess* pan = nullptr;
    SxToolAccess* current = nullptr;
    std::vector<SxToolAccess*> changes;
    SxMainTabController* mainTabs = nullptr;
};
