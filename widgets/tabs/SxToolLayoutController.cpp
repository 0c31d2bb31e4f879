/*
 * Builds and runs a bar of image buttons, each backed by a record that holds the tool pointer, the
 * pictures and the options panel. Records are collected first through addTool or appendItem;
 * buildLayout then creates the component tree, and has to run again before a later record gets a
 * button. A click arrives in buttonClicked, which reads the record's index from the button's name
 * and goes on to toggleCurrentTool or selectItem. Once the bar is built, both keep the look, the
 * application's current tool and the options area in step. Panels are only guests in the tree, so
 * they are detached before it is deleted.
 */
#include "widgets/tabs/SxToolLayoutController.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/painted/SxLabel.h"

SxToolLayoutController::SxToolLayoutController()
    : SxComponent ({})
{
}

SxToolLayoutController::~SxToolLayoutController()
{
    // The order matters: the panels leave the tree, the tree goes, and only then do the records
    // delete their panels.
    takeOptionsOut();
    delete insideComponent;
    insideComponent = nullptr;
    currentToolComponent = nullptr;
    buttons.clear();
    items.clear();
}

void SxToolLayoutController::takeOptionsOut()
{
    // The records own the options panels: the bar's tree must not delete them.
    if (currentToolComponent != nullptr)
        currentToolComponent->removeAllChildren();
}

void SxToolLayoutController::appendItem (SxToolLayoutComponent* item)
{
    // Dropping null here lets the other methods dereference the entries of items unchecked.
    if (item != nullptr)
        items.emplace_back (item);
}

void SxToolLayoutController::addTool (const juce::String& name, juce::Component* optionsComponent, SxToolAccess* tool)
{
    auto item = std::make_unique<SxToolLayoutComponent>();

    // Without a tool the pictures stay null images of width 0, so buildLayout gives the record a 0
    // x 0 button that still takes the 5 pixel gap.
    if (tool != nullptr)
    {
        auto& button = tool->getToolButton();
        item->normalImage = button.getNormalImage();
        item->overImage = button.getOverImage();
        item->downImage = button.getDownImage();
    }

    // Only the pointer is kept, and toggling and rebuilding call through it, so the tool must
    // outlive its record.
    item->tool = tool;
    item->optionsComponent.reset (optionsComponent);
    item->name = name;
    appendItem (item.release());
}

SxImageButton* SxToolLayoutController::buttonOf (const SxToolLayoutComponent* item) const
{
    // Both sizes bound the search: buttons is empty before buildLayout and shorter than items
    // after a later append.
    for (size_t i = 0; i < items.size() && i < buttons.size(); ++i)
        if (items[i].get() == item)
            return buttons[i];

    return nullptr;
}

void SxToolLayoutController::showLook (SxImageButton& button, const SxToolLayoutComponent& item, bool selectedLook)
{
    // The selected look shows the pressed picture at rest.
    const auto& normal = selectedLook ? item.downImage : item.normalImage;
    const auto& down = selectedLook ? item.normalImage : item.downImage;
    button.setKitImages (false, true, true, normal, 0.9f, {}, item.overImage, 1.0f, {}, down, 1.0f, {});
}

void SxToolLayoutController::toggleCurrentTool()
{
    if (currentItem == nullptr)
        return;

    auto* app = getAppComponentAccess();
    auto* button = buttonOf (currentItem);
    // A record without a tool never turns off: clicking it again keeps the selected look and
    // passes null to the application.
    const bool turnOff = currentItem->tool != nullptr && currentItem->tool->isToolSelected();

    if (button != nullptr)
        showLook (*button, *currentItem, ! turnOff);

    if (app != nullptr)
        app->setCurrentTool (turnOff ? nullptr : currentItem->tool);

    if (currentToolComponent != nullptr)
        currentToolComponent->setVisible (! turnOff);
}

void SxToolLayoutController::selectItem (SxToolLayoutComponent* item)
{
    if (item == nullptr || item == currentItem)
        return;

    if (currentItem != nullptr)
    {
        if (auto* old = buttonOf (currentItem))
            showLook (*old, *currentItem, false);

        currentItem->selected = false;
    }

    currentItem = item;
    item->selected = true;

    // Before the bar is built the choice is only recorded: the application is not told, and
    // buildLayout applies the look and the panel.
    if (currentToolComponent == nullptr)
        return;

    // This only detaches the previous panel; its record still owns it and can show it again.
    currentToolComponent->removeAllChildren();

    if (item->optionsComponent != nullptr)
    {
        currentToolComponent->addAndMakeVisible (item->optionsComponent.get());
        item->optionsComponent->setTopLeftPosition (0, 0);
    }

    if (auto* app = getAppComponentAccess())
        app->setCurrentTool (item->tool);

    if (auto* button = buttonOf (item))
        showLook (*button, *item, true);

    // The area may still be hidden from toggling the previous tool off.
    currentToolComponent->setVisible (true);
}

