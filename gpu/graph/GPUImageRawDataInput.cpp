#include "gpu/graph/GPUImageRawDataInput.h"

#include "gpu/GLFailureScope.h"
#include "gpu/GPUImageOpenGLESContext.h"

void GPUImageRawDataInput::releaseGlResources()
{
    removeAllTargets();
    deleteOutputTexture();
}

bool GPUImageRawDataInput::setBytes (const void* bytes, const SxStrokePoint& size)
{
    if (outputTexture == 0)
        initializeOutputTexture();

    uploadedSize = size;
    return uploadBytes (bytes);
}

bool GPUImageRawDataInput::uploadBytes (const void* bytes)
{
    const GPUContextScope context;

    if (! context.isCurrent())
        return false;

    const int width = uploadedSize.x >= 0.0f && uploadedSize.x < 1.0e9f ? (int) uploadedSize.x : 0;
    const int height = uploadedSize.y >= 0.0f && uploadedSize.y < 1.0e9f ? (int) uploadedSize.y : 0;

    // Unit 0 is the units' scratch unit: the filters' and callers' extra samplers on units
    // 2 and up keep their bindings.
    glActiveTexture (GL_TEXTURE0);
    glBindTexture (GL_TEXTURE_2D, outputTexture);
    glPixelStorei (GL_UNPACK_ALIGNMENT, 4);

    // Storage of the same size is written in place: no new allocation for every tile.
    if (storedTexture == outputTexture && storedWidth == width && storedHeight == height && width > 0 && height > 0)
    {
        glTexSubImage2D (GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
    }
    else
    {
        glTexImage2D (GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
        storedTexture = outputTexture;
        storedWidth = width;
        storedHeight = height;
    }

    return checkGLErrors ("upload");
}

bool GPUImageRawDataInput::updateBytes (const void* bytes, const SxStrokePoint& size)
{
    uploadedSize = size;
    return uploadBytes (bytes);
}

void GPUImageRawDataInput::processData()
{
    // One hold of the context for the whole chain below.
    const GPUContextScope context;

    for (size_t i = 0; i < targets.size(); ++i)
    {
        targets[i]->setInputSize (uploadedSize, targetTextureIndices[i]);
        targets[i]->frameReady();
    }
}
