#pragma once

#include <juce_core/juce_core.h>

#include <functional>

//==============================================================================
/**
    Writes a file so that a failed write never destroys the previous one.

    The writer fills a buffered stream (bufferSize bytes) on a hidden temporary file in
    the target's folder. Every write's byte count is checked: the first write that the
    disk takes only in part (a full disk, a file-size limit) fails the stream, and its
    write calls return false from then on. When the writer returns true and every byte
    reached the disk (written in full, then synced), the temporary file is renamed over
    the target. Otherwise the temporary file is removed and the target is left as it was.

    Returns true when the target now holds the new contents. A missing folder, a full
    disk, a writer that gives up or a failed rename return false. Any thread; two
    writers of the same target at once leave one of the two complete files.
*/
bool writeFileAtomically (const juce::File& target, size_t bufferSize, const std::function<bool (juce::OutputStream&)>& writer);
