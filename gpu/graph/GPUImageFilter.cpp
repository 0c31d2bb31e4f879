/*
 * Draws a textured quad into a framebuffer and then signals the filter's targets, which makes a
 * chain. A new input size rebuilds the framebuffer; frameReady renders the input texture through
 * beginDraw and drawQuad, then passes size and signal on. Programs come from ProgramCache and may
 * be shared, so uniform values live in the filter and are sent again before a draw. The sizeLocked
 * flag, set during a read-back, holds off resizing and drawing. Initialisation has to come first,
 * since it makes the output texture and finds the locations a draw uses.
 */
#include "gpu/graph/GPUImageFilter.h"

#include "core/base/SxUtilities.h"
#include "core/image/SxImageRgbaBytes.h"
#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/graph/ProgramCache.h"
#include "gpu/shaders/GPUShaderSources.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

namespace
{
// Clip-space corners as x, y pairs in triangle-strip order, so four vertices make two triangles
// that cover the viewport. The rows of rotationCoordinates list their corners in this same order.
constexpr GLfloat quadVertices[] = { -1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f };

// Per rotation mode, the texture coordinates of the quad's four corners.
constexpr GLfloat rotationCoordinates[6][8] = {
    { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f },
    { 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f },
    { 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f },
    { 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f },
    { 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f },
    { 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f },
};

// Erases an older entry before appending, so a name occurs once per queue and a renewed one moves
// to the end: a = 1, b = 2, a = 3 leaves b = 2, a = 3.
template <typename Value>
void queueValue (std::vector<std::pair<juce::String, Value>>& queue, const Value& value, const juce::String& name)
{
    const auto it = std::find_if (queue.begin(), queue.end(), [&name] (const auto& entry)
                                  { return entry.first == name; });

    if (it != queue.end())
        queue.erase (it);

    queue.emplace_back (name, value);
}

} // namespace

//==============================================================================
void GPUUniformQueue::setInt (int value, const juce::String& name) { queueValue (ints, value, name); }
void GPUUniformQueue::setFloat (float value, const juce::String& name) { queueValue (floats, value, name); }
void GPUUniformQueue::setPoint (const SxStrokePoint& value, const juce::String& name) { queueValue (points, value, name); }

// The program must be the one in use, because glUniform calls act on the current program.
// Locations are looked up by name at each send, so the queue holds nothing tied to one program and
// stays valid when the filter gets another.
void GPUUniformQueue::send (const GLProgram& program) const
{
    for (const auto& [name, value] : ints)
        glUniform1i (program.getUniformIndex (name), value);

    for (const auto& [name, value] : floats)
        glUniform1f (program.getUniformIndex (name), value);

    for (const auto& [name, value] : points)
    {
        const GLfloat xy[] = { value.x, value.y };
        glUniform2fv (program.getUniformIndex (name), 1, xy);
    }
}

//==============================================================================
const GLfloat* GPUImageFilter::getQuadVertices() noexcept
{
    return quadVertices;
}

const GLfloat* GPUImageFilter::getTextureCoordinatesForRotation (int mode) noexcept
{
    // Modes outside 0..5 are a caller error.
    jassert (mode >= 0 && mode < 6);
    // Where the assertion is compiled out, a mode out of range falls back to row 0 instead of
    // reading past the table.
    return rotationCoordinates[mode >= 0 && mode < 6 ? mode : 0];
}

//==============================================================================
void GPUImageFilter::frameReady()
{
    // The context stays held through the draw, the wait and the targets' own frames. glFinish lets
    // the output texture be complete before a target samples it.
    const GPUContextScope context;
    renderQuad (quadVertices, getTextureCoordinatesForRotation (inputRotation), firstInputTexture);

    if (context.isCurrent())
        glFinish();

    informTargets();
}

void GPUImageFilter::setInputTexture (GLuint texture, int)
{
    firstInputTexture = texture;
}

void GPUImageFilter::setInputSize (const SxStrokePoint& size, int)
{
    // While a read-back holds the lock the frame keeps its size; an unchanged size returns early
    // too, which spares rebuilding the framebuffer for each frame.
    if (sizeLocked || isSameGpuSize (size, inputSize))
        return;

    inputSize = size;
    inputSizeChanged();
}

