#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SxComponent;
class GenericImageList;

//==============================================================================
/** A control that shows model values it is bound to. */
class SxUpdateComponent
{
public:
    virtual ~SxUpdateComponent() = default;

    /** Re-reads the bound model values and shows them, without notifying anyone (no
        listener call, no controlChanged). The default does nothing. Message thread.
    */
    virtual void update() {}
};

/** Told when a modal kit component received a click outside itself. */
class SxModelInputCallback
{
public:
    virtual ~SxModelInputCallback() = default;

    /** The given modal component was clicked outside (or a file dropped outside it). The
        default does nothing. Message thread.
    */
    virtual void modelInputCompleted (SxComponent*) {}
};

/** How kit controls report a user change to their owner; the receiver tells controls
    apart by their component names. Objects are never deleted through this interface.
*/
class SxControlChangedCallback
{
public:
    /** The given control was changed or clicked by the user. The default does nothing.
        Message thread.
    */
    virtual void controlChanged (juce::Component*) {}

protected:
    ~SxControlChangedCallback() = default;
};

/** Carries the changes of an effect or wizard panel to the object that owns it. */
class SxUIComponentCallback
{
public:
    virtual ~SxUIComponentCallback() = default;

    /** A control of the panel changed. The default does nothing. Message thread. */
    virtual void uiControlChanged (juce::Component*) {}

    /** An item of one of the panel's image lists was chosen. The default does nothing. */
    virtual void uiImageListItemSelected (GenericImageList*, int) {}
};

/** Opens a link that a notification, a share item or a menu command chose. The
    application component implements it; objects are never deleted through it.
*/
class SxAdvertisementCallback
{
public:
    /** Opens the link in the desktop's browser or mail program when it is one the program
        may open; other links are ignored. The default does nothing. Message thread.
    */
    virtual void openURL (const juce::String& /*link*/) {}

protected:
    ~SxAdvertisementCallback() = default;
};
