/*
 * Fills a pop-over with a scrolling column of titled sections and clickable rows, and reports row
 * clicks and Escape to a callback that may be null. buildContent creates the scroller and its
 * column; addSection and addItem then place their views at the running height nextY, move it on
 * and let contentGrew fit the column. clearItems takes all of this down and restores the starting
 * layout, so that the next fill can begin with buildContent again. The recommended-app candidates
 * come from a background job, outlive a fill, and are added by addRecommendedApps as ordinary
 * rows.
 */
#include "extras/share/SxProShareController.h"

#include "core/resources/SxUiImageNames.h"
#include "extras/share/SxOrloProRecommendedApp.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxKitColours.h"
#include "widgets/base/SxKitImages.h"
#include "widgets/buttons/SxButtons.h"
#include "widgets/layout/SxScroller.h"
#include "widgets/painted/SxLabel.h"
#include "widgets/painted/SxPaintedComponents.h"

namespace
{
const juce::Colour shareTextColour (250, 250, 250);

juce::Label* makeShareLabel (const juce::String& text, float fontHeight)
{
    auto* label = new juce::Label ("SxShareDialogButtonLabel", text);
    label->setFont (juce::Font (fontHeight, juce::Font::plain));
    label->setColour (juce::Label::textColourId, shareTextColour);
    label->setJustificationType (juce::Justification::centredLeft);
    // The label lets the mouse through, so a click on a row's title reaches the button that holds
    // it.
    label->setInterceptsMouseClicks (false, false);
    return label;
}

SxImageComponent* makeSeparator()
{
    auto* separator = new SxImageComponent ({});
    separator->setImage (getKitImage (uiImageBreakerBarShare), juce::RectanglePlacement::stretchToFit);
    separator->imageFileName = uiImageBreakerBarShare.name;
    separator->setInterceptsMouseClicks (false, false);
    return separator;
}

int separatorHeight()
{
    return getKitImage (uiImageBreakerBarShare).getHeight() / 2;
}
} // namespace

//==============================================================================
SxProShareController::SxProShareController (SxProShareDialogCallback* owner)
    : SxComponent ({}), callback (owner)
{
    setOpaque (true);
}

SxProShareController::~SxProShareController()
{
    cancelPendingUpdate();

    // The job is told to end, its read cancelled, then joined; its posted list finds no
    // pop-over.
    downloadThread.reset();

    clearItems();
}

int SxProShareController::contentWidth() const
{
    return scroller != nullptr ? scroller->getWidth() : getWidth();
}

void SxProShareController::contentGrew()
{
    if (content == nullptr)
        return;

    // The column ends in 5 blank pixels, but the owner sizes the pop-over to the rows alone
    // (nextY). When that blank tail is all that would overflow, the column stops at the
    // pop-over's foot so that rows that fit show no scroll bar.
    const int full = nextY + 5;
    // With nextY at 98, full is 103. A pop-over 98 high gets a column of 98 and no scroll bar; one
    // 97 high cannot hold the rows, so the column takes the full 103 and scrolls.
    const bool onlyTheTailOverflows = full > getHeight() && nextY <= getHeight();
    content->setSize (contentWidth(), onlyTheTailOverflows ? getHeight() : full);
}

void SxProShareController::resized()
{
    // Only the column is resized here. Rows and separators keep the width they were given when
    // they were added.
    contentGrew();
}

void SxProShareController::buildContent()
{
    contentBuilt = true;
    // paint draws nothing, so the controller must not claim to be opaque while what lies behind it
    // shows through the column.
    setOpaque (false);

    scroller = new SxScroller ("SxProShareControllerScroller");
    addAndMakeVisible (scroller);
    scroller->addMouseListener (this, true);
    scroller->setComponentID ("scrollerComponent");
    scroller->setBounds ("0, 0, left + parent.width, top + parent.height");
    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (10);
    scroller->horizontalDrag = false;

    content = new SxColorComponent();
    content->setOpaque (false);
    content->setColor (packedKitFromColour (juce::Colours::white.withAlpha ((juce::uint8) 0))); // nothing visible
    scroller->setViewedComponent (content, true);
    contentGrew();
    // The scroller also hears mouse events that land on the rows nested in the column.
    content->addMouseListener (scroller, true);

    setWantsKeyboardFocus (true);
    grabKeyboardFocus();
}

