/*
 * Builds a GL program in steps and keeps its handles: construction compiles and attaches,
 * addAttribute fixes locations, link makes the result usable and use makes it current. These steps
 * take a GPUContextScope of their own and do no GL work when no context is current, so a program
 * made without one keeps the handle 0, which link reports as a failure. The flag set by a
 * successful link is what use goes by. Compile and link failures go to GLFailureScope with the
 * text that getInfoLog fetches.
 */
#include "gpu/graph/GLProgram.h"

#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"
#include "gpu/shaders/GPUShaderText.h"

#include <algorithm>
#include <vector>

GLProgram::GLProgram (const juce::String& vertexSource, const juce::String& fragmentSource)
{
    const GPUContextScope context;

    if (! context.isCurrent())
        return;

    program = glCreateProgram();
    const bool desktop = GPUImageOpenGLESContext::useDesktopGl.load();

    compileShader (vertexShader, GL_VERTEX_SHADER, desktop ? stripPrecisionQualifiers (vertexSource) : vertexSource);
    compileShader (fragmentShader, GL_FRAGMENT_SHADER, desktop ? stripPrecisionQualifiers (fragmentSource) : fragmentSource);

    // Both are attached even if one did not compile; the failure then shows again in link.
    glAttachShader (program, vertexShader);
    glAttachShader (program, fragmentShader);
}

GLProgram::~GLProgram()
{
    const GPUContextScope context;

    // Without a context the objects went with it; there is nothing to delete.
    if (! context.isCurrent())
        return;

    // After a successful link both shader handles are 0, so this deletes shaders left by a failed
    // or absent link.
    if (vertexShader != 0)
        glDeleteShader (vertexShader);

    if (fragmentShader != 0)
        glDeleteShader (fragmentShader);

    // GL puts off deleting a program that is in use, so it is taken out of use first.
    glUseProgram (0);

    if (program != 0)
        glDeleteProgram (program);
}

bool GLProgram::compileShader (GLuint& shader, GLenum type, const juce::String& source)
{
    const GPUContextScope context;
    // Cleared before the context check, so the caller's handle is 0 rather than stale when nothing
    // can be created.
    shader = 0;

    if (! context.isCurrent())
        return false;

    shader = glCreateShader (type);
    const auto text = source.toStdString();
    const GLchar* texts[] = { text.c_str() };
    glShaderSource (shader, 1, texts, nullptr);
    glCompileShader (shader);

    GLint status = 0;
    glGetShaderiv (shader, GL_COMPILE_STATUS, &status);

    if (status != GL_TRUE)
        GLFailureScope::report (juce::String (type == GL_VERTEX_SHADER ? "vertex" : "fragment")
                                + " shader did not compile: " + getInfoLog (shader, false));

    return status == GL_TRUE;
}

void GLProgram::addAttribute (const juce::String& name)
{
    if (getAttributeIndex (name) >= 0)
        return;

    attributes.push_back (name);

    const GPUContextScope context;

    // The new name's index is its location: the first name gets 0, the second 1. GL applies the
    // binding at the next link, so it would not move anything in a program already linked.
    if (context.isCurrent() && program != 0)
        glBindAttribLocation (program, (GLuint) (attributes.size() - 1), name.toRawUTF8());
}

int GLProgram::getAttributeIndex (const juce::String& name) const
{
    const auto it = std::find (attributes.begin(), attributes.end(), name);
    return it != attributes.end() ? (int) std::distance (attributes.begin(), it) : -1;
}

GLint GLProgram::getUniformIndex (const juce::String& name) const
{
    const GPUContextScope context;

    if (! context.isCurrent() || program == 0)
        return -1;

    return glGetUniformLocation (program, name.toRawUTF8());
}

bool GLProgram::link()
{
    const GPUContextScope context;

    if (! context.isCurrent() || program == 0)
    {
        GLFailureScope::report ("program not built: no GL context was current when it was made");
        return false;
    }

    glLinkProgram (program);
    GLint status = 0;
    glGetProgramiv (program, GL_LINK_STATUS, &status);

    if (status == 0)
    {
        GLFailureScope::report ("program did not link: " + getProgramLog());
        return false;
    }

    // GL keeps an attached shader until its program goes, so the linked program loses nothing; the
    // 0 keeps the destructor from deleting the same name again.
    if (vertexShader != 0)
    {
        glDeleteShader (vertexShader);
        vertexShader = 0;
    }

    if (fragmentShader != 0)
    {
        glDeleteShader (fragmentShader);
        fragmentShader = 0;
    }

    initialized = true;
    return true;
}

bool GLProgram::use()
{
    const GPUContextScope context;

    if (! context.isCurrent() || ! initialized)
        return false;

    glUseProgram (program);
    return true;
}

juce::String GLProgram::getProgramLog() const
{
    return getInfoLog (program, true);
}

juce::String GLProgram::getVertexShaderLog() const
{
    return getInfoLog (vertexShader, false);
}

juce::String GLProgram::getFragmentShaderLog() const
{
    return getInfoLog (fragmentShader, false);
}

juce::String GLProgram::getInfoLog (GLuint object, bool isProgram)
{
    const GPUContextScope context;

    if (! context.isCurrent() || object == 0)
        return {};

    GLint length = 0;

    if (isProgram)
        glGetProgramiv (object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv (object, GL_INFO_LOG_LENGTH, &length);

    if (length < 1)
        return {};

    // One zero byte beyond GL's length keeps the text terminated: a length of 80 gives 81 bytes.
    std::vector<GLchar> log ((size_t) length + 1, 0);

    if (isProgram)
        glGetProgramInfoLog (object, length, nullptr, log.data());
    else
        glGetShaderInfoLog (object, length, nullptr, log.data());

    return juce::String::fromUTF8 (log.data()).trimEnd();
}
