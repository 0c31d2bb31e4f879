#include "app/GenericAppComponentLayers.h"

#include "extras/share/SxNewsletterRequest.h"
#include "widgets/popups/SxCallOutBox.h"

GenericAppComponentLayers::GenericAppComponentLayers()
{
    setAppComponentAccess (this);
}

GenericAppComponentLayers::~GenericAppComponentLayers()
{
    newsletterRequest.reset();

    if (auto* box = shareCallOut)
    {
        shareCallOut = nullptr;
        box->setDismissCallback (nullptr);

        if (box->isCurrentlyModal (false))
            box->exitModalState (0);

        delete box;
    }

    shareController.reset();
    sendToAppController.reset();
}

void GenericAppComponentLayers::restorePanelState()
{
    startTimer (restorePanelStateTimerId, 100);

    if (sendToAppController == nullptr)
        sendToAppController = std::make_unique<SxProShareSendToAppController> (static_cast<SxSendToAppHost*> (this));

    if (shareController == nullptr)
        createShareController();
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