void SxProShareController::addSection (const juce::String& title)
{
    if (content == nullptr)
        return;

    // nextY still equal to itemGap (both start at 8) means that nothing has been added. A first
    // title puts its separator at 18 and leaves nextY at 23. After one row nextY is 68, becomes 83
    // here, and the second title goes at 73.
    if (nextY != itemGap)
        nextY += 15;

    auto* label = makeShareLabel (title, 18.0f);
    content->addAndMakeVisible (label);
    label->setBounds (margin - 15, nextY - 10, 260, 20);

    nextY += 10;

    auto* separator = makeSeparator();
    content->addAndMakeVisible (separator);
    separator->setBounds (10, nextY, contentWidth() - 20, separatorHeight());

    nextY += 5;
    contentGrew();
}

void SxProShareController::addItem (const juce::String& title, const juce::Image& icon, int commandId)
{
    if (content == nullptr)
        return;

    auto item = std::make_unique<ProShareObject>();
    item->title = title;
    item->icon = icon;
    item->commandId = commandId;
    items.push_back (std::move (item));

    const auto highlight = getKitImage (uiImageShareTableButtonDown);
    auto* button = new SxImageButton (juce::String (commandId));
    // The highlight image is passed three times, at opacities 0, 0.9 and 1, so an idle row shows
    // no backing.
    button->setKitImages (false, true, false, highlight, 0.0f, juce::Colours::transparentBlack, highlight, 0.9f, juce::Colours::transparentBlack, highlight, 1.0f, juce::Colours::transparentBlack, 0.0f);
    content->addAndMakeVisible (button);
    button->setBounds (margin, nextY, contentWidth() - 2 * margin, itemHeight);
    button->addListener (this);
    button->setEnabled (true);

    auto* iconView = new SxImageComponent ({});
    iconView->setImage (icon, juce::RectanglePlacement::stretchToFit);
    iconView->setInterceptsMouseClicks (false, false);
    button->addAndMakeVisible (iconView);
    iconView->setBounds (5, 2, itemHeight - 4, itemHeight - 4);

    auto* label = makeShareLabel (title, 14.0f);
    button->addAndMakeVisible (label);
    label->setBounds (iconView->getRight() + 3, 7, 190, 20);

    auto* separator = makeSeparator();
    content->addAndMakeVisible (separator);
    separator->setBounds (margin + 3, nextY + itemHeight + 5, contentWidth() - margin - 13, separatorHeight());

    // With the initial sizes a row takes 8 + 32 + 5 = 45 pixels: added at 8, its button spans 8 to
    // 40, its separator sits at 45 and the next row starts at 53.
    nextY += itemGap + itemHeight + 5;
    contentGrew();
}

// recommendedApps and recommendedAppsRequested are left alone, so the candidates serve the next
// opening and the list is not requested again.
void SxProShareController::clearItems()
{
    if (scroller == nullptr)
        return;

    setOpaque (true);
    items.clear();
    recommendedPicks.clear();

    // A row's button holds its icon and label; the buttons and separators are the
    // column's children, which go with the scroller (it owns the column).
    if (content != nullptr)
        for (auto* row : content->getChildren())
            for (int i = row->getNumChildComponents(); --i >= 0;)
                delete row->getChildComponent (i);

    // The scroller deletes the column's children and the column it owns.
    delete scroller;
    scroller = nullptr;
    content = nullptr;

    // itemGap and nextY must go back to the same value, because addSection compares them to
    // recognise an empty column.
    itemHeight = 32;
    itemGap = 8;
    margin = 20;
    nextY = 8;
    contentBuilt = false;
}

