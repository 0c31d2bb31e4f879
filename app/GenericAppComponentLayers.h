#pragma once

#include "app/GenericAppComponent.h"
#include "extras/sendto/SxProShareSendToAppController.h"
#include "extras/share/SxProShareController.h"

class SxCallOutBox;
class SxHttpPostTransport;
class SxNamingDialog;
class SxNewsletterSignupRequest;

//==============================================================================
/** The layers variant of the main component, which products derive from. It defers the
    first screen's panel restore by 100 ms (timer 1000) so the window has settled and
    painted first, and owns the share pop-over of the save button with its "Send To..."
    programs (app/GenericAppComponentShare.cpp). Message thread.
*/
class GenericAppComponentLayers : public GenericAppComponent,
                                  public SxProShareDialogCallback,
                                  public SxSendToAppHost
{
public:
    static constexpr int restorePanelStateTimerId = 1000;

    GenericAppComponentLayers();
    ~GenericAppComponentLayers() override;

    /** Starts timer 1000 with 100 ms (the framework's restore runs when it fires), starts
        the search for the maker's programs and creates the share pop-over.
    */
    void restorePanelState() override;

    void timerCallback (int timerId) override;

    //==============================================================================
    // Sharing (app/GenericAppComponentShare.cpp)
    /** Creates the share pop-over's content (280 x 1640 at (0, 0)), kept for the run. */
    virtual void createShareController();

    /** A product's own rows after "Save Preset"; none here. */
    virtual void addProductShareItems() {}

    /** The action of share id 3; nothing here. */
    virtual void performExtraShareItem() {}

    /** Fills the pop-over when its content is not built (sections "Save", "Social" and,
        with found programs, "Send To..."), sizes it 280 x min(450, content) and shows it in
        a call-out pointing at anchor, modal. Nothing before createShareController or while
        it shows.
    */
    virtual void showShareMenu (juce::Component* anchor);

    /** Appends "Send To..." and one row per published program (id 100 + i); nothing when
        none was found.
    */
    virtual void addSendToItems();

    /** Closes the pop-over, then acts on the id once the click has returned: 0 save, 1
        project save (with projects), 2 "Save Preset", 3 the extra item, 4 the product page,
        5 the maker's store page, 8 the social page, 9 the newsletter page, 10 the support
        mail, 11 the newsletter dialog, 100 to 199 Send To; other ids do nothing.
    */
    void shareItemChosen (int commandId) override;

    /** Empties the pop-over and dismisses its call-out (or takes it out of this component). */
    void shareMenuClosed() override;

    /** The support mail link: subject "Request For Service : " + product + "  Platform : "
        + the system's name + " ", body " ", both encoded for a mailto query.
    */
    juce::String getSupportMailLink();

    /** Renders the picture at full size, writes it as a PNG into the Send To folder under
        "Saving..." and starts the program with it. Without a picture, or when the render
        or the write fails, nothing is started and the kit's alert says why.
    */
    void sendPictureToApp (const juce::File& program) override;

    /** Shows the newsletter sign-up dialog ("EmailSignup"): a sheet sliding down from the
        top edge that explains the newsletter and takes an address in "presetNameBox"; Ok
        (or Return) submits it after the sheet slid up, Cancel (or Escape) closes it. None
        while one is open.
    */
    virtual void showEmailSignupDialog();

    /** Where and through what the sign-up posts: the newsletter endpoint and the
        program's web transport (null) unless a subclass says otherwise.
    */
    virtual juce::String getNewsletterSignupEndpoint();
    virtual std::unique_ptr<SxHttpPostTransport> createNewsletterTransport();

    /** Posts the address with "InApp Email Signup:" + the product name to the newsletter
        endpoint on a worker; a failure is shown with the kit's alert, success with a fade
        message. A request still running is replaced.
    */
    virtual void submitNewsletterSignup (const juce::String& email);

    /** The save button (stand-alone) opens the share pop-over; the pop-over's call-out
        reports its dismissal here; everything else goes to the framework.
    */
    void controlChanged (juce::Component* control) override;

    SxProShareController* getShareController() const noexcept { return shareController.get(); }
    SxCallOutBox* getShareCallOut() const noexcept { return shareCallOut; }
    SxProShareSendToAppController* getSendToAppController() const noexcept { return sendToAppController.get(); }
    SxNewsletterSignupRequest* getNewsletterRequest() const noexcept { return newsletterRequest.get(); }

protected:
    std::unique_ptr<SxProShareController> shareController;
    SxCallOutBox* shareCallOut = nullptr; // while the pop-over shows; deleted after dismissal
    std::unique_ptr<SxProShareSendToAppController> sendToAppController;
    std::unique_ptr<SxNewsletterSignupRequest> newsletterRequest;
    juce::Component::SafePointer<SxNamingDialog> emailSignupDialog;

    /** Hands the address typed into the sign-up dialog to submitNewsletterSignup. */
    class EmailSignupReceiver : public SxNamingDialogCallback
    {
    public:
        explicit EmailSignupReceiver (GenericAppComponentLayers& a)
            : app (a)
        {
        }

        void nameEntered (const juce::String& address, SxNamingDialog*) override { app.submitNewsletterSignup (address); }

    private:
        GenericAppComponentLayers& app;
    };

    EmailSignupReceiver emailSignupReceiver { *this };

private:
    void closeShareCallOut();
    void runShareItem (int commandId);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppComponentLayers)
};
