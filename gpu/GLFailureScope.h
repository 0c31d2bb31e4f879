#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    Collects the GL failures of a stretch of GPU work on the calling thread: a context
    that could not be made current, a shader that did not compile or a program that did
    not link (with its log), an incomplete framebuffer, a GL error after an upload, a
    draw or a read-back. Every GPU class of the program reports into the scopes that are
    open on its thread when the failure happens; nothing is thrown.

    An operation opens one scope for its whole run and changes its caller's pixels only
    when the scope has recorded nothing, so a failed GPU step never pastes a blank or a
    stale picture:

        GLFailureScope failures;
        ... build, upload, draw, read back ...
        if (failures.hasFailed())
            return false; // the caller's image is still as it was

    Scopes nest: a failure is recorded in every open scope of the thread, so an outer
    scope also sees what went wrong inside an inner one.

    Threads: a scope belongs to the thread that made it and must be destroyed there, in
    reverse order of construction (make it a local variable).
*/
class GLFailureScope
{
public:
    /** Opens a scope on the calling thread. */
    GLFailureScope() noexcept;

    /** Closes it; the next outer scope (if any) becomes the innermost again. */
    ~GLFailureScope();

    GLFailureScope (const GLFailureScope&) = delete;
    GLFailureScope& operator= (const GLFailureScope&) = delete;

    /** True once anything failed while this scope was open. */
    bool hasFailed() const noexcept { return ! failures.isEmpty(); }

    /** The failures in the order they happened, each a line of text (a compile or link
        failure carries GL's log). */
    const juce::StringArray& getFailures() const noexcept { return failures; }

    /** All failures joined by new lines (empty when none). */
    juce::String getFailureText() const { return failures.joinIntoString ("\n"); }

    /** Records a failure in every scope open on the calling thread (and in the debug log).
        Any thread. */
    static void report (const juce::String& failure);

    /** True when the innermost scope of the calling thread has recorded a failure
        (false when no scope is open). */
    static bool innermostHasFailed() noexcept;

private:
    GLFailureScope* const outer;
    juce::StringArray failures;
};

/** Reads every pending GL error of the current context; each is reported as
    "<step>: GL error 0x...". Returns true when there was none. Needs the shared context
    current on the calling thread (GPUContextScope).
*/
bool checkGLErrors (const char* step);
