#pragma once

// The one place that includes CImg: no display (no X11 from CImg) and no OpenMP, so
// results repeat exactly from run to run. (CImg switches OpenMP on when _OPENMP is
// defined, or when cimg_use_openmp is defined at all, whatever its value.)

#ifndef cimg_display
#define cimg_display 0
#endif

#if defined(_OPENMP) || defined(cimg_use_openmp)
#error "CImg must be built without OpenMP here"
#endif

#include <CImg.h>

#include <new>

using SxCImgBytes = cimg_library::CImg<unsigned char>;
using SxCImgFloat = cimg_library::CImg<float>;

/** Runs body and catches CImg's failures (bad arguments, sizes) and memory
    exhaustion: false when one was caught. Callers write their image only at the end
    of body, so a failure leaves it as it was. */
template <typename Body>
bool runCatchingCImgFailures (Body&& body) noexcept
{
    try
    {
        body();
        return true;
    }
    catch (const cimg_library::CImgException&)
    {
    }
    catch (const std::bad_alloc&)
    {
    }

    return false;
}
