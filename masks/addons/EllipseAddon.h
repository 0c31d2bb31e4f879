#pragma once

#include "core/geometry/SxEllipse.h"
#include "core/image/SxImageAlphaByte.h"
#include "effects/layers/SxLayerAddon.h"
#include "masks/tools/SxEllipseTool.h"

#include <memory>
#include <mutex>
#include <vector>

//==============================================================================
/**
    Gives its host layer up to four detail ellipses, edited with an SxEllipseTool and an
    add and a delete button, and turns them into an alpha mask: 0 over each ellipse's core
    rising smoothly to 255 at 1.2 times its radii (the reverse when inverted), several
    ellipses united by a screen. The ellipses are stored with the layer in a 1000 x 1000
    space and follow it into full-size renders.

    Threads: the ellipses, the tool and the buttons belong to the message thread. A render
    reads only the render copy: the ellipses and the invert flag as they were at the last
    change made here or by the tool (handOverToRender), guarded by renderLock. A
    full-size render maps that copy to the full-size picture and leaves the edited list
    alone.
*/
class EllipseAddon : public SxEllipseToolCallback,
                     public AddonCallback
{
public:
    explicit EllipseAddon (Layer* host);
    ~EllipseAddon() override;

    //==============================================================================
    // The tool's owner interface
    /** Tells the host layer's UI and records an undo step. */
    void ellipsesChanged() override;
    std::vector<SxEllipse>& getEllipses() override { return ellipses; }

    virtual bool isActive() { return true; }
    virtual void deselectAll();
    virtual bool showsTool() { return true; }

    /** The mask of the ellipses onto target (see render): nothing for an empty list, one
        ellipse overwrites every byte, several are united onto what target holds. */
    virtual void renderInto (SxImageAlphaByte& target);

    //==============================================================================
    // The host layer's calls
    void controlChanged (juce::Component* component) override;
    void createTools (Layer* host) override;
    void loadFromPropertySet (const SxPropertySet& set, const LayerSaveOptions* options) override;
    void saveToPropertySet (SxPropertySet& set, const LayerSaveOptions* options) override;
    void sourceImageChanged (SxImageRgbaBytes* image, bool keepImageSize) override;
    void releaseUI() override;
    void beginFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage) override;
    void endFullSizeRender (SxImageRgbaBytes* workingImage, SxImageRgbaBytes* fullSizeImage) override;

    /** Makes the mask of the render copy at the composite's size (0 without ellipses).
        Render thread. */
    void render (const LayerRenderContext& ctx) override;

    /** Copies the ellipses and the invert flag for the renders. Message thread; called
        after every change, so a render planned at any moment reads the last one. */
    void handOverToRender();

    //==============================================================================
    bool toggleInvert();
    void setInvert (bool shouldInvert);
    SxEllipse makeDefaultEllipse();

    /** The mask of the last render (owned), or null. Read it under the host's render lock. */
    SxImageAlphaByte* getMask() const noexcept { return mask.get(); }

    /** The live tool, or null once the host no longer holds it. */
    SxEllipseTool* getTool() const;

    /** The most ellipses a stored set may name (far above the tool's four, which a stored
        set may exceed). */
    static constexpr int maxStoredEllipses = 256;

    /** The largest stored coordinate, radius or angle that loads (the stored space is
        1000 x 1000; larger values are damage). */
    static constexpr float maxStoredValue = 1.0e7f;

    bool enabled = true;
    std::vector<SxEllipse> ellipses;
    SxEllipseTool* ellipseTool = nullptr; // held by the host layer
    // In the tool's options panel, which goes with the tool: held safely.
    juce::Component::SafePointer<juce::ImageButton> addButton, removeButton;
    bool invert = false;

private:
    /** The working image's size (LayerCallback::getSourceImage), or (0, 0). */
    SxStrokePoint getWorkingSize() const;
    void afterAddOrDelete();
    void buildRow (SxComponent& row);
    void rescaleAll (std::vector<SxEllipse>& list, const SxStrokePoint& newSize, const SxStrokePoint& oldSize) const;

    /** The render's ellipses: radii times 1.2, inner at float precision, terms updated. */
    static std::vector<SxEllipse> enlargedCopies (const std::vector<SxEllipse>& list);

    /** One ellipse overwrites target; several are screened onto it. Splits rows across
        the worker pool. */
    static void paintMask (const std::vector<SxEllipse>& shapes, SxImageAlphaByte& target, bool invert);

    std::unique_ptr<SxImageAlphaByte> mask;

    mutable std::mutex renderLock;
    std::vector<SxEllipse> renderEllipses; // renderLock
    std::vector<SxEllipse> fullSizeEllipses; // renderLock
    bool renderInvert = false, renderEnabled = true, fullSizeMode = false; // renderLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EllipseAddon)
};
