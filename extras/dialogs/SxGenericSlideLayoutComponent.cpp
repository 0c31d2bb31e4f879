/*
 * Runs a tab whose click slides a modal panel into the application from the right, and back out.
 * buildPanel creates the tab and the container once and leaves the container outside the component
 * tree; buttonClicked then sorts clicks into open, close and choice. Opening and closing start an
 * animation together with one-shot timers, and timerCallback does what has to wait for the end of
 * the slide: new bounds, removal from the application, the end of the modal state. A choice ends
 * in handleAsyncUpdate, which is empty here and left to subclasses.
 */
#include "extras/dialogs/SxGenericSlideLayoutComponent.h"

#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/imagelists/GenericImageList.h"
#include "widgets/layout/SxLayoutController.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/panelchrome/SxPanelComponent.h"
#include "widgets/topbar/SxTopBarButtons.h"

namespace
{
// The tab's name doubles as its state: openPanel and closePanel rename it, and buttonClicked reads
// the name to decide which of the two a click means.
constexpr const char* closedName = "ImageButtonClosed";
constexpr const char* openedName = "ImageButtonOpened";
constexpr const char* cancelName = "ImageListCancel";
constexpr int slideMs = 300;
// Longer than slideMs, so that after an auto-close the choice is handled about 50 ms after the
// slide's time is up, not while the panel moves.
constexpr int choiceDelayMs = 350;
const juce::Colour captionColour (250, 250, 250);

juce::Label* makeLabel (const juce::String& name, const juce::String& text, float height)
{
    auto* label = new juce::Label (name, text);
    label->setFont (juce::Font (height));
    label->setColour (juce::Label::textColourId, captionColour);
    label->setJustificationType (juce::Justification::centred);
    // Lets a click on the text reach the button beneath it.
    label->setInterceptsMouseClicks (false, false);
    return label;
}

juce::ImageComponent* makeImage (const juce::String& name, const SxUiImageName& image)
{
    auto* c = new juce::ImageComponent (name);
    c->setImage (getKitImage (image), juce::RectanglePlacement::stretchToFit);
    c->setInterceptsMouseClicks (false, false);
    return c;
}
} // namespace

//==============================================================================
SxGenericSlideLayoutComponentModalContainer::SxGenericSlideLayoutComponentModalContainer (const juce::String& name, SxGenericSlideLayoutComponent& o)
    : juce::Component (name), owner (o)
{
}

SxGenericSlideLayoutComponentModalContainer::~SxGenericSlideLayoutComponentModalContainer()
{
    deleteAllChildren();
}

void SxGenericSlideLayoutComponentModalContainer::inputCompletedWhenModal()
{
    owner.closePanel();
}

//==============================================================================
SxGenericSlideLayoutComponent::SxGenericSlideLayoutComponent (const juce::String& name, const juce::String& tab)
    : SxComponent (name), tabText (tab)
{
    layoutController = new SxLayoutController (5);
    addAndMakeVisible (layoutController);
    layoutController->setBounds ("10, 0, left + parent.width - 12, top + parent.height");
}

SxGenericSlideLayoutComponent::~SxGenericSlideLayoutComponent()
{
    // Updates and timers go first, so that neither can call into an object that is being taken
    // apart.
    cancelPendingUpdate();

    for (int id : { openedTimer, closedTimer, choiceTimer, closingTimer })
        stopTimer (id);

    if (container != nullptr)
    {
        // Open or moving, the panel must neither stay modal nor stay in the application.
        animator.cancelAnimation (container.get(), false);
        // Needs the container alive, so it comes before the reset below.
        endModal();

        if (auto* parent = container->getParentComponent())
            parent->removeChildComponent (container.get());

        container.reset();
    }

    // The tab may hold the focus: losing it on removal reports to its listeners, and this
    // object must no longer be one once its own part is gone.
    if (tabButton != nullptr)
        tabButton->removeListener (this);

    deleteAllChildren();
}

