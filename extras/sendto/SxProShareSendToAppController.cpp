/*
 * Lists the executable programs of one folder with their icons, and passes a chosen one to the
 * host. The constructor starts a worker that runs findMakerApps, leaves the list in pendingResult
 * under resultLock and triggers an async update; handleAsyncUpdate then moves it into published on
 * the message thread. getIconForApp and sendImageToApp read only published, so they find nothing
 * until the first update has run. A command id is firstCommandId plus the program's position in
 * published.foundApps.
 */
#include "extras/sendto/SxProShareSendToAppController.h"

#include "extras/notifications/SxNotificationFiles.h"
#include "platform/SxDesktopLauncher.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#ifndef VANTROKE_SENDTO_FOLDER
// The guard lets a build set its own folder; this value is the fallback.
#define VANTROKE_SENDTO_FOLDER "/opt/Orlomet Software"
#endif

namespace
{
constexpr juce::int64 maxIconFileBytes = 4 * 1024 * 1024;
// With both sides at most 1024, an icon has at most 1048576 pixels, or 4 MiB at four bytes each.
constexpr int maxIconSide = 1024;

// Follows symbolic links, so two names of one program compare equal. When the path cannot be
// resolved, for example because the file is gone, the unresolved path is returned.
juce::String resolvedPath (const juce::File& file)
{
    char buffer[PATH_MAX];

    if (::realpath (file.getFullPathName().toRawUTF8(), buffer) != nullptr)
        return juce::String::fromUTF8 (buffer);

    return file.getFullPathName();
}

/** Decodes a PNG file within the caps. */
juce::Image readIconPng (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maxIconFileBytes)
        return {};

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
        return {};

    return decodeAppIconPng (data.getData(), data.getSize());
}

} // namespace

//==============================================================================
juce::Image decodeAppIconPng (const void* data, size_t size)
{
    // The checks below read up to byte 23: 8 bytes of signature, 4 of chunk length, 4 of chunk
    // type, then 4 each for width and height.
    if (data == nullptr || size < 24 || size > (size_t) maxIconFileBytes)
        return {};

    // The header's size is checked before anything is decoded, so a small file cannot
    // unfold into a huge picture.
    const auto* bytes = static_cast<const juce::uint8*> (data);
    static const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };

    if (std::memcmp (bytes, signature, sizeof (signature)) != 0 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
        return {};

    // PNG stores its sizes with the high byte first: 00 00 02 00 is 512. The values are unsigned,
    // so zero is the only low value to refuse.
    const auto width = juce::ByteOrder::bigEndianInt (bytes + 16);
    const auto height = juce::ByteOrder::bigEndianInt (bytes + 20);

    if (width == 0 || height == 0 || width > (juce::uint32) maxIconSide || height > (juce::uint32) maxIconSide)
        return {};

    juce::PNGImageFormat png;
    juce::MemoryInputStream stream (data, size, false);
    return png.decodeImage (stream);
}

// The environment variable counts only when it holds an absolute path to an existing folder;
// otherwise the built-in folder is used.
juce::File getMakerProgramsFolder()
{
    // Lets a scripted run of the real program offer a program of its own.
    if (const char* folder = std::getenv ("VANTROKE_SENDTO_FOLDER"); folder != nullptr && folder[0] == '/')
        if (const juce::File chosen { juce::String (juce::CharPointer_UTF8 (folder)) }; chosen.isDirectory())
            return chosen;

    return juce::File (VANTROKE_SENDTO_FOLDER);
}

juce::File getSendToPicturesFolder()
{
    return juce::File::getSpecialLocation (juce::File::userPicturesDirectory).getChildFile ("Orlomet");
}

