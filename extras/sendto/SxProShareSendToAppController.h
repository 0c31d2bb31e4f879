#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <vector>

//==============================================================================
/** What one search for the maker's programs found: the programs in the order met, and the
    icons taken for them (a null image where none was found), one per distinct path.
*/
struct SxSendToAppList
{
    std::vector<juce::File> foundApps;
    std::vector<juce::String> iconPaths;
    std::vector<juce::Image> icons;
};

/** The folder holding the maker's programs (a build setting, "/opt/Orlomet Software"
    unless configured otherwise). VANTROKE_SENDTO_FOLDER, when it names an existing folder
    by an absolute path, takes its place (a test aid for runs of the real program, not a
    user option). Any thread.
*/
juce::File getMakerProgramsFolder();

/** The folder pictures are handed over in: "Orlomet" in the user's pictures folder (the
    XDG pictures folder). Any thread.
*/
juce::File getSendToPicturesFolder();

/** True for a regular file (after links) with an execute bit set. Any thread. */
bool isLaunchableProgram (const juce::File& file);

/** The programs directly inside folder (no sub-folders), sorted by name, leaving out
    ownExecutable (paths compared after resolving links), each with its icon (findAppIcon).
    A missing folder gives an empty list. Any thread.
*/
SxSendToAppList findMakerApps (const juce::File& folder, const juce::File& ownExecutable);

/** The value of the first "Icon=" entry of the "[Desktop Entry]" group of a desktop file's
    text, trimmed; empty when there is none. Any thread.
*/
juce::String readDesktopEntryIcon (const juce::String& text);

/** A PNG icon from bytes: null unless it is a PNG of at most 1024 x 1024 pixels (its
    header is read before decoding) in at most 4 MB. Any thread.
*/
juce::Image decodeAppIconPng (const void* data, size_t size);

/** A program's icon: the PNG its desktop file (the program's name without extension plus
    ".desktop", beside it) names by its Icon= entry (an absolute path, or a name looked up
    beside the program with or without ".png"), else the PNG of the program's name without
    extension beside it. Files over 4 MB or pictures over 1024 x 1024 are not read. A null
    image when none is found. Any thread.
*/
juce::Image findAppIcon (const juce::File& program);

/** Starts the program with the argument vector (program, picture path): no shell, the
    path one argument whatever it holds; the program runs detached and is never waited
    for. Returns false when it could not be started (nothing is shown). Any thread.
*/
bool launchProgramWithPicture (const juce::File& program, const juce::File& picture);

//==============================================================================
/** Where a chosen row's picture goes: the application component renders the picture,
    writes the PNG and then asks the controller to start the program. Message thread.
*/
class SxSendToAppHost
{
public:
    virtual ~SxSendToAppHost() = default;

    /** Hands the current picture to the program (one of the controller's published list,
        checked to be still launchable in the maker's folder).
    */
    virtual void sendPictureToApp (const juce::File& program) = 0;
};

//==============================================================================
/** "Send To": lists the maker's other installed programs on a search thread started at
    construction and publishes the finished lists to the message thread in one piece;
    until then (and when nothing was found) the lists are empty. A chosen row's id (100 +
    index) goes to sendImageToApp. Message thread, except the search.
*/
class SxProShareSendToAppController : private juce::AsyncUpdater
{
public:
    static constexpr int firstCommandId = 100;
    static constexpr int lastCommandId = 199;

    /** Starts the search of folder at once, leaving out ownExecutable. host (not owned)
        receives chosen programs; it may be null.
    */
    SxProShareSendToAppController (SxSendToAppHost* host, const juce::File& folder = getMakerProgramsFolder(), const juce::File& ownExecutable = juce::File::getSpecialLocation (juce::File::currentExecutableFile));

    /** Stops the search (it only reads folders, so it ends quickly) and forgets its result. */
    ~SxProShareSendToAppController() override;

    /** The published programs; empty until the search has ended. */
    const std::vector<juce::File>& getFoundApps() const noexcept { return published.foundApps; }

    /** The icon stored for exactly this path (case counts); a null image when none. */
    juce::Image getIconForApp (const juce::File& program) const;

    /** For commandId 100 + i with i a published program that is still a launchable
        program in the maker's folder: the host's sendPictureToApp. Anything else does
        nothing.
    */
    void sendImageToApp (int commandId);

    /** True once the search's lists were published. */
    bool hasSearchFinished() const noexcept { return searchPublished; }

    /** Starts another search (the published lists stay until it ends). */
    void startAppSearch();

    SxSendToAppHost* host = nullptr;

private:
    class FindOrlometAppsThread;

    void handleAsyncUpdate() override;

    juce::File folder, ownExecutable;
    std::unique_ptr<FindOrlometAppsThread> searchThread;
    juce::CriticalSection resultLock;
    std::unique_ptr<SxSendToAppList> pendingResult; // under resultLock
    SxSendToAppList published; // message thread only
    bool searchPublished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxProShareSendToAppController)
};
