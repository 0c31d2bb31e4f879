#pragma once

#include "app/GenericAppComponent.h"
#include "app/preview/RenderThread.h"

/** Cancels the component's running preview render and waits for it to end. A test's
    component calls it from its own destructor: the base stops the worker only after the
    derived members a render may read are gone. Message thread.
*/
inline void stopRenderWorker (GenericAppComponent& app)
{
    if (auto* worker = app.getRunningRenderThread())
    {
        worker->cancel();
        worker->join();
    }
}