void SxGenericSlideLayoutComponent::buildPanel()
{
    auto* app = getAppComponentAccess();

    // The scroller marks a finished build. Without an application nothing has been created yet, so
    // a later call can still succeed.
    if (scroller != nullptr || app == nullptr)
        return;

    // The component itself lets clicks through; its children still receive theirs.
    setInterceptsMouseClicks (false, true);

    scroller = new SxScroller ("ImageListScroller");
    scroller->addMouseListener (this, true);
    scroller->setComponentID ("scrollerComponent");
    scroller->setInterceptsMouseClicks (true, true);

    tabButton = new SxThreeImageButton (closedName, {}, false);
    tabButton->addListener (this);
    addAndMakeVisible (tabButton);
    tabButton->setBounds ("8, 0, left + parent.width - 8, top + parent.height");
    auto* tabLabel = makeLabel ("randomButtonButtonLabel", tabText, 12.0f);
    tabButton->addAndMakeVisible (tabLabel);
    // Label and shadow take the tab's size at this moment and do not follow it later, which is why
    // the component must have its size before buildPanel.
    tabLabel->setBounds (tabButton->getLocalBounds());
    auto* shadow = makeImage ({}, uiImageShadowImageList);
    tabButton->addAndMakeVisible (shadow);
    shadow->setBounds (2, 2, tabButton->getWidth() - 4, tabButton->getHeight() - 4);

    if (container != nullptr)
        container->deleteAllChildren();

    container = std::make_unique<SxGenericSlideLayoutComponentModalContainer> ("slideComponent", *this);
    auto& host = app->getAppContainer();
    // The container joins the application for the time of the build, because its bounds and those
    // of its children are written in terms of parent.width and parent.height.
    host.addAndMakeVisible (container.get());
    container->setBounds ("parent.width + 1, 0, left + parent.width + 50, top+parent.height");

    buildChrome();

    insideComponent = new SxDeleteChildrenComponent ("insideComponent");
    // The scroller got its bounds in buildChrome, so its width can be read here. The height of
    // 10000 is provisional: without fillsPanel it is cut to the bottom of the list, so a list
    // ending at 900 gives 900 to scroll.
    insideComponent->setBounds (10, 0, scroller->getWidth() - 10, 10000);
    insideComponent->setVisible (true);

    if (imageList != nullptr)
    {
        insideComponent->addAndMakeVisible (imageList);
        // Lays the list out before getBottom is read below.
        imageList->resized();

        if (fillsPanel)
            insideComponent->setBounds ("0, 0, left + parent.width, top + parent.height");
        else
            insideComponent->setSize (insideComponent->getWidth(), imageList->getBottom());
    }

    buildCloseControls();

    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (10);
    scroller->horizontalDrag = false;
    scroller->setViewedComponent (insideComponent, true);
    savedViewPosition = scroller->getViewPosition();
    insideComponent->addMouseListener (scroller, true);

    // Out of the application again until openPanel adds it.
    host.removeChildComponent (container.get());
}

void SxGenericSlideLayoutComponent::buildChrome()
{
    const auto add = [this] (juce::Component* c, const juce::String& bounds)
    {
        container->addAndMakeVisible (c);
        c->setBounds (bounds);
    };

    // Children added first lie behind later ones, so the frame comes before the scroller and the
    // title.
    add (new HorizontalTileComponent (uiImageUiRpanelTopLeft, uiImageUiRpanelTopCenter, uiImageUiRpanelTopRight), "0, 0, left+parent.width + 50, top+27");
    add (new HorizontalTileComponent (uiImageUiBpanelLeft, uiImageUiBpanelCenter, uiImageUiBpanelRight), "0, 27, left + parent.width + 50, top + parent.height - 27 - 27");
    add (new HorizontalTileComponent (uiImageUiRpanelBottomLeft, uiImageUiRpanelBottomCenter, uiImageUiRpanelBottomRight), "0, parent.height - 27, left + parent.width + 50, top+27");
    add (makeImage ("topInsetImgComp", uiImageUiInsetRpanelTop), "3, 30, left+parent.width - 6, top+27");
    // The fourth value is a bottom edge unless it starts from top. With a container 500 high this
    // piece runs from 27 to 402, the next one from 402 to 429, and the scroller also ends at 429.
    add (makeImage ("centerInsetImgComp", uiImageUiInsetRpanelCenter), "3, 27, left+parent.width - 6, parent.height - 27 - 71");
    add (makeImage ("bottomInsetImgComp", uiImageUiInsetRpanelBottom), "3, parent.height - 27 - 71, left+parent.width - 6, top+27");
    add (scroller, "0, 35, left + parent.width - 50, parent.height - 71");
    add (makeLabel ("presetEffectTitleLabel", titleText, 14.0f), "0, 3, left + parent.width-45, top + 23");
}

void SxGenericSlideLayoutComponent::buildCloseControls()
{
    const auto normal = getKitImage (uiImageButnBluDialogR);
    const auto down = getKitImage (uiImageButnBluDialogRDown);
    auto* cancel = new SxImageButton (cancelName);
    cancel->setKitImages (false, true, false, normal, 1.0f, {}, normal, 1.0f, {}, down, 1.0f, {}, 0.5f);
    container->addAndMakeVisible (cancel);
    // Centred on the part in view, not on the container: with the open width of 306, x is 153 - 46
    // - 25 = 82, so the middle of the button is at 128, half of the visible 256.
    cancel->setBounds ("(parent.width / 2) - (width / 2) - 25, parent.height - 31 - 30 + 1, left + 92, top + 31");
    cancel->addListener (this);
    auto* caption = makeLabel ("cancelImageListLabel", "Close", 12.0f);
    cancel->addAndMakeVisible (caption);
    caption->setBounds ("0, 0, left + parent.width, top + parent.height");

    autoCloseCheckbox = new SxCheckbox ("shouldCloseImageListCheckbox", "Check to Auto-Close", this);
    container->addAndMakeVisible (autoCloseCheckbox);
    autoCloseCheckbox->setBounds ("(parent.width / 2) - (width / 2) + 4, parent.height - 31 + 7, left + 160, top + 14");
    autoCloseCheckbox->captionLabel->setColour (juce::Label::textColourId, juce::Colour (154, 155, 157));
    autoCloseCheckbox->checkButton->setTooltip ("When checked, the panel closes after each choice; unchecked, it stays open until 'Close' or a click outside.");
    autoCloseCheckbox->setChecked (readImageListAutoClose());
}

