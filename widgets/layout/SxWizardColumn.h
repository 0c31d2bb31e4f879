#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SxComponent;
class SxScroller;

//==============================================================================
/** The scrolling column of the wizards' 253-wide side panels. */
struct SxWizardColumn
{
    juce::Component* mainTab = nullptr; // a child of the panel
    SxComponent* inside = nullptr; // owned by the scroller
    SxScroller* scroller = nullptr; // a child of mainTab
};

/** Adds to panel a "mainTab" ("0, 0, left + 253, top + 600") holding the "sxScroller"
    ("0, 0, left + 253, top + parent.height - 0"; vertical bar only, 8 pixels, dragged along
    y) whose content is the "scrollerInsideComponent" at insideBounds; the content passes
    its own and its children's mouse events to the scroller. Message thread. */
SxWizardColumn buildWizardColumn (juce::Component& panel, juce::Rectangle<int> insideBounds);

/** Drops the component's bounds expression and places it at fixed bounds. */
void setFixedBounds (juce::Component& component, juce::Rectangle<int> bounds);

/** A resized panel's column at fixed bounds: mainTab over the whole panel (panelBounds,
    local), the content at insideBounds and the scroller 253 wide at the panel's height. */
void placeWizardColumn (juce::Component& mainTab, juce::Component& inside, juce::Component& scroller, juce::Rectangle<int> panelBounds, juce::Rectangle<int> insideBounds);
