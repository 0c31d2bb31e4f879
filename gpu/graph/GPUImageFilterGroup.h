#pragma once

#include "gpu/graph/GPUImageOutput.h"

#include <memory>

//==============================================================================
/**
    Several filters that act as one stage: input calls go to the initial filters, target
    and read-back calls to the terminal filter, and the group owns its member filters.
    Subclasses (the Gaussian blur, the unsharp masks) build their members and wiring
    themselves: addFilter, append to initialFilters, set terminalFilter and, where a
    member gets its frame from another member, inputFilterToIgnore.

    A group without a terminal filter forwards nothing: adding or removing targets does
    nothing and readPixels answers null (readPixelsInto false).

    Threads: as every stage: one thread at a time, GL work under the shared context.
*/
class GPUImageFilterGroup : public GPUImageOutput
{
public:
    GPUImageFilterGroup() = default;

    /** Destroys members still owned (without GL calls: release first). */
    ~GPUImageFilterGroup() override;

    //==============================================================================
    /** frameReady on every initial filter in order, except the input filter to ignore. */
    void frameReady() override;

    /** Passed to every initial filter in order (the input filter to ignore included). */
    void setInputTexture (GLuint texture, int index) override;
    void setInputSize (const SxStrokePoint& size, int index) override;
    void setInputRotation (int mode, int index) override;
    void endProcessing() override;

    /** The first initial filter's answer; 0 without initial filters. */
    int getNextTextureIndex() override;

    SxStrokePoint getMaximumOutputSize() override { return gpuZeroSize(); }

    /** deleteAllFilters, then forgets the terminal filter and the input filter to ignore
        and deletes the group's own texture. */
    void releaseGlResources() override;

    /** Passed to the terminal filter (nothing without one). */
    void addTargetAtIndex (GPUImageInput* target, int index) override;
    void addTarget (GPUImageInput* target) override;
    void removeTarget (GPUImageInput* target) override;
    void removeAllTargets() override;
    const uint8_t* readPixels (int& stride) override;
    void freeReadBuffer() override;
    bool readPixelsInto (SxImageRgbaBytes& image) override;

    /** Passed to every member filter. */
    void forceProcessingAtSize (const SxStrokePoint& size) override;

    /** Nothing. */
    void forceMaximumOutputSize (const SxStrokePoint&) override {}

    //==============================================================================
    /** Empties every member's targets and texture, then the group's own, then releases
        and destroys every member; the lists are emptied and the terminal filter and the
        input filter to ignore are cleared (a subclass rebuilding its members sets new ones). */
    virtual void deleteAllFilters();

    /** Sets the terminal filter's target to ignore (nothing without a terminal filter). */
    virtual void setTargetToIgnore (GPUImageInput* target);

    /** Appends a member; the group owns it from now on. */
    void addFilter (std::unique_ptr<GPUImageOutput> filter);

    /** The member at index (0 <= index < getNumFilters()). */
    GPUImageOutput* filterAtIndex (int index) const;

    int getNumFilters() const noexcept { return (int) filters.size(); }
    const std::vector<GPUImageOutput*>& getInitialFilters() const noexcept { return initialFilters; }
    GPUImageOutput* getTerminalFilter() const noexcept { return terminalFilter; }
    GPUImageOutput* getInputFilterToIgnore() const noexcept { return inputFilterToIgnore; }

    /** Put in front of the member filters' program keys by subclasses, when not empty. */
    juce::String programKeyPrefix;

    /** The members that receive the group's input calls (a subset of the members). */
    std::vector<GPUImageOutput*> initialFilters;

    /** The member whose output is the group's output. */
    GPUImageOutput* terminalFilter = nullptr;

    /** An initial filter that receives every input call but frameReady. */
    GPUImageOutput* inputFilterToIgnore = nullptr;

protected:
    std::vector<std::unique_ptr<GPUImageOutput>> filters;

private:
    JUCE_LEAK_DETECTOR (GPUImageFilterGroup)
};
