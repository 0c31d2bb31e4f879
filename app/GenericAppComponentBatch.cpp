// Batch mode ("-r input,output"): the save road without a window or chooser.

#include "app/GenericAppComponent.h"

#include "app/SxCommandLine.h"
#include "app/save/SxImageSaving.h"
#include "core/image/SxImageRgbaBytes.h"

namespace
{
/** The first reason the run cannot start, or empty when input and output look usable. */
juce::String checkBatchPaths (const juce::File& input, const juce::File& output, const juce::String& imagePath)
{
    if (input == juce::File())
        return "No input photo was given (use -r input,output).";

    if (! input.existsAsFile())
        return "The input photo \"" + input.getFullPathName() + "\" does not exist.";

    if (input.getSize() == 0)
        return "The input photo \"" + input.getFullPathName() + "\" is empty.";

    if (output == juce::File())
        return "No output file was given (use -r input,output).";

    const auto named = addMissingSaveExtension (output, imagePath);

    if (getSaveFormatForName (named.getFullPathName()) == SxSaveFormat::unsupported)
        return getUnsupportedSaveTypeMessage (named);

    if (! output.getParentDirectory().isDirectory())
        return "The output folder \"" + output.getParentDirectory().getFullPathName() + "\" does not exist.";

    return {};
}
} // namespace

void GenericAppComponent::runBatchRender()
{
    batchRunning = true;
    batchFailed = false;

    const auto input = resolveCommandLinePath (batchInputPath);
    const auto output = resolveCommandLinePath (batchOutputPath);
    batchInputPath = input.getFullPathName();
    batchOutputPath = output.getFullPathName();

    // Opening remembers the input under "ImagePath", whose extension a bare output name takes.
    const auto problem = checkBatchPaths (input, output, input.getFullPathName());

    if (problem.isNotEmpty())
    {
        reportSaveFailure (problem);
        return;
    }

    openImage (input, false);

    if (originalImage == nullptr || originalImage->isEmpty())
    {
        reportSaveFailure ("The input photo \"" + input.getFullPathName() + "\" could not be read as an image.");
        return;
    }

    // Opening rebuilt the document already; a second rebuild would only make the
    // preview again.
    if (! isLayerStackMode())
    {
        refreshControls();
        randomize();
    }

    savePhoto();
}