bool isLaunchableProgram (const juce::File& file)
{
    struct stat info;

    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    // Directories usually carry execute bits too, hence the test for a regular file. Any one of
    // the three bits is enough: mode 0755 passes, 0644 does not. Since stat follows links, a link
    // to a program counts as well.
    return S_ISREG (info.st_mode) && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

juce::String readDesktopEntryIcon (const juce::String& text)
{
    bool inEntry = false;

    for (const auto& rawLine : juce::StringArray::fromLines (text))
    {
        const auto line = rawLine.trim();

        if (line.startsWithChar ('['))
        {
            // Any other group header switches the flag off again, so an Icon line under "[Desktop
            // Action New]" is not taken.
            inEntry = line == "[Desktop Entry]";
            continue;
        }

        // Only the plain key matches; a localised "Icon[de]=" does not. The first match wins.
        if (inEntry && line.startsWith ("Icon="))
            return line.substring (5).trim();
    }

    return {};
}

juce::Image findAppIcon (const juce::File& program)
{
    const auto folder = program.getParentDirectory();
    // For "tool.bin" the stem is "tool", so the files looked for are "tool.desktop" and "tool.png"
    // beside the program.
    const auto stem = program.getFileNameWithoutExtension();
    const auto desktopFile = folder.getChildFile (stem + ".desktop");

    if (desktopFile.existsAsFile() && desktopFile.getSize() <= 64 * 1024)
    {
        // Malformed UTF-8 is refused before JUCE reads it as text.
        juce::MemoryBlock bytes;
        const auto icon = desktopFile.loadFileAsData (bytes) ? readDesktopEntryIcon (decodeUtf8Text (bytes.getData(), bytes.getSize())) : juce::String();

        if (icon.isNotEmpty() && ! icon.containsAnyOf ("\r\n"))
        {
            juce::Array<juce::File> candidates;

            // An absolute path is used as it stands. A bare name such as "tool" is tried as
            // "tool", then as "tool.png", in the program's folder. A relative path containing a
            // slash gives no candidate.
            if (juce::File::isAbsolutePath (icon))
                candidates.add (juce::File (icon));
            else if (! icon.containsChar ('/'))
                candidates.addArray ({ folder.getChildFile (icon), folder.getChildFile (icon + ".png") });

            for (const auto& candidate : candidates)
            {
                const auto image = readIconPng (candidate);

                if (image.isValid())
                    return image;
            }
        }
    }

    // Reached without a usable desktop entry, and also when none of its candidates decodes as a
    // PNG, for instance an SVG icon.
    return readIconPng (folder.getChildFile (stem + ".png"));
}

SxSendToAppList findMakerApps (const juce::File& folder, const juce::File& ownExecutable)
{
    SxSendToAppList result;

    if (! folder.isDirectory())
        return result;

    auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    // Sorting gives the programs a fixed order, which matters because command ids are positions in
    // this list.
    files.sort();
    const auto ownPath = resolvedPath (ownExecutable);

    for (const auto& file : files)
    {
        // Resolved paths are compared, so this program is left out even when it was started
        // through a link.
        if (! isLaunchableProgram (file) || resolvedPath (file) == ownPath)
            continue;

        result.foundApps.push_back (file);
        const auto path = file.getFullPathName();

        // iconPaths and icons grow together, so one index serves both; getIconForApp depends on
        // that.
        if (std::find (result.iconPaths.begin(), result.iconPaths.end(), path) == result.iconPaths.end())
        {
            result.iconPaths.push_back (path);
            result.icons.push_back (findAppIcon (file));
        }
    }

    return result;
}

bool launchProgramWithPicture (const juce::File& program, const juce::File& picture)
{
    // Both are absolute paths, so neither can read as an option.
    return launchDetachedProcess ({ program.getFullPathName(), picture.getFullPathName() });
}

//==============================================================================
class SxProShareSendToAppController::FindOrlometAppsThread : public juce::Thread
{
public:
    explicit FindOrlometAppsThread (SxProShareSendToAppController& c)
        : juce::Thread ({}), controller (c)
    {
    }

    // Waits without a time limit, because run uses the controller until its last line. run does
    // not check for a stop request, so the search always completes.
    ~FindOrlometAppsThread() override { stopThread (-1); }

    void run() override
    {
        // The slow search runs outside the lock, which covers only the handover of the pointer;
        // the message thread therefore never waits for the disk here.
        auto result = std::make_unique<SxSendToAppList> (findMakerApps (controller.folder, controller.ownExecutable));

        {
            const juce::ScopedLock lock (controller.resultLock);
            controller.pendingResult = std::move (result);
        }

        // Triggered after the result is stored, so the update it causes finds the list in place.
        controller.triggerAsyncUpdate();
    }

private:
    SxProShareSendToAppController& controller;
};

SxProShareSendToAppController::SxProShareSendToAppController (SxSendToAppHost* owner, const juce::File& programsFolder, const juce::File& ownProgram)
    : host (owner), folder (programsFolder), ownExecutable (ownProgram)
{
    // Starts last, because the worker reads folder and ownExecutable without a lock; both must be
    // set by then and stay unchanged while it runs.
    startAppSearch();
}

SxProShareSendToAppController::~SxProShareSendToAppController()
{
    host = nullptr;
    // The thread must end before the update is cancelled: a search finishing during the wait still
    // triggers one, which would otherwise stay queued for a destroyed object.
    searchThread.reset();
    cancelPendingUpdate();
}

// Blocks the caller while an earlier search finishes. The published list stays in use until the
// new result arrives.
void SxProShareSendToAppController::startAppSearch()
{
    // A search still running finishes first, so only one thread ever fills the result.
    searchThread.reset();
    searchThread = std::make_unique<FindOrlometAppsThread> (*this);
    searchThread->startThread (juce::Thread::Priority::normal);
}

void SxProShareSendToAppController::handleAsyncUpdate()
{
    std::unique_ptr<SxSendToAppList> result;

    {
        const juce::ScopedLock lock (resultLock);
        result = std::move (pendingResult);
    }

    // An update that finds nothing waiting leaves the published list as it is.
    if (result == nullptr)
        return;

    published = std::move (*result);
    searchPublished = true;
}

juce::Image SxProShareSendToAppController::getIconForApp (const juce::File& program) const
{
    const auto path = program.getFullPathName();

    for (size_t i = 0; i < published.iconPaths.size(); ++i)
        if (published.iconPaths[i] == path)
            return published.icons[i];

    return {};
}

void SxProShareSendToAppController::sendImageToApp (int commandId)
{
    const int index = commandId - firstCommandId;

    // With three programs, firstCommandId + 2 selects the last one and firstCommandId + 3 is
    // refused. Before the first result the list is empty, so every id is refused.
    if (host == nullptr || index < 0 || index >= (int) published.foundApps.size())
        return;

    // The list is as old as the search: the program must still be one in the folder.
    const auto program = published.foundApps[(size_t) index];

    if (program.getParentDirectory() != folder || ! isLaunchableProgram (program))
        return;

    host->sendPictureToApp (program);
}
