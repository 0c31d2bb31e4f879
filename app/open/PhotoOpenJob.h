#pragma once

#include "app/SxPhotoFile.h"
#include "app/activity/ThreadedActivityWindow.h"
#include "core/base/SxSmartPtr.h"

#include <atomic>

class SxImageRgbaBytes;

//==============================================================================
/** The slow part of opening a photo, done off the message thread: reading and decoding
    the file, shrinking it when the product limits the photo's size, scaling the preview
    and writing the working copy. The message thread fills in the request before the
    worker starts and reads the results only once the worker has ended; the worker reads
    nothing else.
*/
struct PhotoOpenWork
{
    virtual ~PhotoOpenWork() = default;

    /** Decodes the file into photo (decoded says whether it did), then, unless cancel
        was raised meanwhile, shrinks it to maximumSide, makes the preview and writes the
        working copy. A photo too large for memory counts as not decoded; a preview that
        does not fit stays null (the document rebuild tries again and reports it). Any
        thread.
    */
    virtual void run();

    // The request.
    juce::File file;
    int maximumSide = 0; // > 0: a photo with a larger side is shrunk to fit a square of it
    juce::Rectangle<float> previewBox; // the inclusive box the preview is fitted into
    bool areaAverage = true; // preview scaling: area average, else bilinear
    juce::String workingCopyName; // empty: no working copy is written

    /** Raised by the owner when it goes before the worker has ended. Any thread. */
    std::atomic<bool> cancel { false };

    // The results.
    SxDecodedPhoto photo;
    bool decoded = false;
    SxRef<SxImageRgbaBytes> preview;
};

/** The preview photo of a photo: fitted into the inclusive box (spans of at most the
    box's spans, aspect kept), scaled with quality 3 (area average) or 1 (bilinear). Throws
    std::bad_alloc when it does not fit in memory. Any thread.
*/
SxRef<SxImageRgbaBytes> makePreviewPhoto (const SxImageRgbaBytes& photo, juce::Rectangle<float> box, bool areaAverage);

/** The size of the preview of a photo of the given size in the inclusive box. Any thread. */
juce::Point<int> fitPreviewSize (juce::Rectangle<float> box, int photoWidth, int photoHeight);

//==============================================================================
/** An open's work on a worker under the busy overlay "Opening Photo...": the window keeps
    painting, its timers run and its controls stay disabled until the photo is ready. The
    work must outlive the job. Message thread (run() on the worker).
*/
class PhotoOpenJob : public ThreadedActivityWindow
{
public:
    static constexpr const char* message = "Opening Photo...";

    explicit PhotoOpenJob (PhotoOpenWork& openWork);

    /** Waits for the worker before the work it reads may go. */
    ~PhotoOpenJob() override;

    void run() override;

protected:
    void cancelWork() override
    {
        ThreadedActivityWindow::cancelWork();
        work.cancel = true;
    }

private:
    PhotoOpenWork& work;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhotoOpenJob)
};