// Picks are appended to recommendedPicks, so this relies on clearItems having emptied it since the
// last fill.
void SxProShareController::addRecommendedApps()
{
    if (recommendedApps.empty())
        return;

    if (recommendedApps.size() < 4)
    {
        for (int i = 0; i < (int) recommendedApps.size(); ++i)
            recommendedPicks.push_back (i);
    }
    else
    {
        std::vector<int> remaining;

        for (int i = 0; i < (int) recommendedApps.size(); ++i)
            remaining.push_back (i);

        for (int draw = 0; draw < 3; ++draw)
        {
            const auto r = juce::Random::getSystemRandom().nextFloat();
            // Scales r to a position: with 5 left, r = 0.73 gives 3.65, so index 3. The limit
            // keeps the index valid if the product rounds up to the size. Erasing the drawn entry
            // afterwards is what keeps the three picks distinct.
            const int index = juce::jlimit (0, (int) remaining.size() - 1, (int) (r * (float) remaining.size()));
            recommendedPicks.push_back (remaining[(size_t) index]);
            remaining.erase (remaining.begin() + index);
        }
    }

    addSection ("Recommended Apps");

    for (int i = 0; i < (int) recommendedPicks.size(); ++i)
    {
        const auto& app = recommendedApps[(size_t) recommendedPicks[(size_t) i]];
        // The id counts positions in recommendedPicks, not in recommendedApps. With picks 4, 0, 2
        // the id 15051 stands for candidate 0, so a receiver must go through recommendedPicks to
        // find the app.
        addItem (app.productName, app.icon, recommendedAppFirstId + i);
    }
}

void SxProShareController::requestRecommendedApps()
{
    if (recommendedAppsRequested)
        return;

    // Set before the address is looked at, so an empty address uses up the one request too.
    recommendedAppsRequested = true;
    const auto address = getRecommendedAppsAddress();

    if (address.isNotEmpty())
        startRecommendedAppsDownload (address, nullptr);
}

void SxProShareController::startRecommendedAppsDownload (const juce::String& listAddress, std::unique_ptr<SxRecommendedAppsTransport> transport)
{
    // The earlier job is ended before its successor exists, so two jobs never report to this
    // controller at once.
    downloadThread.reset();
    auto* app = getAppComponentAccess();
    const auto host = app != nullptr ? app->getBundleIdentifier() : juce::String();
    downloadThread = std::make_unique<SxRecommendedAppsDownload> (listAddress, host, getRecommendedAppsCacheFolder(), *this, std::move (transport));
    downloadThread->startThread();
}

bool SxProShareController::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey)
        return false;

    if (callback != nullptr)
        callback->shareMenuClosed();

    // Escape counts as handled even without a callback, so it is not passed on to a parent.
    return true;
}

void SxProShareController::parentHierarchyChanged()
{
    if (isVisible() && getAlpha() > 0.0f)
    {
        // Focus can only be taken on screen, so it is asked for again whenever the controller
        // gains a new parent chain.
        setWantsKeyboardFocus (true);
        grabKeyboardFocus();
    }
}

void SxProShareController::buttonClicked (juce::Button* button)
{
    if (callback == nullptr || button == nullptr)
        return;

    // This is a copy, and the button is not touched after the callback, which may lead the owner
    // to clear the rows.
    const auto name = button->getName();

    if (name == "closeImage")
        callback->shareMenuClosed();
    else
        callback->shareItemChosen (name.getIntValue());
}

// The wait holds up the message thread for at most a second. A job still running then is kept, and
// is ended by the next startRecommendedAppsDownload or by the destructor.
void SxProShareController::handleAsyncUpdate()
{
    // Posted as the job's last step: it ends at once.
    if (downloadThread != nullptr && downloadThread->waitForThreadToExit (1000))
        downloadThread.reset();
}
