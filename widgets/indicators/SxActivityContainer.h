#pragma once

#include "widgets/base/SxComponent.h"

#include <vector>

class ActivityIndicator;
class SxImageComponent;

//==============================================================================
/** The busy overlay: a card with a spinner and one line of status text. Its owner adds
    it, centres it, sets the text, starts the spinner, makes it modal when it must be and
    deletes it; the overlay knows nothing of the work. Message thread only.
*/
class SxActivityContainer : public SxComponent
{
public:
    /** Sized to half of its card picture (236 x 169), spinner stopped, empty text. */
    SxActivityContainer();
    ~SxActivityContainer() override;

    /** Shows the text (label notified). */
    void setMessage (const juce::String& text);

    /** Starts the spinner from its first step; stops it (it keeps its rotation). */
    void startSpinner();
    void stopSpinner();

    /** Shows or hides the spinner. */
    void showSpinner();
    void hideSpinner();

    /** Chooses the spinner's alternate wheel. */
    void setSpinnerStyle (bool alternate);

    juce::Label* messageLabel = nullptr; // child "SxActivityContainerTitleLabel"
    ActivityIndicator* spinner = nullptr; // child
};

//==============================================================================
/** A row of page dots centred in the component: one 7 x 7 dot per page, 12 pixels apart,
    the current page's dot in the active picture. Message thread only.
*/
class SxCircleTabsComponent : public SxComponent
{
public:
    /** No dots until buildTabs runs on a component with a width. */
    explicit SxCircleTabsComponent (int tabCount);
    ~SxCircleTabsComponent() override;

    /** Shows the dot at index as the current one and every other as normal; an index
        outside the dots (or before buildTabs) does nothing.
    */
    virtual void setActiveTab (int index);

    /** Builds the holder and the dots, the first one current; nothing while the width is
        0 (call again once the component has its size).
    */
    virtual void buildTabs();

    /** Deletes the holder and its dots, stores the count and builds again. */
    virtual void setTabCount (int count);

    int tabCount = 0;
    std::vector<SxImageComponent*> dots; // children of dotHolder, not owned by the list
    SxComponent* dotHolder = nullptr; // child "circleTabHolderComponent", or null
};
