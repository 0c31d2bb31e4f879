#include "core/files/SxAtomicFile.h"

bool writeFileAtomically (const juce::File& target, size_t bufferSize, const std::function<bool (juce::OutputStream&)>& writer)
{
    if (! target.getParentDirectory().isDirectory())
        return false;

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile(), bufferSize);

        if (out.failedToOpen() || ! writer (out))
            return false;

        out.flush();

        if (! out.getStatus().wasOk())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
