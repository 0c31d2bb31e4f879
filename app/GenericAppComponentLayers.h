#pragma once

#include "app/GenericAppComponent.h"
#include "extras/sendto/SxProShareSendToAppController.h"
#include "extras/share/SxProShareController.h"
#include "widgets/lists/SxPopoverComboBox.h"

class SxCallOutBox;
class SxHttpPostTransport;
class SxNamingDialog;
class SxNewsletterSignupRequest;

//==============================================================================
/** The layers variant of the main component, which products derive from. It defers the
    first screen's panel restore by 100 ms (timer 1000) so the window has settled and
    painted first, sets the top bar's tool tips, takes drops, owns the share pop-over of
    the save button with its "Send To..." programs (app/GenericAppComponentShare.cpp) and,
    behind supportsProjects, the project roads: the open pop-over, the "Save Project?"
    question and the interactive project save. Message thread.
*/
class GenericAppComponentLayers : public GenericAppComponent,
                                  public SxProShareDialogCallback,
                                  public SxSendToAppHost,
                                  public SxPopoverComboBoxCallback
{
public:
    static constexpr int restorePanelStateTimerId = 1000;
    static constexpr int saveProjectTimerId = 303;

    GenericAppComponentLayers();
    ~GenericAppComponentLayers() override;

    /** Starts timer 1000 with 100 ms (the framework's restore runs when it fires), starts
        the search for the maker's programs and creates the share pop-over.
    */
    void restorePanelState() override;

    /** 1000: the framework's restore. 303: saves the project to pendingProjectPath under
        the "Saving Project..." overlay (a failure is shown), then the framework's. */
    void timerCallback (int timerId) override;

    //==============================================================================
    // Tool tips, drops and projects (app/GenericAppComponentLayers.cpp)
    /** Whether opening a photo should first offer to save the project; never here. */
    virtual bool hasUnsavedChanges() { return false; }

    /** Called first by setUpTooltips; empty. */
    virtual void willSetUpTooltips() {}

    /** The top bar's tool tips (controls that are missing are skipped). */
    void setUpTooltips() override;

    /** Not from a plug-in host; a project file is welcome; otherwise the framework's test. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;

    /** The first file only: with projects, a project file opens as a project when it
        exists (else nothing); everything else opens as a photo. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** As the framework's, unless the document has unsaved changes of an edited project:
        then "Save Project?" is asked first (saveProjectQuestionAnswered). */
    void openImage (const juce::File& file, bool refitLater) override;

    /** The answer of "Save Project?" before a photo: Yes saves (the photo opens after), No
        opens the photo, Cancel does nothing. */
    void saveProjectQuestionAnswered (int result, const juce::File& file);

    /** In layer-stack mode the layers panel selects every layer (nothing without a
        panel); otherwise the framework's Select All. Message thread. */
    void selectAll() override;

    /** The project chooser ("Image Selection", pattern "*" + extension + ";"); a chosen file
        opens with openProject. */
    void showOpenProjectDialog() override;

    /** Saves the project: over the open project file at once, otherwise to the file chosen
        in "Save Project Location" (its extension made the project's; written 75 ms later by
        timer 303). Marks the settings fresh even when cancelled; with loadPending opens
        what "NeedsToLoadImagePath" names afterwards. */
    void saveImageOrProject (bool loadPending) override;

    /** The project chooser; empty when cancelled. JUCE's own chooser (a native one blocks
        where no desktop helper answers). Modal. */
    virtual juce::File chooseProjectFile (const juce::String& title, const juce::File& initial, const juce::String& pattern, bool save);

    /** The variant's own top-bar rows: "getPhotoButton" (with projects and no host) opens
        the open pop-over, "infoButton" (with product tips) the tips. Returns whether it
        handled the control. */
    bool handleProjectControl (juce::Component* control);

    /** "openProjectImageComboBox": 0 gets a photo, any other item opens a project. */
    void popoverItemChosen (SxPopoverComboBox* box, int index) override;

    /** The project file timer 303 writes. */
    juce::String pendingProjectPath;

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

    /** Runs the project save under the overlay and reports a failure. */
    void runProjectSave (const juce::File& file);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppComponentLayers)
};
