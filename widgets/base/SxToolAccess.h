#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SxToolAccess;

//==============================================================================
/** Told by a canvas tool when it changes or is selected or deselected. The tool strips
    set themselves as a tool's receiver when they show the tool. Objects are never
    deleted through this interface.
*/
class SxToolCallback
{
public:
    /** The tool changed one of its settings. The default does nothing. Message thread. */
    virtual void toolChanged() {}

    /** The tool was selected (true) or deselected (false). The default does nothing.
        Message thread.
    */
    virtual void toolSelectionChanged (SxToolAccess* /*tool*/, bool /*selected*/) {}

protected:
    ~SxToolCallback() = default;
};

/** What the kit's tool strips use of a canvas tool. The canvas tools (image buttons)
    implement it; a strip shows a tool and its options but never owns either.
*/
class SxToolAccess
{
public:
    virtual ~SxToolAccess() = default;

    /** The tool's own button (normal, over and down images, tooltip); the strip adds it
        as a child and places it.
    */
    virtual juce::ImageButton& getToolButton() = 0;

    /** Sets (or with null clears) the receiver the tool tells of its selection. */
    virtual void setToolCallback (SxToolCallback*) = 0;

    /** The tool's options component (owned by the tool), or null when it has none. */
    virtual juce::Component* getToolUIComponent() = 0;

    /** Whether the tool is the selected one. */
    virtual bool isToolSelected() const = 0;
};

/** What the kit uses of a layer: its tools, its current tool and the index of the settings
    page chosen last, which the main tab controller writes and the layer reads back.
*/
class SxLayerAccess
{
public:
    virtual ~SxLayerAccess() = default;

    /** The layer's tools in strip order (not owned by the caller). */
    virtual std::vector<SxToolAccess*> getToolList() = 0;

    /** The layer's current tool, or null. */
    virtual SxToolAccess* getCurrentTool() = 0;

    virtual int getSelectedTabIndex() const = 0;
    virtual void setSelectedTabIndex (int index) = 0;
};

/** What the kit uses of the layer manager: which top-level layers are selected. */
class SxLayerManagerAccess
{
public:
    virtual ~SxLayerManagerAccess() = default;

    /** The selected top-level layers, in stack order (not owned by the caller). */
    virtual std::vector<SxLayerAccess*> getSelectedLayerList() = 0;
};
