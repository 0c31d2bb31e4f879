/*
 * Makes the main component on demand, and anew if the earlier one was deleted.
 */
#include "app/VantrokeApp.h"

#include "app/VantrokeAppComponent.h"

GenericAppComponent* VantrokeApp::createMainComponent()
{
    if (productComponent == nullptr)
        productComponent = new VantrokeAppComponent();

    return productComponent.getComponent();
}
