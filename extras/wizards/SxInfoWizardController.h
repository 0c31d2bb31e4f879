#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/SxComponent.h"

#include <functional>
#include <memory>
#include <vector>

class SxHttpPostTransport;
class SxImageButton;
class SxNewsletterSignupRequest;
class SxImageComponent;
class SxThreeImageButton;

//==============================================================================
/** The framework's paged tips panel: one picture per page over a 35-pixel bottom bar
    with page dots, arrow buttons and an optional "More Info..." button. It opens at most
    once per name (key "SxInfoWizardControllerShouldOpen_" + name), is a modal child of
    the application component and deletes itself when the user closes it (a click on the
    last page, a click outside or a file drop). Message thread.
*/
class SxInfoWizardController : public SxComponent,
                               public juce::Button::Listener,
                               public juce::FileDragAndDropTarget,
                               public juce::TextEditor::Listener
{
public:
    /** Opens the wizard when forced or when its key allows it, clearing the key, and
        returns it (owned by the application component until it deletes itself). Returns
        null, creating nothing, when it does not open or there is no application
        component. size is the picture area (width, height); the wizard is 35 higher.
        link: the address "More Info..." opens, or "infoPage" (any case) for the product's
        information page; the button shows only with withMoreInfo and a non-empty link.
    */
    static SxInfoWizardController* show (const std::vector<juce::Image>& pages, const juce::String& name, bool forceOpen, const juce::String& link, juce::Point<float> size, bool withMoreInfo);

    ~SxInfoWizardController() override;

    /** Repaints and rebuilds the outline: a rounded rectangle (corner 10) inset by 2. */
    virtual void layoutOutline();

    /** Shows "BlueButton" on the current page's dot and "BlueButtonDisabled" on the others. */
    virtual void updatePageDots();

    /** Fills the outline dark grey, draws the current page above the bottom bar and strokes
        the outline white, 3 wide.
    */
    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Outside the bottom bar: the next page, or on the last page closes the wizard. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** A click outside closes the wizard. */
    void inputCompletedWhenModal() override;

    /** The arrows turn pages; "urlButton" opens the link. */
    void buttonClicked (juce::Button* button) override;

    /** Dragged files are offered to the application component; dropped ones close the
        wizard and are opened there.
    */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Ends modal state and deletes this object: nothing may touch it afterwards. */
    void close();

    //==============================================================================
    // Newsletter sign-up (SxInfoWizardSignUp.cpp)
    /** Adds the optional sign-up strip just above the bottom bar: the caption
        "signUpCaption", the e-mail field "emailField" and the button "submitButton". Once.
    */
    void addSignUpStrip();

    /** Sends the typed address with the product name to the newsletter endpoint on a
        worker (the strip's button is disabled meanwhile). After an HTTP 2xx answer:
        "SxInfoWizardPageSignedUp" = true, the fade message "Registered" and the strip fades
        out over 1000 ms; otherwise the fade message says the sign-up failed and the strip
        stays. Nothing while a request runs or without the strip.
    */
    virtual void submitSignUp();

    /** Return in the e-mail field: the focus leaves every component, then submitSignUp. */
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;

    static constexpr int bottomBarHeight = 35;

    int currentPage = 0;
    std::vector<juce::Image> pages;
    SxImageButton* rightButton = nullptr; // children, created in show
    SxImageButton* leftButton = nullptr;
    SxThreeImageButton* moreInfoButton = nullptr;
    std::vector<SxImageComponent*> pageDots;
    SxComponent* pageDotHolder = nullptr;
    EaseComponentAnimator animator;
    juce::Path outline;
    juce::String link;

    juce::Label* signUpCaption = nullptr; // children of the optional sign-up strip
    juce::TextEditor* emailField = nullptr;
    SxThreeImageButton* submitButton = nullptr;
    std::unique_ptr<SxNewsletterSignupRequest> signUpRequest;
    juce::String signUpEndpoint; // the newsletter endpoint unless set
    std::function<std::unique_ptr<SxHttpPostTransport>()> makeSignUpTransport; // the program's unless set

private:
    void signUpFinished (bool signedUp);

    SxInfoWizardController (const std::vector<juce::Image>& pages, const juce::String& link);
    void build (juce::Point<float> size, bool withMoreInfo);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxInfoWizardController)
};

//==============================================================================
/** One picture shown at half its pixel size over the window, centred or a given distance
    above the bottom, optionally fading in over 700 ms. It opens at most once per name (key
    "SxSingleWizardShouldOpen_" + name) and deletes itself on a mouse-up on it or a click
    outside. Message thread.
*/
class SxSingleWizardController : public juce::Component
{
public:
    /** Opens the wizard when forced or allowed by its key (clearing it) and returns it, or
        returns null, creating nothing.
    */
    static SxSingleWizardController* show (const juce::Image& picture, const juce::String& name, bool forceOpen, bool fadeIn, int bottomOffset, bool centred);

    ~SxSingleWizardController() override;

    /** The whole picture scaled into the wizard. */
    void paint (juce::Graphics& g) override;
    void mouseUp (const juce::MouseEvent&) override;
    void inputCompletedWhenModal() override;

    /** Ends modal state and deletes this object. */
    void close();

    juce::Image picture;
    EaseComponentAnimator animator;

private:
    explicit SxSingleWizardController (const juce::Image& picture);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSingleWizardController)
};

//==============================================================================
/** One picture centred at half its pixel size on the darkened window, framed grey. It
    opens at most once per name (key "SxWizardControllerShouldOpen_" + name) and deletes
    itself on any mouse-down. Message thread.
*/
class SxWizardController : public SxComponent
{
public:
    /** Opens the wizard when forced or allowed by its key (clearing it) and returns it, or
        returns null, creating nothing.
    */
    static SxWizardController* show (const juce::Image& picture, const juce::String& name, bool forceOpen);

    ~SxWizardController() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Ends modal state and deletes this object. */
    void close();

    /** Where paint draws the picture: centred, half its pixel size. */
    juce::Rectangle<int> getPictureArea() const;

    juce::Image picture;

private:
    explicit SxWizardController (const juce::Image& picture);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxWizardController)
};
