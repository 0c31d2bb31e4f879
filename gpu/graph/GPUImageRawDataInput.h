#pragma once

#include "gpu/graph/GPUImageOutput.h"

//==============================================================================
/**
    The entry of a filter chain: uploads CPU bytes into its output texture and pushes that
    frame to its targets. The bytes go to GL as they are stored (an SxImageRgbaBytes's
    A, R, G, B bytes arrive in a sampler's r, g, b, a; the programs swizzle).

    Use: construct; setBytes (creates the texture on the first call); addTarget the first
    filter; processData; releaseGlResources; destroy. Targets added before the first
    upload receive texture 0.

    Threads: one thread at a time; GL work takes the shared context, never on the message
    thread. A failed upload is reported to the thread's GLFailureScope.
*/
class GPUImageRawDataInput : public GPUImageOutput
{
public:
    GPUImageRawDataInput() = default;
    ~GPUImageRawDataInput() override = default;

    /** Drops the targets and deletes the texture. */
    void releaseGlResources() override;

    /** Creates the texture on the first call, then stores the size and uploads the bytes
        (rows of width x 4 bytes, packed, first row first; at least width x height x 4
        bytes). Returns whether the upload succeeded. */
    virtual bool setBytes (const void* bytes, const SxStrokePoint& size);

    /** Uploads bytes of the stored size to the existing texture (on unit 0); a texture
        that already has storage of that size is overwritten in place. */
    bool uploadBytes (const void* bytes);

    /** Stores the size and uploads, without creating a texture (it must exist). */
    bool updateBytes (const void* bytes, const SxStrokePoint& size);

    /** For every target in order: setInputSize (the uploaded size, its index), then
        frameReady. */
    void processData();

    /** The size of the bytes last uploaded (zero before). */
    SxStrokePoint getOutputSize() const noexcept { return uploadedSize; }

private:
    SxStrokePoint uploadedSize = gpuZeroSize();
    GLuint storedTexture = 0;
    int storedWidth = 0, storedHeight = 0;

    JUCE_LEAK_DETECTOR (GPUImageRawDataInput)
};