void GPUImageFilter::setInputRotation (int mode, int)
{
    inputRotation = mode;
}

void GPUImageFilter::endProcessing()
{
    for (auto* target : targets)
        target->endProcessing();
}

void GPUImageFilter::releaseGlResources()
{
    removeAllTargets();
    deleteOutputTexture();
    destroyFramebuffer();
    deleteProgram();
    readBuffer.free();
    // Reset together with the buffer: readBoundFramebuffer allocates only when it needs more than
    // this size, so a stale value would make it read into freed memory.
    readBufferSize = 0;
    sizeLocked = false;
}

void GPUImageFilter::forceProcessingAtSize (const SxStrokePoint& size)
{
    // Both sides have to be 0 to lift the forcing. inputSize then keeps the forced value until
    // another size is set.
    if (size.x == 0.0f && size.y == 0.0f)
    {
        forcedSize = false;
        return;
    }

    forcedSize = true;
    inputSize = size;
    // An exact size replaces a maximum set earlier through forceMaximumOutputSize, as both calls
    // share forcedSize.
    forcedMaximumSize = gpuZeroSize();
}

void GPUImageFilter::forceMaximumOutputSize (const SxStrokePoint& size)
{
    if (size.x == 0.0f && size.y == 0.0f)
    {
        forcedSize = false;
        return;
    }

    forcedSize = true;
    // Unlike forceProcessingAtSize, this leaves inputSize as the input gave it.
    forcedMaximumSize = size;
}

//==============================================================================
bool GPUImageFilter::initWithFragmentShader (const juce::String& fragmentSource)
{
    return initWithShaders (defaultVertexShaderSource, fragmentSource);
}

bool GPUImageFilter::initWithShaders (const juce::String& vertexSource, const juce::String& fragmentSource)
{
    // A second initialisation keeps the texture, so targets that already hold its name stay valid.
    if (outputTexture == 0)
        initializeOutputTexture();

    setBackgroundColour (0.0f, 0.0f, 0.0f, 0.0f);
    inputRotation = 0;
    sizeLocked = false;

    const GPUContextScope context;
    filterProgram = getProgram (vertexSource, fragmentSource);

    if (filterProgram == nullptr)
        return false;

    // Locations have to be bound before linking. A program already linked by another filter brings
    // its attribute list along, so the look-ups below give the same indices.
    if (! filterProgram->isInitialized())
        addAttributes();

    // A failed compile or link is reported with GL's logs; the filter keeps the program
    // (its shaders' logs stay readable) and draws nothing.
    const bool linked = linkProgram();

    positionAttribute = filterProgram->getAttributeIndex ("position");
    textureCoordinateAttribute = filterProgram->getAttributeIndex ("inputTextureCoordinate");
    inputTextureUniform = filterProgram->getUniformIndex ("inputImageTexture");
    filterProgram->use();
    return linked;
}

// With the cache on, the key decides, and the fragment text is compared as well only when
// compareCachedSource is set. With it off, findBuilt is asked with the key and both texts. What is
// found is made current and returned; otherwise a new program is built and stored.
std::shared_ptr<GLProgram> GPUImageFilter::fetchProgram (const juce::String& key, const juce::String& vertexSource, const juce::String& fragmentSource)
{
    // Look-up, replacement and insertion happen under one hold of the context, so no
    // other thread sees the cache in between.
    const GPUContextScope context;
    auto& cache = ProgramCache::getInstance();

    if (useProgramCache)
    {
        if (auto cached = cache.getProgram (key))
        {
            if (! compareCachedSource || cache.getFragmentSource (key) == fragmentSource)
            {
                cached->use();
                return cached;
            }

            // Another text under the same key: the entry gets the new program; filters
            // still holding the old one keep it until they let go.
            cache.removeProgram (key);
        }
    }

    // Outside the cache, a filter built anew takes what an earlier one of its texts linked.
    if (! useProgramCache)
    {
        if (auto built = cache.findBuilt (key, vertexSource, fragmentSource))
        {
            built->use();
            return built;
        }
    }

    // Compiled but not linked yet: initWithShaders adds the attributes and links this same object,
    // so a filter that later takes it from the cache finds it linked once that has succeeded.
    auto program = std::make_shared<GLProgram> (vertexSource, fragmentSource);

    if (useProgramCache)
    {
        cache.removeProgram (key);
        cache.addProgram (key, program, fragmentSource);
    }
    else
    {
        cache.keepBuilt (key, vertexSource, fragmentSource, program);
    }

    return program;
}

