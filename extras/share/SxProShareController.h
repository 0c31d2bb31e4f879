#pragma once

#include "widgets/base/SxComponent.h"

#include <memory>
#include <vector>

class SxColorComponent;
class SxRecommendedAppsDownload;
class SxRecommendedAppsTransport;
class SxScroller;

//==============================================================================
/** What the share pop-over reports to its owner. Message thread. */
class SxProShareDialogCallback
{
public:
    virtual ~SxProShareDialogCallback() = default;

    /** Never called; kept empty. */
    virtual void emptyHook() {}

    /** A row was clicked: its command id. */
    virtual void shareItemChosen (int commandId) { juce::ignoreUnused (commandId); }

    /** The pop-over is to close (Escape, or the close row). */
    virtual void shareMenuClosed() {}
};

/** One row of the pop-over. */
class ProShareObject
{
public:
    virtual ~ProShareObject() = default;

    juce::String title { "Blank" };
    juce::Image icon; // the unknown-application icon unless given
    int commandId = 0;
};

/** A candidate for the "Recommended Apps" section: its name and icon. */
struct SxProShareRecommendedApp
{
    juce::String productName;
    juce::Image icon;
};

//==============================================================================
/** The content of the share pop-over: a vertically scrolling column of titled sections
    holding rows (icon and title). A click on a row reports the row's id, which the row's
    button carries as its name; Escape asks the owner to close the pop-over. The owner
    fills it each time it opens (buildContent, then addSection / addItem) and empties it
    with clearItems when it closes. Message thread.
*/
class SxProShareController : public SxComponent,
                             public juce::Button::Listener,
                             public juce::AsyncUpdater
{
public:
    static constexpr int recommendedAppFirstId = 15050;

    /** An unnamed, opaque controller reporting to callback (not owned). */
    explicit SxProShareController (SxProShareDialogCallback* callback);
    ~SxProShareController() override;

    /** Creates the scroller ("SxProShareControllerScroller", vertical bar 10 thick) filling
        the controller, and the empty column it scrolls, as wide as the scroller; takes the
        keyboard focus. Marks the content built.
    */
    virtual void buildContent();

    /** Appends a section title (font 18, 15 pixels further down unless it is the first
        thing added) and its separator. Needs buildContent first; otherwise does nothing.
    */
    virtual void addSection (const juce::String& title);

    /** Appends a row: a button named by the decimal id with the icon (a null icon shows
        nothing) and the title, and a separator below. Needs buildContent first; otherwise
        does nothing.
    */
    virtual void addItem (const juce::String& title, const juce::Image& icon, int commandId);

    /** Removes every row, the scroller and its column and resets the layout to its
        initial values. Does nothing when the content was never built.
    */
    virtual void clearItems();

    /** Appends "Recommended Apps" with at most three candidates: all of them in order when
        there are fewer than four, else three distinct ones drawn at random. Nothing
        without candidates.
    */
    virtual void addRecommendedApps();

    /** Once: starts the download of the recommended-apps list when the program has its
        address (a build setting, empty by default); otherwise only sets the guard.
    */
    virtual void requestRecommendedApps();

    /** Starts the download job for the list at that address (https), reading through the
        transport (the web's when null). A job already started is ended first. The list
        it accepts replaces recommendedApps on the message thread. Message thread.
    */
    void startRecommendedAppsDownload (const juce::String& listAddress, std::unique_ptr<SxRecommendedAppsTransport> transport);

    /** Escape tells the callback to close the pop-over (true); other keys are not used. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Once visible (and not fully transparent), takes the keyboard focus so that Escape
        reaches it.
    */
    void parentHierarchyChanged() override;

    void paint (juce::Graphics&) override {}

    /** Fits the column to the new height (see contentGrew). */
    void resized() override;

    /** A row: shareItemChosen with the id its name carries; "closeImage": shareMenuClosed. */
    void buttonClicked (juce::Button* button) override;

    /** Joins the finished download job. */
    void handleAsyncUpdate() override;

    bool isContentBuilt() const noexcept { return contentBuilt; }
    int getNextY() const noexcept { return nextY; }
    SxScroller* getScroller() const noexcept { return scroller; }
    SxColorComponent* getContent() const noexcept { return content; }
    const std::vector<std::unique_ptr<ProShareObject>>& getItems() const noexcept { return items; }

    SxProShareDialogCallback* callback = nullptr;
    int itemHeight = 32;
    int itemGap = 8;
    int margin = 20;
    std::unique_ptr<SxRecommendedAppsDownload> downloadThread; // ended and joined with the pop-over
    std::vector<SxProShareRecommendedApp> recommendedApps; // candidates
    std::vector<int> recommendedPicks; // indices into recommendedApps, as shown
    bool recommendedAppsRequested = false;

private:
    int contentWidth() const;
    void contentGrew();

    std::vector<std::unique_ptr<ProShareObject>> items;
    SxScroller* scroller = nullptr; // a child while built
    SxColorComponent* content = nullptr; // owned by the scroller
    int nextY = 8;
    bool contentBuilt = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxProShareController)
};
