#include "gpu/GLFailureScope.h"

#include <GLES2/gl2.h>

namespace
{
thread_local GLFailureScope* innermostScope = nullptr;
}

GLFailureScope::GLFailureScope() noexcept
    : outer (innermostScope)
{
    innermostScope = this;
}

GLFailureScope::~GLFailureScope()
{
    // Scopes are locals: they close in reverse order on the thread that opened them.
    jassert (innermostScope == this);
    innermostScope = outer;
}

void GLFailureScope::report (const juce::String& failure)
{
    DBG ("GL failure: " << failure);

    for (auto* scope = innermostScope; scope != nullptr; scope = scope->outer)
        scope->failures.add (failure);
}

bool GLFailureScope::innermostHasFailed() noexcept
{
    return innermostScope != nullptr && innermostScope->hasFailed();
}

bool checkGLErrors (const char* step)
{
    bool clean = true;

    // GL keeps one flag per kind of error; a few reads empty them all. A lost context
    // can answer an error for ever, hence the bound.
    for (int i = 0; i < 16; ++i)
    {
        const GLenum error = glGetError();

        if (error == GL_NO_ERROR)
            break;

        GLFailureScope::report (juce::String (step) + ": GL error 0x" + juce::String::toHexString ((int) error));
        clean = false;
    }

    return clean;
}
