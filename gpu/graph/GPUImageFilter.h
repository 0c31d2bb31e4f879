#pragma once

#include "gpu/graph/GLProgram.h"
#include "gpu/graph/GPUImageOutput.h"

#include <functional>
#include <memory>
#include <utility>

//==============================================================================
/**
    Uniform values queued by name for one program and sent before every draw. Setting a
    name again replaces its value and moves it to the end of its kind's queue; ints,
    floats and points are separate queues (a point sends its x and y).
*/
struct GPUUniformQueue
{
    std::vector<std::pair<juce::String, int>> ints;
    std::vector<std::pair<juce::String, float>> floats;
    std::vector<std::pair<juce::String, SxStrokePoint>> points;

    void setInt (int value, const juce::String& name);
    void setFloat (float value, const juce::String& name);
    void setPoint (const SxStrokePoint& value, const juce::String& name);

    /** Sends every queued value to the program (which must be in use), ints, then floats,
        then points, each in queue order, at locations asked anew. */
    void send (const GLProgram& program) const;
};

//==============================================================================
/**
    The working stage of the filter graph: renders its input texture through one GLProgram
    as a full-screen quad into a framebuffer whose colour attachment is its output
    texture, then drives its own targets. It owns the framebuffer, the uniform queue, its
    read-back buffer and its program's link to the ProgramCache. Every filter class
    derives from it.

    Use: construct; optionally set useProgramCache, compareCachedSource and programKey;
    init (initWithShaders, initWithFragmentShader or the class's own init); queue uniforms
    and set the background colour (init resets it); add the filter as a target of its
    source; drive frames; read back; releaseGlResources; destroy.

    Texture units: the output texture is created on unit 0, framebuffers on unit 1, the
    input is sampled on unit 2 ("inputImageTexture" = 2); units 3 and up belong to
    subclasses and to callers binding extra textures.

    Failures (no context, a program that did not link, an incomplete framebuffer, a GL
    error after a draw or read-back) are reported to the thread's GLFailureScope; a filter
    without a linked program draws nothing and says so.

    Threads: one thread at a time; every GL-touching call takes the shared context
    (GPUContextScope), never on the message thread.
*/
class GPUImageFilter : public GPUImageOutput
{
public:
    GPUImageFilter() = default;
    ~GPUImageFilter() override = default;

    //==============================================================================
    // GPUImageInput and GPUImageOutput

    /** Renders the input through the program (quad with the input rotation's coordinates),
        waits for it (glFinish) and informs the targets. */
    void frameReady() override;

    /** Stores the texture as the input; the index is ignored. */
    void setInputTexture (GLuint texture, int index) override;

    int getNextTextureIndex() override { return 0; }

    /** A new width or height (ignored while the size is locked by a read-back) replaces
        the input size and rebuilds the framebuffer; the same width and height change nothing. */
    void setInputSize (const SxStrokePoint& size, int index) override;

    /** Stores the rotation mode (0..5); the index is ignored. */
    void setInputRotation (int mode, int index) override;

    SxStrokePoint getMaximumOutputSize() override { return gpuZeroSize(); }

    /** endProcessing on every target, in order. */
    void endProcessing() override;

    /** Targets dropped, output texture, framebuffer, read-back buffer and program reference
        released (a cached program stays with the cache and its other users). */
    void releaseGlResources() override;

    /** A non-zero size sets the forced-size flag, becomes the input size (the framebuffer
        follows at the next size change) and clears the forced maximum; the zero size
        clears the flag. Rendering does not consult them. */
    void forceProcessingAtSize (const SxStrokePoint& size) override;

    /** A non-zero size sets the forced-size flag and is recorded; the zero size clears the flag. */
    void forceMaximumOutputSize (const SxStrokePoint& size) override;

    /** Reads the framebuffer into this filter's own buffer (reused from read to read) and
        locks the input size until freeReadBuffer. Returns the bytes (rows of framebuffer
        width x 4, first row = framebuffer row 0) with stride set, or null (reported) when
        there is no frame or the read fails. Every call is followed by freeReadBuffer. */
    const uint8_t* readPixels (int& stride) override;

    /** Unlocks the input size; the buffer is kept for the next read. */
    void freeReadBuffer() override;

    /** Reads the framebuffer into the image's top-left corner. Refuses (false, image
        unchanged, reported) an image narrower or lower than the framebuffer, and reads
        nothing while the thread's innermost GLFailureScope holds a failure, so an
        operation never writes a failed frame into its caller's pixels. */
    bool readPixelsInto (SxImageRgbaBytes& image) override;

