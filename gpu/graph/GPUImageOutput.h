#pragma once

#include "gpu/graph/GPUImageInput.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

class SxImageRgbaBytes;

//==============================================================================
/**
    A source in the GPU filter graph: it owns an output texture and an ordered list of
    targets, each with the input index it was given when added. Driving a frame means,
    for each target in order, setInputSize (the source's size, the target's index) and
    then frameReady; a target that is itself a filter renders inside its frameReady and
    drives its own targets, so a chain renders depth-first from the source that starts it.
    The caller reads the result from the last stage with readPixels (then
    freeReadBuffer) or readPixelsInto.

    Life: construct, init (or a filter's own init), add targets, drive frames, read back,
    releaseGlResources, destroy. The destructor frees the lists only: owners call
    releaseGlResources first. The list does not own its targets, except that removeTarget
    destroys the target it removes.

    Threads: one thread at a time; GL work takes the shared context (GPUContextScope),
    never on the message thread. GL failures go to the thread's GLFailureScope.
*/
class GPUImageOutput : public GPUImageInput
{
public:
    GPUImageOutput() = default;
    ~GPUImageOutput() override = default;

    GPUImageOutput (const GPUImageOutput&) = delete;
    GPUImageOutput& operator= (const GPUImageOutput&) = delete;

    /** One-time set-up after construction. Base: creates the output texture when there
        is none. Filter classes init their programs here. */
    virtual void init();

    /** Drops the targets (untold) and deletes the output texture; subclasses add their
        framebuffers and programs. Call before destroying the object. */
    virtual void releaseGlResources();

    /** Creates the output texture (linear filtering, clamped to its edges) without storage. */
    virtual void initializeOutputTexture();

    /** Gives the target this source's texture on input index. */
    virtual void setInputTextureForTarget (GPUImageInput* target, int index);

    /** Appends the target with input index and hands it the output texture at once (so the
        texture must exist first: filters make it in their init, raw-data inputs on their
        first upload). A target already listed is ignored. */
    virtual void addTargetAtIndex (GPUImageInput* target, int index);

    /** addTargetAtIndex with the target's own getNextTextureIndex. */
    virtual void addTarget (GPUImageInput* target);

    /** Tells the target the zero size and texture 0 on its index, takes it out of the list,
        releases its GL resources and destroys it: only for heap targets whose ownership
        the caller gives up. A target not listed is ignored. */
    virtual void removeTarget (GPUImageInput* target);

    /** Empties the list; the targets are neither told nor destroyed. */
    virtual void removeAllTargets();

    /** Deletes the output texture (once; afterwards it is 0). */
    virtual void deleteOutputTexture();

    /** Size forcing of the filters (see GPUImageFilter); nothing here. */
    virtual void forceProcessingAtSize (const SxStrokePoint& /*size*/) {}
    virtual void forceMaximumOutputSize (const SxStrokePoint& /*size*/) {}

    /** The last frame's RGBA bytes, first row = framebuffer row 0, with stride set to the
        bytes per row; null when the stage has nothing to read (base) or the read failed.
        The bytes stay valid until freeReadBuffer or the next read of this stage. */
    virtual const uint8_t* readPixels (int& /*stride*/) { return nullptr; }

    /** Ends a readPixels (every readPixels is followed by one freeReadBuffer). */
    virtual void freeReadBuffer() {}

    /** Reads the last frame into the image's top-left corner; false (image unchanged) when
        there is nothing to read, the image is smaller than the frame, or the read fails. */
    virtual bool readPixelsInto (SxImageRgbaBytes& /*image*/) { return false; }

    /** Kept for the graph's interface; the framework never calls it. */
    virtual void reservedHook() {}

    //==============================================================================
    const std::vector<GPUImageInput*>& getTargets() const noexcept { return targets; }
    const std::vector<int>& getTargetTextureIndices() const noexcept { return targetTextureIndices; }
    GLuint getOutputTexture() const noexcept { return outputTexture; }
    const SxStrokePoint& getInputSize() const noexcept { return inputSize; }
    GPUImageInput* getTargetToIgnore() const noexcept { return targetToIgnore; }

protected:
    friend class GPUImageFilterGroup; // sets its terminal filter's target to ignore

    std::vector<GPUImageInput*> targets;
    std::vector<int> targetTextureIndices;
    GLuint outputTexture = 0;
    SxStrokePoint inputSize = gpuZeroSize();
    GPUImageInput* targetToIgnore = nullptr;
};

/** Deletes the texture (with the context taken) when it is not 0, and sets it to 0. */
void deleteGLTexture (GLuint& texture);

/** Deletes the framebuffer (binding the default one first) when it is not 0, and sets it to 0. */
void deleteGLFramebuffer (GLuint& framebuffer);

/** Creates each texture (createLinearClampedTexture) on the texture unit, with the context
    taken; nothing without a current context. */
void createOutputTextures (GLenum unit, std::initializer_list<GLuint*> textures);

/** Generates a texture on the active unit with linear filtering and edges clamped, leaves
    it unbound and answers its name (0 without a current context). The caller holds the
    context. */
GLuint createLinearClampedTexture();

/** As createLinearClampedTexture with the filtering given (GL_LINEAR or GL_NEAREST). */
GLuint createClampedTexture (GLint filtering);
