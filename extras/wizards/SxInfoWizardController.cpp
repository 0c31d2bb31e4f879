/*
 * Shows one-time picture panels over the application component: a paged wizard, a single picture
 * and a picture on a darkened window. In each class the static show checks a key made from the
 * caller's name, creates the panel on the heap, adds it to the container, lays it out, marks the
 * key and only then enters modal state. The panel then belongs to itself: close leaves modal state
 * and deletes the object, so a pointer returned by show is valid only until the user dismisses the
 * panel. In the paged wizard currentPage drives the picture, the dots and the arrows, and
 * buttonClicked keeps them in step.
 */
#include "extras/wizards/SxInfoWizardController.h"

#include "extras/share/SxNewsletterRequest.h"

#include "extras/wizards/SxShowOnce.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/painted/SxLabel.h"

namespace
{
/** The number as the bounds texts write it: a whole number without decimals. */
juce::String formatSize (float value)
{
    // 680.0 becomes "680", while 477.5 fails the comparison and keeps its decimals as "477.5".
    const auto whole = (int) value;
    return (float) whole == value ? juce::String (whole) : juce::String (value);
}

void setArrowImages (SxImageButton& button, const char* normal, const char* down)
{
    const auto normalImage = getKitImage (normal), downImage = getKitImage (down);
    button.setKitImages (false, true, true, normalImage, 1.0f, juce::Colours::transparentBlack, downImage, 0.8f, juce::Colours::transparentBlack, downImage, 1.0f, juce::Colours::transparentBlack);
}

juce::Component* appContainer()
{
    auto* app = getAppComponentAccess();
    return app != nullptr ? &app->getAppContainer() : nullptr;
}

void enterModal (juce::Component* c, int mode)
{
    if (auto* app = getAppComponentAccess())
        app->enterModalComponent (c, mode);
}

// Without an application component the panel leaves modal state by itself, but only if it is
// modal. Passing false accepts any place in the modal stack, not just the front.
void exitModal (juce::Component* c)
{
    if (auto* app = getAppComponentAccess())
        app->exitModalComponent (c);
    else if (c->isCurrentlyModal (false))
        c->exitModalState (0);
}
} // namespace

//==============================================================================
SxInfoWizardController* SxInfoWizardController::show (const std::vector<juce::Image>& pages, const juce::String& name, bool forceOpen, const juce::String& link, juce::Point<float> size, bool withMoreInfo)
{
    const auto key = "SxInfoWizardControllerShouldOpen_" + name;
    auto* parent = appContainer();

    // The container is tested first, so a call made while there is none does not consult the key.
    // Nothing has been created yet, so returning null leaves nothing to release.
    if (parent == nullptr || ! shouldShowOnce (key, forceOpen))
        return nullptr;

    auto* wizard = new SxInfoWizardController (pages, link);
    // The wizard gets its parent before build, because the bounds text set there names components
    // outside the wizard.
    parent->addAndMakeVisible (wizard);
    wizard->build (size, withMoreInfo);
    // A forced opening marks the key as well, so a later unforced call with the same name finds it
    // already used.
    markShownOnce (key);
    enterModal (wizard, 0);
    return wizard;
}

SxInfoWizardController::SxInfoWizardController (const std::vector<juce::Image>& pagesToShow, const juce::String& linkToOpen)
    : SxComponent ("SxInfoWizardController"), pages (pagesToShow), link (linkToOpen)
{
}

SxInfoWizardController::~SxInfoWizardController()
{
    // The buttons are deleted by the base after this part of the object has gone: they
    // must not call it back (a state change while they are deleted would).
    for (auto* button : { (juce::Button*) rightButton, (juce::Button*) leftButton, (juce::Button*) moreInfoButton, (juce::Button*) submitButton })
        if (button != nullptr)
            button->removeListener (this);

    if (emailField != nullptr)
        emailField->removeListener (this);
}

