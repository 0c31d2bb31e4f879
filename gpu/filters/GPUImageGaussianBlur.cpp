/*
 * Turns a sigma into a chain of one or two box blurs and installs it in the group. Each rebuild
 * deletes the old inner filters first, so pointers to them, and targets added to the old terminal
 * filter, do not carry over. The group's own output texture is created once and kept between
 * rebuilds.
 */
#include "gpu/filters/GPUImageGaussianBlur.h"

#include "gpu/filters/GPUImageBoxBlurFilters.h"

#include <cmath>

void GPUImageGaussianBlur::setBlur (float sigma, int passes, bool weighted)
{
    if (outputTexture == 0)
        initializeOutputTexture();

    alphaWeighted = weighted;
    rebuildFilters (sigma, passes);
}

void GPUImageGaussianBlur::rebuildFilters (float sigma, int passes)
{
    radius = std::isfinite (sigma) ? sigma * 0.5f : 0.0f;
    deleteAllFilters();

    std::vector<std::unique_ptr<GPUImageOutput>> chain;

    if (radius <= 1.5f)
    {
        auto filter = std::make_unique<GPUImageFractionalBoxBlurFilter>();
        filter->initWithAlphaWeighting (alphaWeighted);
        filter->setBlurSize (radius);
        filter->setPasses (passes);
        chain.push_back (std::move (filter));
    }
    else if (radius <= 12.0f)
    {
        auto filter = std::make_unique<GPUImageBoxBlur>();

        if (programKeyPrefix.isNotEmpty())
        {
            // Both are set before initWithSize, which builds the program and needs the key by
            // then.
            filter->useProgramCache = true;
            filter->programKey = programKeyPrefix + "GPUImageBoxBlur";
        }

        filter->initWithSize (radius, 1.0f, passes, alphaWeighted);
        chain.push_back (std::move (filter));
    }
    else
    {
        // Sigma 100 gives radius 50 and spread 5 with the caller's passes; sigma 200 gives radius
        // 100, past the limit, so the spread is 10 x 0.7 = 7.
        const float spread = radius / 10.0f;
        const bool twoBox8 = 2.0f * radius <= 175.0f;

        auto sparse = std::make_unique<GPUImageBox8BlurFilter>();
        sparse->initWithAlphaWeighting (alphaWeighted);
        sparse->setPasses (twoBox8 ? passes : 4);
        sparse->setBlurSpread (twoBox8 ? spread : spread * 0.7f);

        std::unique_ptr<GPUImageBox4BlurFilter> dense;

        if (twoBox8)
            dense = std::make_unique<GPUImageBox8BlurFilter>();
        else
            dense = std::make_unique<GPUImageBox12BlurFilter>();

        dense->initWithAlphaWeighting (alphaWeighted);
        dense->setPasses (twoBox8 ? passes : 3);

        sparse->addTarget (dense.get());
        chain.push_back (std::move (sparse));
        chain.push_back (std::move (dense));
    }

    // Taken while the chain still owns the filters, as the loop below moves each one out and
    // leaves null behind.
    initialFilters = { chain.front().get() };
    terminalFilter = chain.back().get();

    for (auto& filter : chain)
        addFilter (std::move (filter));
}
