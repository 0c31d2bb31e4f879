/*
 * Creates the notification component once, as a visible child that reports back to this component,
 * and starts it only when it exists and the stored currentSaveCount_v2 is above 5; a missing count
 * reads as 0.
 */
#include "app/GenericAppComponent.h"

#include "extras/notifications/SxAdvertisementClass.h"

void GenericAppComponent::createNotificationComponent()
{
    if (notificationComponent != nullptr)
        return;

    notificationComponent = new SxAdvertisementClass();
    addAndMakeVisible (notificationComponent);
    notificationComponent->setBounds ("0, 0, 0, 0");
    notificationComponent->callback = this;
}

void GenericAppComponent::startNotificationCheck()
{
    auto* user = getUserSettings();

    if (notificationComponent != nullptr && user != nullptr && user->getIntValue ("currentSaveCount_v2", 0) > 5)
        notificationComponent->start();
}