std::shared_ptr<GLProgram> GPUImageFilter::getProgram (const juce::String& vertexSource, const juce::String& fragmentSource)
{
    // typeid gives the object's most derived class, so filters of one class share a key unless one
    // was set before. Inside a constructor it would name the class under construction, so
    // initialise after the object is complete. The key is kept once derived.
    if (programKey.isEmpty())
        programKey = stripClassPrefix (typeid (*this).name());

    return fetchProgram (programKey, vertexSource, fragmentSource);
}

bool GPUImageFilter::linkProgram()
{
    if (filterProgram == nullptr)
        return false;

    // A linked program is not linked again: its shader objects were deleted after the first
    // success.
    return filterProgram->isInitialized() || filterProgram->link();
}

void GPUImageFilter::deleteProgram()
{
    // A program of this filter alone goes now; a cached one stays with the cache.
    filterProgram.reset();
}

void GPUImageFilter::addAttributes()
{
    // The order gives "position" location 0 and "inputTextureCoordinate" location 1.
    // initWithShaders asks for both names, so an override has to keep them.
    filterProgram->addAttribute ("position");
    filterProgram->addAttribute ("inputTextureCoordinate");
}

// Maps a point of the unit square the way rotationCoordinates maps the quad's corners; the two
// have to change together. Mode 1 takes (0.25, 0.1) to (0.9, 0.25), and takes corner (0, 0) to (1,
// 0), the first pair of row 1.
SxStrokePoint GPUImageFilter::rotatePoint (const SxStrokePoint& point, int mode)
{
    // Worked on as a copy, because the modes that swap the axes read both of the point's original
    // coordinates.
    auto rotated = point;

    switch (mode)
    {
        case 1:
            rotated.x = 1.0f - point.y;
            rotated.y = point.x;
            break;
        case 2:
            rotated.x = point.y;
            rotated.y = 1.0f - point.x;
            break;
        case 3:
            rotated.y = 1.0f - point.y;
            break;
        case 4:
            rotated.x = 1.0f - point.x;
            break;
        case 5:
            rotated.x = point.y;
            rotated.y = point.x;
            break;
        // Mode 0 and unknown modes leave the point as it is.
        default:
            break;
    }

    return rotated;
}

//==============================================================================
void GPUImageFilter::inputSizeChanged()
{
    // The old framebuffer has to go first, since bindFramebuffer makes a new one only while the
    // handle is 0.
    destroyFramebuffer();
    bindFramebuffer();
}

