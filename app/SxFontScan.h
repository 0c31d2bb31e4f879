#pragma once

//==============================================================================
/**
    JUCE reads every installed font file once, on the first text it measures or draws
    (a hundred milliseconds or more with many fonts). The start-up runs that scan on a
    worker while it opens the display, and waits for it before the first component that
    may measure text is made. JUCE's font list is not guarded by a lock: between the two
    calls nothing may measure, draw or list fonts.
*/
namespace SxFontScan
{
/** Starts the scan on a worker; does nothing when one was started already. Message thread. */
void startInBackground();

/** Returns once the scan started by startInBackground has finished (at once when none
    was started). Message thread.
*/
void waitUntilDone();
} // namespace SxFontScan
