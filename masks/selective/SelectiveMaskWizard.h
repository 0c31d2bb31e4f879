#pragma once

#include "masks/selective/SelectMaskData.h"
#include "masks/selective/SelectiveMaskRender.h"
#include "masks/selective/SelectiveMaskSettings.h"
#include "masks/selective/SelectiveMaskTips.h"
#include "masks/tools/SxBrushLineTool.h"
#include "widgets/base/SxAppAccess.h"
#include "widgets/base/SxComponent.h"
#include "widgets/base/SxDueTimers.h"
#include "widgets/panelchrome/SxSlideInComponent.h"
#include "widgets/segments/SxSegmentController.h"

#include <memory>
#include <vector>

class SelectiveMaskWizardUI;
class SxImageRgbaBytes;

//==============================================================================
/** Whoever shows a selective-mask wizard hears how it ended, once. Message thread. */
class SelectiveMaskWizardCallback
{
public:
    virtual ~SelectiveMaskWizardCallback() = default;

    /** "Apply" after a change: a copy of the edited mask, valid during the call. */
    virtual void maskAccepted (SelectMaskData* mask) = 0;

    /** Right after maskAccepted: the wizard's settings, valid during the call. */
    virtual void settingsAccepted (SelectiveMaskSettings* settings) = 0;

    /** "Apply" without a change, a click outside or Escape. */
    virtual void maskCancelled() = 0;
};

//==============================================================================
/** The slide-in "Selective Mask" panel in which the user marks areas of the picture to
    keep ("brushOnTool", green) and to drop ("brushOffTool", red) and inverts or resets the
    mask; the filled curves show as a blue tint. "Apply" hands the edited mask and settings
    to the owner when something changed.

    The owner creates and deletes the wizard; a slide-in only holds it. Whichever way it
    ends ("Apply", a click outside, Escape, deletion) its tools stop being current, the
    picture view stops calling it and its timers stop before anything of it goes.

    Renders of the whole mask run as a job under the application's busy overlay, on
    images of the job's own that are swapped in on the message thread when it ends; until
    then the view shows the previous pictures and no second job, command or tips start
    (timers that expire meanwhile act after). Everything else runs on the message thread.
*/
class SelectiveMaskWizard : public SxComponent,
                            public juce::Button::Listener,
                            public SxControlChangedCallback,
                            public SegmentControllerCallback,
                            public SxUIComponentCallback,
                            public SxSlideInComponentCallback,
                            public GenericAppDocumentPaintCallback,
                            public juce::MultiTimer,
                            public SxBrushLineToolCallback
{
public:
    /** A wizard reporting to owner (not owned; may be null). Nothing is shown. */
    explicit SelectiveMaskWizard (SelectiveMaskWizardCallback* owner);

    /** Ends the wizard (see the class comment) without calling the owner. */
    ~SelectiveMaskWizard() override;

    /** Shows the wizard over the picture view for source (not owned; it must live while
        the wizard shows), editing a copy of data with a copy of settings: paints over the
        view, builds the panel and tools, slides the panel in, renders once and schedules
        the tips. Nothing happens without a view. */
    virtual void showIn (SxAppDocumentAccess* view, SxImageRgbaBytes* source, const SelectMaskData& data, const SelectiveMaskSettings& settings);

    /** The panel (made once), the tools, a refresh and the tips timer. */
    void buildInterface();

    /** Makes the keep and drop tools anew (the old ones are forgotten and deleted) and
        makes the keep tool current. */
    void buildTools();

    /** Opens the three tips pages (once per name unless forced). */
    virtual void showTips (bool force);

    /** Re-renders the stroke pictures from the strokes, here on the message thread. */
    virtual void rerenderStrokes();

    /** The render job: the whole mask on a worker under the busy overlay, waited for.
        False when the wizard was deleted meanwhile (nothing of it may be touched). */
    bool runRenderJob();

    //==============================================================================
    void resized() override;

    /** Escape ends the wizard as a click outside does; other keys are not taken. */
    bool keyPressed (const juce::KeyPress& key) override;

    void controlChanged (juce::Component* control) override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void uiControlChanged (juce::Component* control) override { controlChanged (control); }
    void segmentChanged (int, juce::Component*) override {}
    void update() override {}

    void timerCallback (int timerId) override;

    void slideInClosed (SxSlideInComponent*) override;
    void slideInDismissed (SxSlideInComponent*) override;

    /** The curve overlay, the stroke overlay on top, then the cursor of a selected tool. */
    void paintDocument (SxAppDocumentAccess& document, juce::Graphics& g) override;

    // The brush tools
    float getDabSpacing (float brushWidth) override { return brushWidth / 5.0f; }
    void lineSegment (SxBrushLineTool*, const SxStrokePoint& point, const SxStrokePoint& previous, SxBrush& brush, bool erase) override;
    void strokeCompleted (SxBrushLineTool*, std::vector<SxStrokePoint>& points) override;
    bool shouldRepaintDocument() override { return false; }

    //==============================================================================
    const SelectMaskData& getMaskData() const noexcept { return maskData; }
    const SelectiveMaskSettings& getSettings() const noexcept { return settings; }
    const SelectiveMaskLayers& getLayers() const noexcept { return layers; }
    SelectiveMaskWizardUI* getPanel() const noexcept { return panel; }
    SxBrushLineTool* getKeepTool() const noexcept { return keepTool.getComponent(); }
    SxBrushLineTool* getDropTool() const noexcept { return dropTool.getComponent(); }
    SxSlideInComponent* getSlideIn() const noexcept { return slideIn.getComponent(); }
    bool isRenderRunning() const noexcept { return jobRunning; }

    static constexpr int renderTimerId = 100, tipsTimerId = 2000;

    /** The names of the three tips pages, in the order they are shown. */
    static const juce::StringArray tipsPageNames;

    /** The tips pages, decoded once per wizard. */
    SelectiveMaskTipsImages tipsImages;

    float brushSize = 30.0f;
    bool randomisePending = false, autoSelectPending = false, changed = false;
    bool strokeDrops = false, strokesNeedRendering = false;

private:
    SxDueTimers due { *this }; // the tips never open before their half second

    void resetForGenerator (bool randomise);
    void invertMask();
    void resetAll();
    void setBrushSizeFromSlider();

    /** The stroke pictures made for the picture when missing; the brushes of brushSize. */
    void ensureStrokeImagesAndBrushes();

    /** Stops timer 100 and runs the render job when it was running. */
    bool flushPendingRender();

    /** The end shared by every way out: tools, paint callback, timers, a posted repaint. */
    void endWizard();

    /** endWizard, then the owner hears maskCancelled unless it has heard the end. */
    void dismiss();

    void forgetTools();
    void repaintDocument();
    void repaintViewBox (const SxBounds& pictureBox);

    SelectiveMaskWizardCallback* owner;
    SelectiveMaskWizardUI* panel = nullptr; // a child
    SelectMaskData maskData;
    SxImageRgbaBytes* source = nullptr;
    SelectiveMaskLayers layers;
    SelectiveMaskBrushes brushes;
    juce::Component::SafePointer<SxBrushLineTool> keepTool, dropTool; // children of the panel's column
    SelectiveMaskSettings settings;

    SxAppDocumentAccess* document = nullptr;
    juce::Component::SafePointer<juce::Component> documentView; // tells whether document still lives
    juce::Component::SafePointer<SxSlideInComponent> slideIn;
    bool jobRunning = false, ended = false;
    std::vector<int> deferredTimers;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectiveMaskWizard)
};
