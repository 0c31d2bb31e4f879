/*
 * Builds a wizard's scrolling column and later pins it to plain numbers. buildWizardColumn nests
 * content, scroller and mainTab, with expressions sizing the outer two; placeWizardColumn replaces
 * these through setFixedBounds. From then on the column no longer follows its panel, so each new
 * panel size needs another call.
 */
#include "widgets/layout/SxWizardColumn.h"

#include "widgets/base/SxComponent.h"
#include "widgets/imagelists/GenericImageList.h"
#include "widgets/layout/SxScroller.h"

SxWizardColumn buildWizardColumn (juce::Component& panel, juce::Rectangle<int> insideBounds)
{
    SxWizardColumn column;
    column.mainTab = new SxDeleteChildrenComponent ("mainTab");
    panel.addAndMakeVisible (column.mainTab);
    column.mainTab->setBounds ("0, 0, left + 253, top + 600");

    column.inside = new SxComponent ({});
    column.inside->setName ("scrollerInsideComponent");
    column.inside->setBounds (insideBounds);

    column.scroller = new SxScroller ("sxScroller");
    // The parent comes first because the height expression below refers to parent.height.
    column.mainTab->addAndMakeVisible (column.scroller);
    column.scroller->setBounds ("0, 0, left + 253, top + parent.height - 0");
    column.scroller->setScrollBarsShown (true, false);
    column.scroller->setScrollBarThickness (8);
    column.scroller->horizontalDrag = false;
    column.scroller->setViewedComponent (column.inside, true);
    column.inside->addMouseListener (column.scroller, true);
    return column;
}

void setFixedBounds (juce::Component& component, juce::Rectangle<int> bounds)
{
    component.setPositioner (nullptr);
    component.setBounds (bounds);
}

void placeWizardColumn (juce::Component& mainTab, juce::Component& inside, juce::Component& scroller, juce::Rectangle<int> panelBounds, juce::Rectangle<int> insideBounds)
{
    setFixedBounds (mainTab, panelBounds);
    // A viewport scrolls by moving its content, so this position also sets the scroll offset: (0,
    // 0) shows the top.
    setFixedBounds (inside, insideBounds);
    setFixedBounds (scroller, { 0, 0, 253, panelBounds.getHeight() });
}
