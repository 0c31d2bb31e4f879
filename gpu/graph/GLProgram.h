#pragma once

#include <GLES2/gl2.h>
#include <juce_core/juce_core.h>

#include <vector>

//==============================================================================
/**
    One OpenGL ES 2.0 program built from a vertex and a fragment text: the constructor
    compiles and attaches both shaders, addAttribute binds attribute names to locations,
    link links, and the program then answers attribute indices and uniform locations.

    Calling order: construct, add every attribute, link, ask indices and locations, use
    before each draw. The GPU filters and the sprite renderers build theirs this way;
    filters share one per class through ProgramCache.

    Failures are recorded in the calling thread's GLFailureScope with GL's log: a shader
    that does not compile, a program that does not link, or no current context (the
    program then stays unbuilt). A failed link leaves both shader objects, so the logs
    stay readable and a later link may retry.

    Threads: every operation takes the shared context (GPUContextScope) for its GL calls,
    so any thread but the message thread may call it; one thread at a time per object.
*/
class GLProgram
{
public:
    /** Creates the program object and compiles and attaches both shaders (precision
        qualifiers stripped first while GPUImageOpenGLESContext::useDesktopGl is set).
        Does not link. */
    GLProgram (const juce::String& vertexSource, const juce::String& fragmentSource);

    /** Deletes the shaders that remain and the program (with the context taken). */
    virtual ~GLProgram();

    GLProgram (const GLProgram&) = delete;
    GLProgram& operator= (const GLProgram&) = delete;

    /** Binds the name to the next free location (its index in the list), unless it is
        listed already. Call before link. */
    void addAttribute (const juce::String& name);

    /** The location bound to the name, or -1 when it was never added. */
    int getAttributeIndex (const juce::String& name) const;

    /** glGetUniformLocation, asked anew on every call: -1 for a name the program lacks
        (GL ignores uploads there) or when the program is not linked. */
    GLint getUniformIndex (const juce::String& name) const;

    /** Links. True on success (the shader objects are then deleted); false, with the log
        reported, otherwise. */
    bool link();

    /** Makes this the current program and answers true; false (nothing done) while the
        program is not linked, which GL would refuse. */
    bool use();

    /** True once a link succeeded. */
    bool isInitialized() const noexcept { return initialized; }

    /** The GL program object (0 when no context was current at construction). */
    GLuint getProgramId() const noexcept { return program; }

    /** The info logs of the program and of the two shader objects (empty when a shader
        object is gone after a successful link). */
    juce::String getProgramLog() const;
    juce::String getVertexShaderLog() const;
    juce::String getFragmentShaderLog() const;

    /** Creates a shader of the type, compiles the source and answers whether it compiled
        (a failure is reported with its log). The shader object is kept either way. */
    static bool compileShader (GLuint& shader, GLenum type, const juce::String& source);

private:
    static juce::String getInfoLog (GLuint object, bool isProgram);

    std::vector<juce::String> attributes;
    GLuint program = 0;
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
    bool initialized = false;
    // No leak detector (nor members with one): cached programs live until the process
    // ends, by design.
};