    //==============================================================================
    // Filter operations

    /** initWithShaders with defaultVertexShaderSource. */
    virtual bool initWithFragmentShader (const juce::String& fragmentSource);

    /** Creates the output texture if needed, resets background (0, 0, 0, 0), rotation 0
        and the size lock, fetches or builds the program (getProgram), adds its attributes
        and links it when new, looks up "position", "inputTextureCoordinate" and
        "inputImageTexture". Returns whether the program is linked (a failure is reported;
        the filter keeps the unlinked program and draws nothing). */
    virtual bool initWithShaders (const juce::String& vertexSource, const juce::String& fragmentSource);

    /** The program for the two texts: with useProgramCache, the cached program of
        programKey (replaced when compareCachedSource is set and its fragment text
        differs), else a new one, which is entered in the cache when useProgramCache is
        set. An empty programKey first becomes the bare class name. */
    virtual std::shared_ptr<GLProgram> getProgram (const juce::String& vertexSource, const juce::String& fragmentSource);

    /** True when the program is linked already, else GLProgram::link. */
    virtual bool linkProgram();

    /** Lets go of the program: one this filter alone used is deleted; a cached one stays
        with the cache. */
    virtual void deleteProgram();

    /** Adds "position" and "inputTextureCoordinate" (locations 0 and 1) to the program. */
    virtual void addAttributes();

    /** Runs right after a framebuffer of the size is created. Nothing here. */
    virtual void setupForFramebufferSize (const SxStrokePoint& /*size*/) {}

    /** The size as seen through input index's rotation; unchanged here. */
    virtual SxStrokePoint getRotatedSize (const SxStrokePoint& size, int /*index*/) { return size; }

    /** The point mapped by the rotation mode's table (the other four fields copied). */
    virtual SxStrokePoint rotatePoint (const SxStrokePoint& point, int mode);

    /** Destroys the framebuffer and binds a new one of the new size. */
    virtual void inputSizeChanged();

    /** The size the framebuffer is made at: the input size. */
    virtual SxStrokePoint getFramebufferSize() const { return inputSize; }

    /** Creates the framebuffer on unit 1 with the output texture (GL_RGBA bytes, size
        truncated) as colour attachment and leaves it bound; an incomplete framebuffer is
        reported. */
    virtual void createFramebuffer (const SxStrokePoint& size);

    /** Deletes the framebuffer (when there is one). */
    virtual void destroyFramebuffer();

    /** Creates the framebuffer when there is none (and runs setupForFramebufferSize), then
        binds it and sets the viewport; nothing while the input size is zero. */
    virtual void bindFramebuffer();

    /** Binds the framebuffer that holds the result (here bindFramebuffer). */
    virtual void bindFramebufferForReading();

    /** Adopts an existing framebuffer and texture of the size (truncated); no GL calls. */
    virtual void setOutputFramebuffer (GLuint framebuffer, GLuint texture, const SxStrokePoint& size);

    /** Draws the quad: binds the framebuffer, uses the program, sends the uniforms, clears
        to the background colour, samples sourceTexture on unit 2. Nothing while the size is
        locked; no draw while the input size is zero or the program is not linked (reported). */
    virtual void renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture);

    /** For every target but the target to ignore: setInputSize (output size, its index),
        then frameReady. */
    virtual void informTargets();

    /** The input size. */
    virtual SxStrokePoint getOutputSize() const { return inputSize; }

    /** The clear colour of each frame (init resets it to transparent black). */
    virtual void setBackgroundColour (float red, float green, float blue, float alpha);

    /** Queue a uniform for every later draw (see GPUUniformQueue). */
    virtual void setIntUniform (int value, const juce::String& name);
    virtual void setFloatUniform (float value, const juce::String& name);
    virtual void setPointUniform (const SxStrokePoint& value, const juce::String& name);

    /** Uses the program, sends the values the filter uploads directly (sendDirectUniforms),
        then the queued uniforms, so a queued value of the same name wins. */
    virtual void applyUniforms();

    //==============================================================================
    /** The quad (-1, -1), (1, -1), (-1, 1), (1, 1) as a triangle strip. */
    static const GLfloat* getQuadVertices() noexcept;

    /** The texture coordinates of rotation mode 0..5 (mode 0 for any other value). */
    static const GLfloat* getTextureCoordinatesForRotation (int mode) noexcept;

    /** Applies the program-cache steps of getProgram to any key (the two-pass filters'
        second program uses it with its own key). */
    std::shared_ptr<GLProgram> fetchProgram (const juce::String& key, const juce::String& vertexSource, const juce::String& fragmentSource);

    /** Whether the filter can draw: no setting was refused, its program is linked and its
        class has every image it blends or reads besides the input. Read it after init. A
        filter that is not ready draws nothing, reports why at each render, and so leaves
        its caller's picture (runners, operations) as it was. */
    virtual bool isReady() const
    {
        return notReadyReason.isEmpty() && filterProgram != nullptr && filterProgram->isInitialized();
    }

    /** The key this filter's program has in the cache (set on the first program request). */
    const juce::String& getProgramKey() const noexcept { return programKey; }

    GLProgram* getFilterProgram() const noexcept { return filterProgram.get(); }
    GLuint getOutputFramebuffer() const noexcept { return outputFramebuffer; }
    GLuint getFirstInputTexture() const noexcept { return firstInputTexture; }
    int getInputRotation() const noexcept { return inputRotation; }
    bool isSizeLocked() const noexcept { return sizeLocked; }
    bool isSizeForced() const noexcept { return forcedSize; }
    const SxStrokePoint& getForcedMaximumSize() const noexcept { return forcedMaximumSize; }
    const GPUUniformQueue& getUniformQueue() const noexcept { return uniforms; }

    /** Settings read by the first program request (set them before init). */
    bool useProgramCache = false;
    bool compareCachedSource = false;
    juce::String programKey;

