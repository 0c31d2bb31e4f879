#include "app/share/SaveFileActivityWindow.h"

#include "app/save/SxImageSaving.h"
#include "core/image/SxImageRgbaBytes.h"

SaveFileActivityWindow::SaveFileActivityWindow (const SxImageRgbaBytes& p, const juce::File& f, const juce::String& name, float x, float y)
    : ThreadedActivityWindow ("Saving...", 10000), picture (p), folder (f), baseName (name), dpiX (x), dpiY (y)
{
}

SaveFileActivityWindow::~SaveFileActivityWindow()
{
    // run reads this object's members: the worker ends before they go.
    stopThread (-1);
}

void SaveFileActivityWindow::run()
{
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
    {
        error = getSaveFailedMessage (folder.getChildFile (baseName + ".png"));
        return;
    }

    juce::String claimError;
    const auto target = claimNumberedOutputFile (folder.getChildFile (baseName + ".png"), claimError, {});

    if (claimError.isNotEmpty())
    {
        error = claimError;
        return;
    }

    // writeImageFile changes only JPEG pictures, so a copy is not needed for a PNG.
    const auto written = writeImageFile (target, const_cast<SxImageRgbaBytes&> (picture), dpiX, dpiY, {});

    if (written.failed())
    {
        // The claimed name was created empty: take it back.
        if (target.existsAsFile() && target.getSize() == 0)
            target.deleteFile();

        error = written.getErrorMessage();
        return;
    }

    writtenFile = target;
}
