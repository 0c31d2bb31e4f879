#pragma once

#include <functional>

//==============================================================================
// The GL texture limit as the application records it at start-up. Tiled GPU work (the
// sprite renderers) sizes its tiles against this recorded value, which stays -1 until
// the start-up read has run (or a caller sets it), so nothing is drawn before then.

/** The GL maximum texture size the application read at start-up; -1 until then or
    without a GL context. While the start-up read still runs on its worker, waits for it.
    Any thread.
*/
int getMaxTextureSize() noexcept;

/** Sets the value getMaxTextureSize answers (after waiting for a running start-up read,
    which would otherwise overwrite it). Any thread.
*/
void setMaxTextureSize (int size) noexcept;

/** Makes the process's GL context and reads its maximum texture size (gpuMaxTextureSize)
    on a worker thread (loading the GL driver takes a few hundred milliseconds), storing it
    as setMaxTextureSize does, then calls afterRead (when given) on that worker; the worker
    gives the context up before it ends, so any thread may take it afterwards. An earlier
    read still running is waited for first. Message thread.
*/
void startReadingMaxTextureSize (std::function<void()> afterRead = {});