// Needs a current context. The new framebuffer is left bound and its handle is returned even when
// it is incomplete, so the caller has to delete it in either case; the failure shows in
// GLFailureScope.
GLuint GPUImageFilter::createFramebufferFor (GLuint texture, const SxStrokePoint& size)
{
    const int width = gpuSizeToPixels (size.x), height = gpuSizeToPixels (size.y);
    GLuint framebuffer = 0;
    glGenFramebuffers (1, &framebuffer);
    glBindFramebuffer (GL_FRAMEBUFFER, framebuffer);

    glBindTexture (GL_TEXTURE_2D, texture);
    // The null pointer allocates storage without filling it. The texture keeps its name but loses
    // its former contents and size.
    glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D (GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    checkGLErrors ("framebuffer storage");

    if (glCheckFramebufferStatus (GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        GLFailureScope::report ("framebuffer incomplete at " + juce::String (width) + " x " + juce::String (height));

    // Clears the binding on the active unit, so the texture being rendered to is not left there as
    // a sampling source.
    glBindTexture (GL_TEXTURE_2D, 0);
    return framebuffer;
}

void GPUImageFilter::createFramebuffer (const SxStrokePoint& size)
{
    const GPUContextScope context;

    if (! context.isCurrent())
        return;

    // The storage is made on unit 1, so a texture bound on unit 2, where beginDraw puts the input,
    // is not disturbed.
    glActiveTexture (GL_TEXTURE1);
    outputFramebuffer = createFramebufferFor (outputTexture, size);
}

void GPUImageFilter::destroyFramebuffer()
{
    deleteGLFramebuffer (outputFramebuffer);
}

// Creates the framebuffer on first need, then binds it. Without a drawable size or a context it
// does nothing, and whatever was bound before stays bound.
void GPUImageFilter::bindFramebuffer()
{
    if (! hasDrawableSize())
        return;

    const GPUContextScope context;

    if (! context.isCurrent())
        return;

    if (outputFramebuffer == 0)
    {
        const auto size = getFramebufferSize();
        createFramebuffer (size);
        // Runs once per framebuffer made here, which lets subclasses derive values such as texel
        // steps from the real size before the first draw.
        setupForFramebufferSize (size);
    }

    const auto size = getFramebufferSize();
    glBindFramebuffer (GL_FRAMEBUFFER, outputFramebuffer);
    // Set at each bind, because the viewport belongs to the context and another filter may have
    // left one of a different size.
    glViewport (0, 0, gpuSizeToPixels (size.x), gpuSizeToPixels (size.y));
}

void GPUImageFilter::bindFramebufferForReading()
{
    bindFramebuffer();
}

void GPUImageFilter::setOutputFramebuffer (GLuint framebuffer, GLuint texture, const SxStrokePoint& size)
{
    // A framebuffer other than 0 is later bound as it is: bindFramebuffer then skips both
    // createFramebuffer and setupForFramebufferSize. The size is brought to whole pixels to agree
    // with the viewport.
    outputFramebuffer = framebuffer;
    outputTexture = texture;
    inputSize = gpuSize ((float) gpuSizeToPixels (size.x), (float) gpuSizeToPixels (size.y));
}

//==============================================================================
bool GPUImageFilter::hasLinkedProgram (const GLProgram* program) const
{
    if (program != nullptr && program->isInitialized())
        return true;

    GLFailureScope::report ("filter " + (programKey.isNotEmpty() ? programKey : juce::String ("without a key")) + " has no linked program: nothing drawn");
    return false;
}

void GPUImageFilter::setNotReady (const juce::String& reason)
{
    // A reason that is not empty makes checkReady refuse later draws, and report it each time,
    // until an empty one is set.
    notReadyReason = reason;

    if (reason.isNotEmpty())
        GLFailureScope::report (reason);
}

bool GPUImageFilter::checkReady() const
{
    if (notReadyReason.isEmpty())
        return true;

    GLFailureScope::report (notReadyReason + ": nothing drawn");
    return false;
}

void GPUImageFilter::drawQuad (int positionIndex, int coordinateIndex, const GLfloat* vertices, const GLfloat* textureCoordinates)
{
    // Both indices must be real locations, as -1 would become a huge unsigned index. The arrays
    // hold four x, y pairs each and are read from client memory during glDrawArrays, so they must
    // live until then, with no buffer bound to GL_ARRAY_BUFFER, or GL would take the pointers for
    // offsets.
    glEnableVertexAttribArray ((GLuint) positionIndex);
    glEnableVertexAttribArray ((GLuint) coordinateIndex);
    glVertexAttribPointer ((GLuint) positionIndex, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer ((GLuint) coordinateIndex, 2, GL_FLOAT, GL_FALSE, 0, textureCoordinates);
    glDrawArrays (GL_TRIANGLE_STRIP, 0, 4);
}

// Checks what a draw needs, then prepares all but the vertices. False means nothing was bound or
// cleared by this call, so the previous frame's contents remain.
bool GPUImageFilter::beginDraw (GLuint sourceTexture)
{
    const GPUContextScope context;

    // Without a size there is no framebuffer to draw into; without a linked program the
    // draw would only clear it.
    if (! context.isCurrent() || ! hasDrawableSize() || ! checkReady() || ! hasLinkedProgram (filterProgram.get()))
        return false;

    if (! isReady())
    {
        GLFailureScope::report ("filter " + programKey + " is not ready (an image it needs is missing): nothing drawn");
        return false;
    }

    // Binding comes first, since it may create the framebuffer and change size-dependent values
    // that applyUniforms then sends. applyUniforms also makes the program current, which the
    // sampler upload further down relies on.
    bindFramebuffer();
    applyUniforms();

    glClearColor (backgroundColour[0], backgroundColour[1], backgroundColour[2], backgroundColour[3]);
    glClear (GL_COLOR_BUFFER_BIT);

    glActiveTexture (GL_TEXTURE2);
    glBindTexture (GL_TEXTURE_2D, sourceTexture);
    glUniform1i (inputTextureUniform, 2);
    return true;
}

void GPUImageFilter::renderQuad (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture)
{
    if (sizeLocked)
        return;

    // Held here as well as in beginDraw, so no other thread can change the GL state between
    // preparing and drawing.
    const GPUContextScope context;

    if (! beginDraw (sourceTexture))
        return;

    drawQuad (positionAttribute, textureCoordinateAttribute, vertices, textureCoordinates);
    checkGLErrors ("draw");
}

void GPUImageFilter::renderQuadBinding (const GLfloat* vertices, const GLfloat* textureCoordinates, GLuint sourceTexture,
                                        const std::function<bool()>& bindExtras)
{
    if (sizeLocked)
        return;

    const GPUContextScope context;

    // The extras are bound after the program is in use, the target cleared and the input on unit
    // 2, so bindExtras may send uniforms but has to leave that unit alone. If it answers false,
    // the frame stays cleared to the background colour.
    if (! beginDraw (sourceTexture) || ! bindExtras())
        return;

    drawQuad (positionAttribute, textureCoordinateAttribute, vertices, textureCoordinates);
    checkGLErrors ("draw");
}

void GPUImageFilter::sendDirectUniformsNow()
{
    const GPUContextScope context;

    // Skipping is harmless to later frames: the values stay in the filter, and applyUniforms sends
    // them before the next draw.
    if (context.isCurrent() && filterProgram != nullptr && filterProgram->use())
        sendDirectUniforms();
}

void GPUImageFilter::uploadFloatNow (GLint location, float value)
{
    const GPUContextScope context;

    // use comes before the upload, because another filter's program may be current and the
    // location belongs to this one.
    if (context.isCurrent() && filterProgram != nullptr && filterProgram->use())
    {
        glUniform1f (location, value);
    }
}

void GPUImageFilter::informTargets()
{
    const auto outputSize = getOutputSize();

    // targets and targetTextureIndices run in parallel, so they must keep the same length and
    // order. A target's frameReady runs its own chain before the next target gets its turn.
    for (size_t i = 0; i < targets.size(); ++i)
    {
        if (targets[i] == targetToIgnore)
            continue;

        // The size goes ahead of the signal, so a target has rebuilt its framebuffer by the time
        // it draws.
        targets[i]->setInputSize (outputSize, targetTextureIndices[i]);
        targets[i]->frameReady();
    }
}

void GPUImageFilter::setBackgroundColour (float red, float green, float blue, float alpha)
{
    backgroundColour[0] = red;
    backgroundColour[1] = green;
    backgroundColour[2] = blue;
    backgroundColour[3] = alpha;
}

// The named setters only queue a value; it reaches GL at the next applyUniforms and is sent again
// at later ones.
void GPUImageFilter::setIntUniform (int value, const juce::String& name) { uniforms.setInt (value, name); }
void GPUImageFilter::setFloatUniform (float value, const juce::String& name) { uniforms.setFloat (value, name); }
void GPUImageFilter::setPointUniform (const SxStrokePoint& value, const juce::String& name) { uniforms.setPoint (value, name); }

void GPUImageFilter::applyUniforms()
{
    const GPUContextScope context;

    if (! context.isCurrent() || filterProgram == nullptr || ! filterProgram->use())
        return;

    // Queued values go last, so one queued under the name of a direct uniform wins.
    sendDirectUniforms();
    uniforms.send (*filterProgram);
}

//==============================================================================
const uint8_t* GPUImageFilter::readBoundFramebuffer (int& stride)
{
    // Reads into a buffer owned by the filter, so the pointer holds until the next read or
    // releaseGlResources. A frame of 100 x 50 gives a stride of 400 and 20000 bytes.
    const auto size = getFramebufferSize();
    const int width = gpuSizeToPixels (size.x), height = gpuSizeToPixels (size.y);
    stride = width * 4;

    if (width == 0 || height == 0 || outputFramebuffer == 0)
    {
        GLFailureScope::report ("read-back without a frame");
        return nullptr;
    }

    const size_t bytes = (size_t) width * (size_t) height * 4;

    // The buffer only grows here; a smaller frame reuses it.
    if (bytes > readBufferSize)
    {
        readBuffer.malloc (bytes);
        readBufferSize = bytes;
    }

    // Rows of four-byte pixels are multiples of 4 long, so this alignment adds no padding and the
    // stride stays width x 4.
    glPixelStorei (GL_PACK_ALIGNMENT, 4);
    glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, readBuffer.get());
    return checkGLErrors ("read-back") ? readBuffer.get() : nullptr;
}

bool GPUImageFilter::readBoundFramebufferInto (SxImageRgbaBytes& image)
{
    const auto size = getFramebufferSize();
    const int width = gpuSizeToPixels (size.x), height = gpuSizeToPixels (size.y);

    if (width == 0 || height == 0 || outputFramebuffer == 0)
    {
        GLFailureScope::report ("read-back without a frame");
        return false;
    }

    // A larger image is accepted and keeps its surplus pixels; a smaller one is refused before
    // anything is written.
    if (image.pixels == nullptr || image.width < width || image.height < height)
    {
        GLFailureScope::report ("read-back of " + juce::String (width) + " x " + juce::String (height)
                                + " refused: the image is " + juce::String (image.width) + " x " + juce::String (image.height));
        return false;
    }

    // With equal widths GL writes straight into the image, which needs its rows to lie end to end
    // without gaps. A taller image keeps its further rows.
    if (image.width == width)
    {
        glPixelStorei (GL_PACK_ALIGNMENT, 4);
        glReadPixels (0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels);
        return checkGLErrors ("read-back");
    }

    // A wider image takes the rows one by one from the filter's own buffer.
    int stride = 0;
    const auto* bytes = readBoundFramebuffer (stride);

    if (bytes == nullptr)
        return false;

    // ES 2.0 cannot skip bytes between rows when reading back, hence the detour. A frame 100 wide
    // in an image 120 wide copies 400 bytes into each line and leaves the last 20 pixels alone.
    for (int y = 0; y < height; ++y)
        std::memcpy (image.getLinePointer (y), bytes + (size_t) y * (size_t) stride, (size_t) stride);

    return true;
}

const uint8_t* GPUImageFilter::readPixels (int& stride)
{
    const GPUContextScope context;

    if (! context.isCurrent())
        return nullptr;

    bindFramebufferForReading();
    // From here setInputSize and the render calls return early, so the frame stays as read. Follow
    // the call with freeReadBuffer, whatever came back, to let the filter run again.
    sizeLocked = true;
    return readBoundFramebuffer (stride);
}

void GPUImageFilter::freeReadBuffer()
{
    // Lifts the lock only. The memory stays for the next read and goes in releaseGlResources.
    sizeLocked = false;
}

bool GPUImageFilter::readPixelsInto (SxImageRgbaBytes& image)
{
    // After a failure in the innermost scope the framebuffer may hold an old or partial frame, so
    // the image is left untouched.
    if (GLFailureScope::innermostHasFailed())
        return false;

    const GPUContextScope context;

    if (! context.isCurrent())
        return false;

    bindFramebufferForReading();
    sizeLocked = true;
    const bool read = readBoundFramebufferInto (image);
    // The pixels are already in the caller's image, so the lock ends here and no freeReadBuffer
    // call is needed.
    sizeLocked = false;
    return read;
}
