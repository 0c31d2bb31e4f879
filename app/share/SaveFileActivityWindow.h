#pragma once

#include "app/activity/ThreadedActivityWindow.h"

class SxImageRgbaBytes;

//==============================================================================
/** The "Saving..." job of Send To: writes the picture as a PNG into folder (created when
    missing) under base name + ".png", or the first free base name + "(n).png"; the name is
    claimed exclusively and the bytes go to a temporary file renamed over it when complete,
    so a program given the file never sees a partial picture. The worker touches no
    component; the caller reads the result once runThread has returned. Message thread,
    except run.
*/
class SaveFileActivityWindow : public ThreadedActivityWindow
{
public:
    /** The picture (not owned) must stay untouched until runThread has returned. */
    SaveFileActivityWindow (const SxImageRgbaBytes& picture, const juce::File& folder, const juce::String& baseName, float dpiX, float dpiY);
    ~SaveFileActivityWindow() override;

    /** The written file, or a non-existent file after a failure. */
    juce::File getWrittenFile() const { return writtenFile; }

    /** Why nothing was written; empty after success. */
    juce::String getError() const { return error; }

    /** Writes the file on the worker. */
    void run() override;

private:
    const SxImageRgbaBytes& picture;
    const juce::File folder;
    const juce::String baseName;
    const float dpiX, dpiY;
    juce::File writtenFile;
    juce::String error;
};
