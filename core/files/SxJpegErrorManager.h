#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

//==============================================================================
/**
    A libjpeg error manager that never prints and never returns from error_exit:
    the library leaves through jumpBuffer, so a damaged or failing JPEG ends the
    operation with a failure result instead of ending the process.

    Call install() and point the codec's err at the result before creating the
    codec; set jumpBuffer with setjmp around every library call that may fail.
*/
struct SxJpegErrorManager
{
    jpeg_error_mgr mgr;
    std::jmp_buf jumpBuffer;

    jpeg_error_mgr* install() noexcept
    {
        jpeg_std_error (&mgr);
        mgr.error_exit = [] (j_common_ptr cinfo) { std::longjmp (reinterpret_cast<SxJpegErrorManager*> (cinfo->err)->jumpBuffer, 1); };
        mgr.output_message = [] (j_common_ptr) {};
        mgr.emit_message = [] (j_common_ptr, int) {};
        return &mgr;
    }
};