// size covers the picture only, and the text adds the bottom bar: (680, 442) ends in "left + 680,
// top + 442 + 35", a panel of 680 x 477.
void SxInfoWizardController::build (juce::Point<float> size, bool withMoreInfo)
{
    // The offsets 340 and 230 are fixed: they centre the framework's usual 680 x 477 panel.
    setBounds ("((effectControlComponent.left) / 2) - 340, ((presetControlComponent.top) / 2) - 230, left + " + formatSize (size.x) + ", top + " + formatSize (size.y) + " + 35");

    const int pageCount = (int) pages.size();
    const bool paged = pageCount > 1;

    pageDotHolder = new SxComponent ("wizardPageHolderComp");

    if (paged)
        addAndMakeVisible (pageDotHolder);

    // Dots are 9 wide and 19 apart, and the last needs no gap of 10 after it. Three pages give 47:
    // dots at 0, 19 and 38, the last ending at 47.
    const int dotsWidth = 19 * pageCount - 10;
    pageDotHolder->setBounds (juce::String::formatted ("(parent.width / 2) - (%d / 2), parent.height - %d, left + %d, top + %d", dotsWidth, bottomBarHeight, dotsWidth, bottomBarHeight));

    for (int i = 0; i < pageCount; ++i)
    {
        auto* dot = new SxImageComponent (juce::String::formatted ("PageButton%d", i));
        pageDotHolder->addAndMakeVisible (dot);
        dot->setBounds (juce::String::formatted ("%d, (parent.height / 2) - (9/2) - 2, left + 9, top + 9", 19 * i));
        dot->setInterceptsMouseClicks (false, false);
        pageDots.push_back (dot);
    }

    // The integer division gives 17 + 18 = 35, so the arrows start at the top of the bottom bar
    // and, being 30 high, end 5 above the panel's foot.
    const int arrowTop = bottomBarHeight / 2 + 18;
    rightButton = new SxImageButton ("rightButton");
    setArrowImages (*rightButton, "ui_arrow-right", "ui_arrow-right_down");
    rightButton->addListener (this);
    rightButton->setBounds (juce::String::formatted ("parent.width - 51, parent.height - %d, left + 41, top + 30", arrowTop));

    leftButton = new SxImageButton ("leftButton");
    setArrowImages (*leftButton, "ui_arrow-left", "ui_arrow-left_down");
    leftButton->addListener (this);
    leftButton->setBounds (juce::String::formatted ("10, parent.height - %d, left + 41, top + 30", arrowTop));
    // The wizard opens on page 0, where there is nothing to go back to. buttonClicked works out
    // both arrows again after each page turn.
    leftButton->setEnabled (false);

    // Buttons that are not shown still belong to the wizard, so they die with it.
    addChildComponent (rightButton);
    addChildComponent (leftButton);
    rightButton->setVisible (paged);
    leftButton->setVisible (paged);

    if (withMoreInfo)
    {
        moreInfoButton = new SxThreeImageButton ("urlButton", "More Info...", false);
        addChildComponent (moreInfoButton);
        moreInfoButton->setVisible (link.isNotEmpty());
        // The right arrow starts 51 from the right edge. Taking off another 100 for this button's
        // width and 10 for a gap puts it just left of the arrow.
        moreInfoButton->setBounds (juce::String::formatted ("parent.width - 51 - 100 - 10, parent.height - %d, left + 100, top + 23", bottomBarHeight / 2 + 14));
        moreInfoButton->addListener (this);
    }

    if (! paged)
        addChildComponent (pageDotHolder); // owned like the rest, never shown

    updatePageDots();
}

void SxInfoWizardController::layoutOutline()
{
    repaint();
    outline.clear();
    const auto area = getLocalBounds().toFloat();
    // The inset of 2 leaves room for the white stroke: 3 wide and centred on the path, it reaches
    // 1.5 outwards and stays within the component. The limits at 0 keep a tiny panel from getting
    // a negative size.
    const auto body = juce::Rectangle<float> (2.0f, 2.0f, juce::jmax (0.0f, area.getWidth() - 4.0f), juce::jmax (0.0f, area.getHeight() - 4.0f));
    // An arrow base width of 0 leaves the bubble as a plain rounded rectangle.
    outline.addBubble (body, area, { 0.0f, 0.0f }, 10.0f, 0.0f);
}

void SxInfoWizardController::updatePageDots()
{
    const auto current = getKitImage ("BlueButton"), other = getKitImage ("BlueButtonDisabled");

    for (size_t i = 0; i < pageDots.size(); ++i)
        pageDots[i]->setImage ((int) i == currentPage ? current : other);
}