void SxGenericSlideLayoutComponent::clickTab()
{
    if (tabButton != nullptr)
        buttonClicked (tabButton);
}

void SxGenericSlideLayoutComponent::buttonClicked (juce::Button* button)
{
    if (button == nullptr || container == nullptr)
        return;

    const auto name = button->getName();

    // The pointer is compared as well, so a list button that happens to carry the tab's name still
    // counts as a choice.
    if (name == closedName && button == tabButton)
    {
        openPanel();
    }
    else if ((name == openedName && button == tabButton) || name == cancelName)
    {
        closePanel();
    }
    else
    {
        // A choice in the owner's list.
        savedViewPosition = scroller->getViewPosition();

        if (readImageListAutoClose())
        {
            closePanel();
            // The update waits for this timer; its callback triggers it once the slide's time has
            // passed.
            startTimer (choiceTimer, choiceDelayMs);
            isOpen = false;
        }
        else
        {
            // The panel stays open, and the update runs from the message loop after this click has
            // returned.
            triggerAsyncUpdate();
        }
    }
}

void SxGenericSlideLayoutComponent::openPanel()
{
    auto* app = getAppComponentAccess();

    // A click during a slide is ignored, so two animations never compete for the container.
    if (app == nullptr || animator.isAnimating (container.get()))
        return;

    auto& host = app->getAppContainer();
    host.addAndMakeVisible (container.get());
    // Starts just past the right edge, 306 wide. In an application 1000 wide it goes from x 1001
    // by 257 to 744, showing 256 and keeping 50 beyond the edge.
    container->setBounds ("parent.width + 1, 34, left + 256 + 50, top + presetControlComponent.top - top + 1");
    // Drops the link to the string above, which could otherwise set the container back while it
    // slides.
    container->setPositioner (nullptr);
    animator.animateComponent (container.get(), container->getBounds().translated (-257, 0), 1.0f, slideMs, false, 0.5, 0.5, 10);
    // Brings the list back to where it stood at the last choice.
    scroller->setViewPosition (savedViewPosition);
    startTimer (openedTimer, slideMs);
    // A closedTimer still running would take the reopened panel out of the application.
    stopTimer (closedTimer);
    tabButton->setName (openedName);
    app->enterModalComponent (container.get(), 0);
    containerModal = true;
    // Read afresh, since the setting is stored outside this object and may have changed since the
    // build.
    autoCloseCheckbox->setChecked (readImageListAutoClose());
    isOpen = true;
}

void SxGenericSlideLayoutComponent::closePanel()
{
    if (container == nullptr || animator.isAnimating (container.get()))
        return;

    container->setPositioner (nullptr);
    // From 744 in the same example to 1000, the first column out of view.
    animator.animateComponent (container.get(), container->getBounds().translated (256, 0), 1.0f, slideMs, false, 0.5, 0.5, 9);
    startTimer (closedTimer, slideMs);
    startTimer (closingTimer, slideMs);
    stopTimer (openedTimer);

    if (tabButton != nullptr)
        tabButton->setName (closedName);

    isOpen = false;
}

void SxGenericSlideLayoutComponent::endModal()
{
    if (! containerModal)
        return;

    // Cleared before the exit calls, so a second call returns at the check above.
    containerModal = false;

    if (auto* app = getAppComponentAccess())
        app->exitModalComponent (container.get());
    else if (container->isCurrentlyModal (false))
        container->exitModalState (0);
}

void SxGenericSlideLayoutComponent::timerCallback (int timerId)
{
    // The timers repeat by nature; stopping here makes each of them fire once.
    stopTimer (timerId);

    if (container == nullptr)
        return;

    switch (timerId)
    {
        case openedTimer:
            // The place where the slide ended, now as a string, so the open panel follows changes
            // of the application's size.
            if (container->getParentComponent() != nullptr)
                container->setBounds ("parent.width - 256, 34, left + 256 + 50, top + presetControlComponent.top - top + 1");
            break;

        case closedTimer:
            if (auto* parent = container->getParentComponent())
            {
                container->setBounds ("parent.width + 1, 0, left + parent.width + 50, top+parent.height");
                container->setPositioner (nullptr);
                parent->removeChildComponent (container.get());
            }
            break;

        case choiceTimer:
            triggerAsyncUpdate();
            break;

        case closingTimer:
            endModal();
            break;

        default:
            break;
    }
}

void SxGenericSlideLayoutComponent::controlChanged (juce::Component* control)
{
    // The null test matters before buildPanel, when autoCloseCheckbox is null too and would
    // compare equal.
    if (control != nullptr && control == autoCloseCheckbox)
        storeImageListAutoClose (autoCloseCheckbox->isChecked());
}
