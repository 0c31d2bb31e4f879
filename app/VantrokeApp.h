#pragma once

#include "app/GenericApplication.h"

#include "app/VantrokeAppComponent.h"

//==============================================================================
/** Vantroke's application object: its name, and its main component made once. */
class VantrokeApp : public GenericApplication
{
public:
    VantrokeApp() = default;

    const juce::String getApplicationName() override { return "Vantroke"; }

    /** A VantrokeAppComponent, made on the first call and returned on every later one. */
    GenericAppComponent* createMainComponent() override;

    /** The component made by createMainComponent (owned by the window; null once deleted). */
    juce::Component::SafePointer<VantrokeAppComponent> productComponent;
};