void SxInfoWizardController::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    g.saveState();
    // The clip cuts the square corners of the page picture to the rounded outline.
    g.reduceClipRegion (outline);
    g.setColour (juce::Colour (58, 58, 58)); // grey level 0.23, as the kit's dark panels
    g.fillPath (outline);

    // With no pages, or with currentPage out of range, only the grey panel and its outline are
    // drawn.
    if (juce::isPositiveAndBelow (currentPage, (int) pages.size()))
    {
        const auto& page = pages[(size_t) currentPage];
        // The page is stretched to the full width and the height above the bar, so its proportions
        // are kept only if they match the size given to show.
        g.drawImage (page, 0, 0, getWidth(), getHeight() - bottomBarHeight, 0, 0, page.getWidth(), page.getHeight());
    }

    // The clip must go before the outline is stroked, or the outer half of the white line would be
    // cut off.
    g.restoreState();
    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (3.0f));
}

void SxInfoWizardController::resized()
{
    layoutOutline();
}

void SxInfoWizardController::mouseDown (const juce::MouseEvent& e)
{
    // In a panel 477 high, clicks from y = 442 down do nothing, so a near miss on an arrow neither
    // turns the page nor closes the wizard.
    if (e.y >= getHeight() - bottomBarHeight)
        return;

    // A click on the picture takes the same path as the right arrow, so dots and arrows follow.
    // The cast matters with no pages: the limit is then -1 and the wizard closes, where an
    // unsigned size would wrap round. After close the object no longer exists.
    if (currentPage < (int) pages.size() - 1)
        buttonClicked (rightButton);
    else
        close();
}

void SxInfoWizardController::inputCompletedWhenModal()
{
    close();
}

void SxInfoWizardController::buttonClicked (juce::Button* button)
{
    // currentPage is public, so it is brought into range before use: 7 with three pages becomes 2.
    // The inner jmax keeps the upper limit at 0 when there are no pages.
    currentPage = juce::jlimit (0, juce::jmax (0, (int) pages.size() - 1), currentPage);
    // A null button gives an empty name, which matches no branch and just refreshes the arrows,
    // dots and picture.
    const auto name = button != nullptr ? button->getName() : juce::String();

    if (name == "rightButton")
    {
        if (currentPage >= (int) pages.size() - 1)
            return;

        ++currentPage;
    }
    else if (name == "leftButton")
    {
        if (currentPage == 0)
            return;

        --currentPage;
    }
    else if (name == "urlButton")
    {
        auto* app = getAppComponentAccess();

        if (app == nullptr)
            return;

        if (link.equalsIgnoreCase ("infoPage"))
            app->openProductInfoPage();
        else if (auto* opener = dynamic_cast<SxAdvertisementCallback*> (app))
            opener->openURL (link);

        // Opening a link does not change the page, so the refresh below is skipped.
        return;
    }
    else if (name == "submitButton")
    {
        submitSignUp();
    }

    // With three pages, page 0 enables only the right arrow, page 1 both and page 2 only the left.
    leftButton->setEnabled (currentPage > 0);
    rightButton->setEnabled (currentPage < (int) pages.size() - 1);
    updatePageDots();
    repaint();
}

bool SxInfoWizardController::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The wizard covers part of the container, so it accepts just those files that the container
    // itself would take. The cast gives null for a missing container too.
    auto* target = dynamic_cast<juce::FileDragAndDropTarget*> (appContainer());
    return target != nullptr && target->isInterestedInFileDrag (files);
}

void SxInfoWizardController::filesDropped (const juce::StringArray& files, int x, int y)
{
    auto* target = dynamic_cast<juce::FileDragAndDropTarget*> (appContainer());
    // close is not used here because it would delete the wizard at once. Modal state ends first,
    // so the target is not blocked by the wizard while it handles the files, and deletion comes
    // last.
    exitModal (this);

    if (target != nullptr)
        target->filesDropped (files, x, y);

    delete this;
}

void SxInfoWizardController::close()
{
    // Modal state must end while the object still exists. Callers return straight after close,
    // since no member may be touched once it has run.
    exitModal (this);
    delete this;
}

