#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** The application icon: the compiled-in "icon_png" resource (1024 x 1024) decoded on
    the first call and shared by every later one (the pixels are shared: never draw into
    it). A null image while the resource table holds none or it does not decode (nothing
    is kept then, so a later call tries again). Any thread.
*/
juce::Image getApplicationIcon();

/** The application icon scaled to size x size with high resampling quality, made once
    per size from the one decoded icon and shared (never draw into it); null when the icon
    is null or size is not positive. The window takes a 256-pixel copy: the X server gets
    the icon's pixels whole as a window property. Any thread.
*/
juce::Image getApplicationIconAtSize (int size);

/** Starts decoding the icon and making the sizes the first screen uses (the window's 256
    and the effect group's 128) on a worker, so the message thread finds them ready;
    a call for the icon made meanwhile waits for the worker. beforeDecode, when given,
    runs on the worker first. Needs the compiled-in images installed. Does nothing when
    started already. Message thread.
*/
void prepareApplicationIconInBackground (std::function<void()> beforeDecode = {});

/** Hands callback the icon at size x size on the message thread without waiting for the
    worker: at once when no worker runs (the icon is made here if need be), else from a
    message the worker posts once it has made the sizes. Message thread.
*/
void callWhenApplicationIconReady (int size, std::function<void (const juce::Image&)> callback);

/** Lets go of the decoded icon and its sizes (after the worker has finished), so no image
    outlives the application's shut-down; a later call decodes again. Message thread. */
void releaseApplicationIcon();

/** How many times this process decoded the icon resource. Any thread. */
int getApplicationIconDecodeCount() noexcept;
