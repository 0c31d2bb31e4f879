/*
 * Makes a small graph of filters look like one stage. Frames, sizes, textures and rotations enter
 * through initialFilters, pass between members over the targets those members hold, and leave
 * through terminalFilter, which also answers read-backs. The filters vector alone owns the
 * members; the other pointers only refer to them, so teardown cuts the links first and destroys
 * the members last.
 */
#include "gpu/graph/GPUImageFilterGroup.h"

GPUImageFilterGroup::~GPUImageFilterGroup() = default;

void GPUImageFilterGroup::frameReady()
{
    for (auto* filter : initialFilters)
        if (filter != inputFilterToIgnore)
            filter->frameReady();
}

void GPUImageFilterGroup::setInputTexture (GLuint texture, int index)
{
    for (auto* filter : initialFilters)
        filter->setInputTexture (texture, index);
}

void GPUImageFilterGroup::setInputSize (const SxStrokePoint& size, int index)
{
    for (auto* filter : initialFilters)
        filter->setInputSize (size, index);
}

void GPUImageFilterGroup::setInputRotation (int mode, int index)
{
    for (auto* filter : initialFilters)
        filter->setInputRotation (mode, index);
}

void GPUImageFilterGroup::endProcessing()
{
    for (auto* filter : initialFilters)
        filter->endProcessing();
}

int GPUImageFilterGroup::getNextTextureIndex()
{
    // Only the first initial filter is asked, yet setInputTexture hands the resulting index to all
    // of them, so it has to suit every one.
    return initialFilters.empty() ? 0 : initialFilters.front()->getNextTextureIndex();
}

void GPUImageFilterGroup::releaseGlResources()
{
    deleteAllFilters();
    terminalFilter = nullptr;
    inputFilterToIgnore = nullptr;
    removeAllTargets();
    deleteOutputTexture();
}

void GPUImageFilterGroup::addTargetAtIndex (GPUImageInput* target, int index)
{
    if (terminalFilter != nullptr)
        terminalFilter->addTargetAtIndex (target, index);
}

void GPUImageFilterGroup::addTarget (GPUImageInput* target)
{
    // The target lands in the terminal filter's own list, so terminalFilter has to be set
    // beforehand, and changing it later does not carry the targets over.
    if (terminalFilter != nullptr)
        terminalFilter->addTarget (target);
}

void GPUImageFilterGroup::removeTarget (GPUImageInput* target)
{
    if (terminalFilter != nullptr)
        terminalFilter->removeTarget (target);
}

void GPUImageFilterGroup::removeAllTargets()
{
    if (terminalFilter != nullptr)
        terminalFilter->removeAllTargets();
}

const uint8_t* GPUImageFilterGroup::readPixels (int& stride)
{
    return terminalFilter != nullptr ? terminalFilter->readPixels (stride) : nullptr;
}

void GPUImageFilterGroup::freeReadBuffer()
{
    if (terminalFilter != nullptr)
        terminalFilter->freeReadBuffer();
}

bool GPUImageFilterGroup::readPixelsInto (SxImageRgbaBytes& image)
{
    return terminalFilter != nullptr && terminalFilter->readPixelsInto (image);
}

void GPUImageFilterGroup::forceProcessingAtSize (const SxStrokePoint& size)
{
    for (auto& filter : filters)
        filter->forceProcessingAtSize (size);
}

void GPUImageFilterGroup::deleteAllFilters()
{
    for (auto& filter : filters)
    {
        // Members refer to each other through raw target pointers, so all these links are cut
        // before the second loop releases any member.
        filter->removeAllTargets();
        filter->deleteOutputTexture();
    }

    removeAllTargets();
    deleteOutputTexture();

    for (auto& filter : filters)
        filter->releaseGlResources();

    // Nothing may point at the destroyed members afterwards.
    terminalFilter = nullptr;
    inputFilterToIgnore = nullptr;
    initialFilters.clear();
    filters.clear();
}

void GPUImageFilterGroup::setTargetToIgnore (GPUImageInput* target)
{
    // The group keeps no copy, so a terminal filter set later has to be given the target again.
    if (terminalFilter != nullptr)
        terminalFilter->targetToIgnore = target;
}

void GPUImageFilterGroup::addFilter (std::unique_ptr<GPUImageOutput> filter)
{
    if (filter != nullptr)
        filters.push_back (std::move (filter));
}

GPUImageOutput* GPUImageFilterGroup::filterAtIndex (int index) const
{
    jassert (index >= 0 && index < (int) filters.size());
    // The assertion stops debug builds only; otherwise an index of -1, or of 2 with two members,
    // yields null.
    return index >= 0 && index < (int) filters.size() ? filters[(size_t) index].get() : nullptr;
}
