#pragma once

#include "widgets/base/SxComponent.h"
#include "widgets/base/SxToolAccess.h"

#include <memory>
#include <vector>

class SxImageButton;

//==============================================================================
/** One tool of a tool bar: the tool (not owned), its options panel (owned), a name, the
    selected flag and copies of the tool's button pictures.
*/
class SxToolLayoutComponent
{
public:
    virtual ~SxToolLayoutComponent() = default;

    SxToolAccess* tool = nullptr;
    std::unique_ptr<juce::Component> optionsComponent;
    juce::String name;
    bool selected = false;
    juce::Image normalImage, overImage, downImage;
};

//==============================================================================
/** A horizontal tool bar: one image button per tool (half its picture's size, 5 apart),
    a thin divider and the current tool's options beside it, all centred. Clicking a tool
    makes it the application's current tool; clicking the current one again turns it off
    and on. Owns its records and their options panels. Message thread only.
*/
class SxToolLayoutController : public SxComponent,
                               public juce::Button::Listener
{
public:
    SxToolLayoutController();

    /** Takes the options panels out of the bar, then deletes the records (each panel once)
        and the bar.
    */
    ~SxToolLayoutController() override;

    /** Appends the record (owned from now on). */
    virtual void appendItem (SxToolLayoutComponent* item);

    /** Appends a record for the tool with its button's pictures and the options panel
        (owned from now on; may be null).
    */
    virtual void addTool (const juce::String& name, juce::Component* optionsComponent, SxToolAccess* tool);

    /** When the current tool is selected: plain look, no current tool in the application,
        options hidden; otherwise the selected look, the tool current again, options shown.
    */
    virtual void toggleCurrentTool();

    /** Makes item current and selected (the previous one plain and unselected); once the
        bar is built also shows its options, makes its tool the application's current tool
        and gives its button the selected look. Nothing when it already is current.
    */
    virtual void selectItem (SxToolLayoutComponent* item);

    /** Builds the bar anew from the records; the first becomes current when none is. */
    virtual void buildLayout();

    /** A tool's button: toggles the current tool or selects another one. */
    void buttonClicked (juce::Button*) override;

    std::vector<std::unique_ptr<SxToolLayoutComponent>> items;
    std::vector<SxImageButton*> buttons; // children of the bar, index-aligned with items
    SxToolLayoutComponent* currentItem = nullptr;
    SxComponent* insideComponent = nullptr; // a child
    SxComponent* currentToolComponent = nullptr; // inside insideComponent

private:
    SxImageButton* buttonOf (const SxToolLayoutComponent* item) const;
    static void showLook (SxImageButton& button, const SxToolLayoutComponent& item, bool selectedLook);
    void takeOptionsOut();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxToolLayoutController)
};
