#pragma once

#include "app/GenericAppComponent.h"

/** Stops the component's workers (GenericAppComponent::stopWorkers). A test's component
    calls it first in its own destructor: the base classes stop them too, but only after
    the derived members a worker may reach are gone. Message thread.
*/
inline void stopRenderWorker (GenericAppComponent& app)
{
    app.stopWorkers();
}
