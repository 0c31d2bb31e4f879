#pragma once

#include "widgets/base/SxKitInterfaces.h"

//==============================================================================
/** The base component of the widget kit: a named juce::Component that owns its children
    (all of them are deleted with it, the last added first), can be refreshed from its
    model (update) and forwards a click outside itself while modal to
    modelInputCallback. Message thread only.
*/
class SxComponent : public juce::Component,
                    public SxUpdateComponent,
                    public SxModelInputCallback
{
public:
    /** A component with the given name and no model-input receiver. */
    explicit SxComponent (const juce::String& name);

    /** Deletes every child, the last first. */
    ~SxComponent() override;

    /** While modal, a click outside: tells modelInputCallback (when set) with this
        component. The component stays modal; the receiver decides what follows.
    */
    void inputCompletedWhenModal() override;

    /** Told of clicks outside while modal; not owned, null by default. */
    SxModelInputCallback* modelInputCallback = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxComponent)
};

//==============================================================================
/** The root of an effect settings panel or a wizard page: update refreshes every
    kit control below it in one call.
*/
class SxUIComponent : public SxComponent
{
public:
    explicit SxUIComponent (const juce::String& name);
    ~SxUIComponent() override;

    /** Calls update on every descendant that is an SxUpdateComponent, children from the
        last to the first, each followed by its own descendants; the panel itself is not
        updated. A nested panel walks its subtree again, so a control below it is
        refreshed once per enclosing panel. A control that an earlier update deleted is
        skipped.
    */
    void update() override;

    /** The effect or wizard that owns the panel; set right after construction. */
    SxUIComponentCallback* callback = nullptr;
};

//==============================================================================
/** A modal box that closes itself on the first click (or file drop) outside it. It is
    modal from its construction (through the application component, which disables the
    application's controls) until that click; then it leaves modal state, tells
    modelInputCallback and deletes itself.
*/
class SxInputCloseComponent : public SxComponent
{
public:
    /** Creates the box and makes it modal with mode 0. The creator adds it to its parent
        and places it. Needs the application component.
    */
    explicit SxInputCloseComponent (const juce::String& name);

    /** Leaves modal state, tells modelInputCallback, then deletes this object: nothing may
        touch it after the call.
    */
    void inputCompletedWhenModal() override;

    /** Escape closes the box as a click outside it does. The box is modal, so the key
        reaches it wherever the focus is.
    */
    bool keyPressed (const juce::KeyPress& key) override;
};
