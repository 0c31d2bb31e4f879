#include "app/GenericAppComponentLayers.h"

GenericAppComponentLayers::GenericAppComponentLayers()
{
    setAppComponentAccess (this);
}

void GenericAppComponentLayers::restorePanelState()
{
    startTimer (restorePanelStateTimerId, 100);
}

void GenericAppComponentLayers::timerCallback (int timerId)
{
    if (timerId != restorePanelStateTimerId)
    {
        GenericAppComponent::timerCallback (timerId);
        return;
    }

    stopTimer (timerId);
    GenericAppComponent::restorePanelState();
}
