/*
 * Creates and deletes the GL textures and framebuffers of the graph's stages, and keeps a source's
 * list of targets. Adding a target hands it the output texture and records its input index in a
 * second list, which matches the target list position by position. Removing a target looks that
 * index up, clears the target's input, then releases and destroys it. Deleting a GL name also
 * zeroes the variable, so a repeated call does nothing.
 */
#include "gpu/graph/GPUImageOutput.h"

#include "gpu/GPUImageOpenGLESContext.h"

#include <algorithm>

GLuint createLinearClampedTexture()
{
    return createClampedTexture (GL_LINEAR);
}

GLuint createClampedTexture (GLint filtering)
{
    GLuint texture = 0;
    glGenTextures (1, &texture);
    glBindTexture (GL_TEXTURE_2D, texture);
    // GL's default minifying filter expects mipmaps; a texture holding only level 0 would be
    // incomplete under it and could not be sampled properly.
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filtering);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtering);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri (GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture (GL_TEXTURE_2D, 0);
    return texture;
}

void createOutputTextures (GLenum unit, std::initializer_list<GLuint*> textures)
{
    const GPUContextScope context;

    if (! context.isCurrent())
        return;

    glActiveTexture (unit);

    for (auto* texture : textures)
        *texture = createLinearClampedTexture();
}

void deleteGLTexture (GLuint& texture)
{
    if (texture == 0)
        return;

    const GPUContextScope context;

    // Without a context the texture went with it.
    if (context.isCurrent())
        glDeleteTextures (1, &texture);

    texture = 0;
}

void deleteGLFramebuffer (GLuint& framebuffer)
{
    if (framebuffer == 0)
        return;

    const GPUContextScope context;

    if (context.isCurrent())
    {
        glBindFramebuffer (GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers (1, &framebuffer);
    }

    framebuffer = 0;
}

void GPUImageOutput::init()
{
    if (outputTexture == 0)
        initializeOutputTexture();
}

void GPUImageOutput::releaseGlResources()
{
    removeAllTargets();
    deleteOutputTexture();
}

void GPUImageOutput::initializeOutputTexture()
{
    createOutputTextures (GL_TEXTURE0, { &outputTexture });
}

void GPUImageOutput::setInputTextureForTarget (GPUImageInput* target, int index)
{
    target->setInputTexture (outputTexture, index);
}

void GPUImageOutput::addTargetAtIndex (GPUImageInput* target, int index)
{
    if (target == nullptr || std::find (targets.begin(), targets.end(), target) != targets.end())
        return;

    setInputTextureForTarget (target, index);
    targets.push_back (target);
    targetTextureIndices.push_back (index);
}

void GPUImageOutput::addTarget (GPUImageInput* target)
{
    // The index is asked for before the texture is handed over: a two-input filter answers 0 for
    // its first source and, once that texture is stored, 1 for the next.
    if (target != nullptr)
        addTargetAtIndex (target, target->getNextTextureIndex());
}

void GPUImageOutput::removeTarget (GPUImageInput* target)
{
    const auto it = std::find (targets.begin(), targets.end(), target);

    if (it == targets.end())
        return;

    // The target is destroyed below, so this pointer must not outlive it.
    if (target == targetToIgnore)
        targetToIgnore = nullptr;

    const auto position = (size_t) std::distance (targets.begin(), it);
    const int index = targetTextureIndices[position];
    target->setInputSize (gpuZeroSize(), index);
    target->setInputTexture (0, index);

    targets.erase (it);
    targetTextureIndices.erase (targetTextureIndices.begin() + (std::ptrdiff_t) position);

    // Destroying an output does not delete its GL objects, so the release has to come before the
    // delete.
    if (auto* output = dynamic_cast<GPUImageOutput*> (target))
        output->releaseGlResources();

    delete target;
}

void GPUImageOutput::removeAllTargets()
{
    targets.clear();
    targetTextureIndices.clear();
}

void GPUImageOutput::deleteOutputTexture()
{
    deleteGLTexture (outputTexture);
}