protected:
    /** Sends again the values a subclass uploads straight into its program (texel sizes,
        strength, kernels), with the program in use. They live in the program object, so
        filters sharing one cached program would otherwise draw with each other's; sent
        before every draw, each filter draws with its own. Nothing here. */
    virtual void sendDirectUniforms() {}

    /** True when the input size has at least one whole pixel each way (a framebuffer can exist). */
    bool hasDrawableSize() const noexcept { return gpuSizeToPixels (inputSize.x) > 0 && gpuSizeToPixels (inputSize.y) > 0; }

    /** Marks the filter not ready for the reason (reported now and at every render);
        the empty reason makes it ready again. */
    void setNotReady (const juce::String& reason);

    /** True when ready; reports the reason otherwise. */
    bool checkReady() const;

    /** True when the program is linked; reports otherwise (drawing is pointless then). */
    bool hasLinkedProgram (const GLProgram* program) const;

    /** A new framebuffer (left bound) whose colour attachment is the texture, given RGBA
        byte storage of the size (truncated); an incomplete framebuffer or a GL error is
        reported. The caller holds the context. */
    static GLuint createFramebufferFor (GLuint texture, const SxStrokePoint& size);

    /** The common start of a draw into the framebuffer: checks that the context is
        current, the input size drawable and the program linked (reporting the last), then
        binds the framebuffer, sends the uniforms, clears to the background colour and binds
        sourceTexture on unit 2. Returns whether to draw. */
    bool beginDraw (GLuint sourceTexture);

    /** The single-pass draw of renderQuad with the filter's own extra textures bound
        between the common start (beginDraw) and the draw; bindExtras answering false
        (having reported why) cancels the draw. */
    void renderQuadBinding (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture,
                            const std::function<bool()>& bindExtras);

    /** Uploads one float into the program now (the context taken, the program used). */
    void uploadFloatNow (GLint location, float value);

    /** sendDirectUniforms now (the context taken, the program used). */
    void sendDirectUniformsNow();

    /** Sets the two attribute arrays of the quad and draws it. */
    void drawQuad (int positionIndex, int coordinateIndex, const GLfloat* vertices, const GLfloat* textureCoordinates);

    /** Reads w x h framebuffer pixels (the framebuffer size) from the bound framebuffer
        into the image, refusing one that is too small. */
    bool readBoundFramebufferInto (SxImageRgbaBytes& image);

    /** Reads the bound framebuffer into the filter's buffer; null when there is nothing. */
    const uint8_t* readBoundFramebuffer (int& stride);

    GLuint firstInputTexture = 0;
    GLuint outputFramebuffer = 0;
    std::shared_ptr<GLProgram> filterProgram;
    int positionAttribute = -1;
    int textureCoordinateAttribute = -1;
    GLint inputTextureUniform = -1;
    float backgroundColour[4] {};
    int inputRotation = 0;
    bool sizeLocked = false;
    GPUUniformQueue uniforms;
    bool forcedSize = false;
    SxStrokePoint forcedMaximumSize = gpuZeroSize();
    juce::String notReadyReason;

private:
    juce::HeapBlock<uint8_t> readBuffer;
    size_t readBufferSize = 0;

    JUCE_LEAK_DETECTOR (GPUImageFilter)
};
