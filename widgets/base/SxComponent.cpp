/*
 * Implements child ownership, panel-wide refresh and the self-closing modal box. Modal state goes
 * through the application component when one is registered, and directly through JUCE otherwise;
 * entering and leaving follow the same choice.
 */
#include "widgets/base/SxComponent.h"

#include "widgets/base/SxAppAccess.h"

SxComponent::SxComponent (const juce::String& name)
{
    setName (name);
}

SxComponent::~SxComponent()
{
    deleteAllChildren();
}

void SxComponent::inputCompletedWhenModal()
{
    if (modelInputCallback != nullptr)
        modelInputCallback->modelInputCompleted (this);
}

//==============================================================================
SxUIComponent::SxUIComponent (const juce::String& name)
    : SxComponent (name)
{
    setName (name);
}

SxUIComponent::~SxUIComponent()
{
    // Children die here while this object is still an SxUIComponent; the base destructor's own
    // call then finds none left.
    deleteAllChildren();
}

void SxUIComponent::update()
{
    std::vector<juce::Component*> descendants;
    getAllDescendants (descendants);

    // An update may delete controls (a row rebuilding itself); the weak references let the
    // walk skip those instead of calling into freed objects.
    std::vector<juce::Component::SafePointer<juce::Component>> walk (descendants.begin(), descendants.end());

    for (auto& c : walk)
        if (auto* updatable = dynamic_cast<SxUpdateComponent*> (c.getComponent()))
            updatable->update();
}

//==============================================================================
SxInputCloseComponent::SxInputCloseComponent (const juce::String& name)
    : SxComponent (name)
{
    // This runs during construction, so modelInputCallback is still null and the creator sets it
    // afterwards.
    if (auto* app = getAppComponentAccess())
        app->enterModalComponent (this, 0);
    else
        enterModalState (false, nullptr, false);
}

bool SxInputCloseComponent::keyPressed (const juce::KeyPress& key)
{
    // The comparison includes modifiers, so Escape with Shift held does not close the box.
    if (key != juce::KeyPress (juce::KeyPress::escapeKey))
        return false;

    inputCompletedWhenModal(); // deletes this
    return true;
}

void SxInputCloseComponent::inputCompletedWhenModal()
{
    // Modal state ends before the receiver is told, and deletion comes last so that the receiver
    // still gets a live object. The box must therefore be created with new, and the receiver must
    // not delete it.
    if (auto* app = getAppComponentAccess())
        app->exitModalComponent (this);
    else
        exitModalState (0);

    if (modelInputCallback != nullptr)
        modelInputCallback->modelInputCompleted (this);

    delete this;
}
