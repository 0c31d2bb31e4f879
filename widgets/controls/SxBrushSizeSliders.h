#pragma once

#include "widgets/popups/SxCallOutBox.h"
#include "widgets/sliders/SxSlider.h"

#include <memory>

class SxColorComponent;
class SxHorizontalCallOutBox;
class SxLabel;

//==============================================================================
/** Supplies brush-texture previews. */
class SxBrushTextureProvider
{
public:
    virtual ~SxBrushTextureProvider() = default;

    /** Fills image with a width x height preview; true when it did. Message thread. */
    virtual bool renderPreview (juce::Image& image, int width, int height, bool optionA, bool optionB) = 0;
};

//==============================================================================
/** A white disc of brushSize x 0.9 - 2 pixels, centred; the black is the pop-over's. A box
    is created in the application component and re-parented at once by its creator.
*/
class SxBrushPreviewBox : public SxComponent
{
public:
    explicit SxBrushPreviewBox (int brushSize);

    /** Stores the size; the caller repaints. */
    virtual void setBrushSize (int size) { brushSize = size; }

    void paint (juce::Graphics& g) override;

    /** Fills a white disc of the diameter centred at (width / 2, height / 2), integer
        halves; nothing when the diameter is not positive.
    */
    static void paintDisc (juce::Graphics& g, int width, int height, float diameter);

    int brushSize;
};

/** The provider's picture, or the white disc when it gives none. */
class SxBrushTexturePreviewBox : public SxBrushPreviewBox
{
public:
    explicit SxBrushTexturePreviewBox (int brushSize);

    void paint (juce::Graphics& g) override;

    SxBrushTextureProvider* textureProvider = nullptr;
    bool textureOptionA = false, textureOptionB = false;
};

/** The brush texture at the chosen scale seen through the brush disc at the picture
    view's zoom, on black.
*/
class SxBrushStrokesPreviewBox : public SxBrushPreviewBox
{
public:
    SxBrushStrokesPreviewBox (int brushSize, int imageSize);

    /** Stores the texture scale; the caller repaints. */
    virtual void setImageSize (int size) { imageSize = size; }

    void paint (juce::Graphics& g) override;

    int imageSize;
};

/** The picture view's zoom (view pixels per image pixel); 1 without a view. */
float currentDocumentZoom();

//==============================================================================
/** The 150 x 150 black pop-over beside a brush-size slider that holds its preview. It owns
    the call-out and the backdrop (and with it the preview); closing deletes all three.
*/
class SxBrushPreviewPopover
{
public:
    SxBrushPreviewPopover();
    ~SxBrushPreviewPopover();

    /** Opens beside target (in the application component) with the preview, which becomes
        the backdrop's child. Without an application component the preview is deleted and
        nothing opens.
    */
    void open (juce::Component& target, juce::Component* preview);

    /** Dismisses the call-out and deletes it, the backdrop and the preview. */
    void close();

    bool isOpen() const noexcept { return callOut != nullptr; }

    /** The call-out is a child of the application component, which deletes it first when it
        goes down itself: the pointer watches for that.
    */
    juce::Component::SafePointer<SxHorizontalCallOutBox> callOut;
    std::unique_ptr<SxColorComponent> background;
    juce::Component* preview = nullptr;
};

//==============================================================================
/**
    A slider of brush sizes that reports every change during a drag (the model follows
    the mouse) and shows a preview of the brush in a pop-over beside it, closed one second
    after the last change. Message thread only.
*/
class SxBrushSizeSlider : public SxSlider,
                          public juce::MultiTimer
{
public:
    explicit SxBrushSizeSlider (const juce::String& name);

    /** Closes an open pop-over (and frees it) first. */
    ~SxBrushSizeSlider() override;

    /** A texture preview when a provider is set, else the white disc. */
    virtual SxBrushPreviewBox* createPreviewBox (int size);

    /** Opens the pop-over on the first change, sizes its preview, restarts the timer. */
    void sliderValueChanged (juce::Slider*) override;

    /** One second after the last change: closes the pop-over. */
    void timerCallback (int timerId) override;

    SxHorizontalCallOutBox* getPreviewCallOut() const noexcept { return popover.callOut.getComponent(); }
    SxBrushPreviewBox* getPreviewBox() const noexcept { return previewBox; }

    SxBrushTextureProvider* textureProvider = nullptr;
    bool textureOptionA = false, textureOptionB = false;

    static constexpr int closeTimerId = 1000;

protected:
    void openPreview (SxBrushPreviewBox* box);

    SxBrushPreviewPopover popover;
    SxBrushPreviewBox* previewBox = nullptr; // inside the pop-over while it is open
};

/** The brush-size slider with a row caption above (44 high) or beside it (34 high). */
class SxBrushSizeLabelSlider : public SxBrushSizeSlider
{
public:
    /** popupParent is not used: the bubble always shows in the application component. */
    SxBrushSizeLabelSlider (const juce::String& name, juce::Component* popupParent, const juce::String& caption, bool labelBeside);

    void setLabelBeside (bool beside);

    SxLabel* label;
    bool labelBeside;
};

/** Chooses the brush texture's scale; its preview shows the texture through a brush disc
    of brushSize.
*/
class SxBrushImageSizeSlider : public SxBrushSizeSlider
{
public:
    explicit SxBrushImageSizeSlider (const juce::String& name);

    /** The brush diameter the preview uses; the open preview takes it at the next change. */
    virtual void setBrushSize (int size) { brushSize = size; }

    void sliderValueChanged (juce::Slider*) override;

    int brushSize = 40; // until the owner sets the brush in use
};