void SxToolLayoutController::buildLayout()
{
    takeOptionsOut();
    delete insideComponent;
    insideComponent = nullptr;
    currentToolComponent = nullptr;
    buttons.clear();

    // currentToolComponent is null at this point, so selectItem records the first item and returns
    // without making its tool the application's current one.
    if (currentItem == nullptr && ! items.empty())
        selectItem (items.front().get());

    insideComponent = new SxComponent ({});
    insideComponent->setComponentID ("insideComponent");
    addAndMakeVisible (insideComponent);

    auto* mainTools = new SxComponent ({});
    mainTools->setComponentID ("mainToolsComponent");
    insideComponent->addAndMakeVisible (mainTools);
    mainTools->setSize (1000, 50);

    int x = 0, widestOptions = 0;

    for (size_t i = 0; i < items.size(); ++i)
    {
        auto& item = *items[i];
        // The name is the record's index, which buttonClicked parses back, so it must stay a plain
        // number.
        auto* button = new SxImageButton (juce::String ((int) i));
        mainTools->addAndMakeVisible (button);
        button->setSize (item.normalImage.getWidth() / 2, item.normalImage.getHeight() / 2);
        button->setTopLeftPosition (x, 0);
        x += button->getWidth() + 5;

        if (item.tool != nullptr)
            button->setTooltip (item.tool->getToolButton().getTooltip());

        showLook (*button, item, &item == currentItem);
        button->addListener (this);
        buttons.push_back (button);

        if (item.optionsComponent != nullptr)
            widestOptions = juce::jmax (widestOptions, item.optionsComponent->getWidth());
    }

    // x includes the gap after the last button. Two pictures 60 wide give buttons 30 wide at 0 and
    // 35, a mainWidth of 70, the divider at 75 and the options at 85.
    const int mainWidth = x;
    // This height is a fixed number, unlike the expressions below that follow the parent, so the
    // bar needs its height before it is built.
    mainTools->setBounds (0, 0, mainWidth, getHeight());

    auto* divider = new SxImageComponent ({});
    divider->setImage (getKitImage (uiImageToolDividerLine), juce::RectanglePlacement::stretchToFit);
    insideComponent->addAndMakeVisible (divider);
    divider->setBounds (mainWidth + 5, 4, 2, 19);

    currentToolComponent = new SxComponent ({});
    currentToolComponent->setComponentID ("currentToolComponent");
    insideComponent->addAndMakeVisible (currentToolComponent);
    // The width fits the widest panel known now, so switching tools does not shift the bar.
    currentToolComponent->setBounds (juce::String::formatted ("%d, 0, left + %d, top + parent.height", mainWidth + 15, widestOptions));

    if (currentItem != nullptr && currentItem->optionsComponent != nullptr)
    {
        currentToolComponent->addAndMakeVisible (currentItem->optionsComponent.get());
        currentItem->optionsComponent->setTopLeftPosition (0, 0);
    }

    const int optionsWidth = currentToolComponent->getWidth();
    // With mainWidth 70 and options 100 wide, the area starts 50 + 35 = 85 left of the middle and
    // is 185 wide.
    insideComponent->setBounds (juce::String::formatted ("(parent.width / 2) - %d, 0, left + %d, top + parent.height", optionsWidth / 2 + mainWidth / 2, optionsWidth + mainWidth + 15));
}

void SxToolLayoutController::buttonClicked (juce::Button* button)
{
    const auto name = button != nullptr ? button->getName() : juce::String();

    // An empty name needs its own test: containsOnly accepts it, and getIntValue would turn it
    // into 0, the first tool.
    if (name.isEmpty() || ! name.containsOnly ("0123456789"))
        return;

    const int index = name.getIntValue();

    if (! juce::isPositiveAndBelow (index, (int) items.size()))
        return;

    auto* item = items[(size_t) index].get();

    if (item == currentItem)
        toggleCurrentTool();
    else
        selectItem (item);
}
