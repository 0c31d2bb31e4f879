#pragma once

#include "widgets/animation/EaseComponentAnimator.h"
#include "widgets/base/SxComponent.h"
#include "widgets/imagelists/GenericImageList.h"
#include "widgets/imagelists/SxCustomImageComponent.h"
#include "widgets/painted/SxPaintedComponents.h"

#include <cstdint>
#include <vector>

class SxColorPickerStandAlone;
class SxImageButton;
class SxImageComponent;
class SxLabelSegmentController;
class SxNewProjectImageSizeButton;
class SxNewProjectTextBoxItem;
class SxNewProjectWizard;
class SxThreeImageButton;

//==============================================================================
/** The choice a new project starts from. */
struct SxNewProjectSettings
{
    int imageWidth = 0;
    int imageHeight = 0;
    int backgroundMode = 1;       // 0 own picture, 1 colour, 2 background paper
    uint32_t imageColour = 0;     // packed: alpha in the lowest byte, then red, green, blue
    juce::String textureImage;    // background paper name
    juce::File customImageFile;
};

/** The owner of a new-project wizard. Not deleted through this interface. */
class SxNewProjectWizardCallback
{
public:
    /** Not called by the wizard. */
    virtual void newProjectWizardCallbackReserved() {}

    /** "New Project", a chosen picture or a dropped file: the owner takes the record. */
    virtual void newProjectChosen (SxNewProjectSettings* settings) = 0;

    /** The wizard closed and is about to delete itself: forget it. */
    virtual void newProjectWizardClosed (SxNewProjectWizard* wizard) = 0;

    /** "Open Project" was pressed; the wizard stays open. */
    virtual void openProjectChosen (SxNewProjectWizard* wizard) = 0;

protected:
    ~SxNewProjectWizardCallback() = default;
};

//==============================================================================
/** Project sizes of the size tiles; every width and height is kept in this range (the
    fields' four digits).
*/
constexpr int newProjectMinimumSize = 1, newProjectMaximumSize = 9999;

/** The full-window start screen of a new project: a carousel of tips on the left, the
    background (own picture, colour or paper) and size (square, tall, wide, custom) on the
    right, remembered in the user settings. The owner adds it to a parent, sizes it and
    calls show. It deletes itself (after the call that closes it returns) when it closes:
    "New Project", a chosen or dropped picture, or a click on the picture view. Needs the
    application component. Message thread.
*/
class SxNewProjectWizard : public SxComponent,
                           public juce::Button::Listener,
                           public SxControlChangedCallback,
                           public GenericImageListCallback,
                           public SxCustomImageComponentCallback,
                           public juce::FileDragAndDropTarget,
                           public juce::MultiTimer,
                           public SxPaintComponentCallback
{
public:
    /** Tip pictures and captions go in pairs; lists of different lengths use the shorter. */
    SxNewProjectWizard (SxNewProjectWizardCallback* owner, const juce::Array<juce::Image>& tipImages,
                        const juce::String& moreInfoURL, const juce::StringArray& tipTexts);
    ~SxNewProjectWizard() override;

    virtual void reset();
    virtual bool isShown() const noexcept { return container != nullptr; }
    virtual void show();
    virtual void close();

    /** Moves the editing from one size field to the other; false when neither has focus. */
    bool focusOtherSizeField();

    void refreshPageDots();

    void controlChanged (juce::Component* control) override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void imageListItemSelected (GenericImageList* list, int index) override;
    void customImageChosen (SxImageRgbaBytes* image, juce::File file) override;
    void customImageChooserCancelled() override;
    void customImageRemoved() override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void timerCallback (int timerId) override;
    void paintComponent (SxPaintComponent& component, juce::Graphics& g) override;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent& e) override;
    void resized() override {}

    /** The timer that finishes the wizard after a picture was chosen ("DONE"). */
    static constexpr int doneTimerId = 0x444F4E45;

    SxNewProjectWizardCallback* owner; // not owned
    EaseComponentAnimator animator;
    int tipIndex = 0;
    juce::Array<juce::Image> tipImages;
    juce::StringArray tipTexts;
    juce::String moreInfoURL;
    int backgroundMode = 1;
    int sizeMode = 2;
    uint32_t imageColour = 0xFFFFFFFF;
    juce::String textureImage;
    juce::File customImageFile;
    int imageWidth = 4000, imageHeight = 2500;
    bool presetSizeClicked = false;

    // Children (owned through the component tree); null until show and after close.
    SxPaintComponent* separator = nullptr;
    SxRoundedComponent* container = nullptr;
    SxLabelSegmentController* backgroundChoice = nullptr;
    SxCustomImageComponent* pictureChooser = nullptr;
    SxColorPickerStandAlone* colourPicker = nullptr;
    GenericImageList* paperList = nullptr;
    juce::Label* tipCaption = nullptr;
    std::vector<SxImageComponent*> pageDots;
    SxComponent* pageHolder = nullptr;
    SxPaintComponent* tipPicture = nullptr;
    SxComponent* customSizeGroup = nullptr;
    SxComponent* startGroup = nullptr;
    SxNewProjectImageSizeButton* squareTile = nullptr;
    SxNewProjectImageSizeButton* tallTile = nullptr;
    SxNewProjectImageSizeButton* wideTile = nullptr;
    SxNewProjectImageSizeButton* customTile = nullptr;
    juce::Label* customSizeLabel = nullptr;
    juce::Label* widthLabel = nullptr;
    juce::Label* heightLabel = nullptr;
    SxImageButton* rightArrow = nullptr;
    SxImageButton* leftArrow = nullptr;
    SxNewProjectTextBoxItem* widthField = nullptr;
    SxNewProjectTextBoxItem* heightField = nullptr;
    SxThreeImageButton* doneButton = nullptr;

private:
    int tipCount() const noexcept;
    void readSettings();
    void buildTips();
    void buildBackground();
    void buildSizes();
    void buildButtons();
    void clearChildPointers();
    void selectTile (SxNewProjectImageSizeButton* tile);
    void presetTileChosen (int mode);
    void customTileChosen();
    void sizeFieldsChanged();
    bool backgroundChoiceChanged();
    void moveStartGroup (int y);
    void finish();
    void commonTail();
    void store (const juce::String& key, const juce::var& value);
    void storeColourAndPaper();
    juce::PropertiesFile* settings() const;
    SxNewProjectTextBoxItem* addSizeField (const juce::String& name, int value, const juce::String& bounds);
    juce::Label* addLabel (juce::Component& parent, const juce::String& name, const juce::String& text, float height,
                           juce::Justification justification, const juce::String& bounds);

    juce::Component::SafePointer<juce::Component> documentView;
    bool closing = false;
};

/** The size of a size mode's tile (0 square, 1 tall, 2 wide); (0, 0) for others. */
juce::Point<int> getNewProjectPresetSize (int sizeMode) noexcept;