//==============================================================================
SxSingleWizardController* SxSingleWizardController::show (const juce::Image& picture, const juce::String& name, bool forceOpen, bool fadeIn, int bottomOffset, bool centred)
{
    const auto key = "SxSingleWizardShouldOpen_" + name;
    auto* parent = appContainer();

    if (parent == nullptr || ! shouldShowOnce (key, forceOpen))
        return nullptr;

    auto* wizard = new SxSingleWizardController (picture);
    // An 800 x 600 picture gives a panel of 400 x 300.
    const int w = picture.getWidth() / 2, h = picture.getHeight() / 2;
    parent->addAndMakeVisible (wizard);

    const juce::String across = "(parent.width / 2) - (" + juce::String (w) + " / 2 )";

    // bottomOffset counts only when the panel is not centred. With an offset of 40 and a height of
    // 300 the top is at parent.height - 340, which leaves 40 below the panel.
    if (centred)
        wizard->setBounds (across + " , (parent.height -" + juce::String (h) + ") / 2, left + " + juce::String (w) + " , top + " + juce::String (h));
    else
        wizard->setBounds (across + " , parent.height -" + juce::String (bottomOffset + h) + ", left + " + juce::String (w) + " , top + " + juce::String (h));

    if (fadeIn)
    {
        // The panel is made transparent before the fade starts, so it does not flash up at full
        // strength first.
        wizard->setAlpha (0.0f);
        wizard->animator.fadeIn (wizard, 700);
    }

    markShownOnce (key);
    enterModal (wizard, 1);
    return wizard;
}

SxSingleWizardController::SxSingleWizardController (const juce::Image& pictureToShow)
    : juce::Component ("SxSingleWizardController"), picture (pictureToShow)
{
}

SxSingleWizardController::~SxSingleWizardController()
{
    // The user can dismiss the panel within the 700 ms of the fade, so a running animation is
    // stopped before its target goes.
    animator.cancelAllAnimations (false);
}

void SxSingleWizardController::paint (juce::Graphics& g)
{
    g.drawImage (picture, getLocalBounds().toFloat());
}

// JUCE sends the mouse-up to the component that took the press, so dragging off the picture before
// letting go still closes it.
void SxSingleWizardController::mouseUp (const juce::MouseEvent&)
{
    close();
}

void SxSingleWizardController::inputCompletedWhenModal()
{
    close();
}

void SxSingleWizardController::close()
{
    exitModal (this);
    delete this;
}

//==============================================================================
SxWizardController* SxWizardController::show (const juce::Image& picture, const juce::String& name, bool forceOpen)
{
    const auto key = "SxWizardControllerShouldOpen_" + name;
    auto* parent = appContainer();

    if (parent == nullptr || ! shouldShowOnce (key, forceOpen))
        return nullptr;

    auto* wizard = new SxWizardController (picture);
    parent->addAndMakeVisible (wizard);
    // The panel fills the container, so a click beside the picture lands on it as well and reaches
    // mouseDown.
    wizard->setBounds ("0, 0, left + parent.width, top + parent.height");
    wizard->repaint();
    markShownOnce (key);
    enterModal (wizard, 0);
    return wizard;
}

SxWizardController::SxWizardController (const juce::Image& pictureToShow)
    : SxComponent ("SxWizardController"), picture (pictureToShow)
{
}

SxWizardController::~SxWizardController() = default;

juce::Rectangle<int> SxWizardController::getPictureArea() const
{
    // Quarter sizes are half of the half-size picture. An 800 x 600 picture in a 1200 x 900 window
    // starts at 600 - 200 = 400 and 450 - 150 = 300, and measures 400 x 300.
    return { getWidth() / 2 - picture.getWidth() / 4, getHeight() / 2 - picture.getHeight() / 4, picture.getWidth() / 2, picture.getHeight() / 2 };
}

void SxWizardController::paint (juce::Graphics& g)
{
    // Alpha 195 of 255 darkens the window to about three quarters and leaves it faintly visible.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 195));
    g.setOpacity (1.0f);
    const auto area = getPictureArea();
    g.drawImage (picture, area.toFloat());
    g.setColour (juce::Colour (150, 150, 150));
    // The frame is centred on the picture's edge, so about 2.5 of its 5 pixels cover the picture.
    // It has to be drawn after the picture to stay whole.
    g.drawRoundedRectangle (area.toFloat(), 7.0f, 5.0f);
}

void SxWizardController::mouseDown (const juce::MouseEvent&)
{
    close();
}

void SxWizardController::close()
{
    exitModal (this);
    delete this;
}
