/*
 * Turns argument lists into start requests, touching the disk just to test whether a file exists.
 * A first start reads as a batch run or a photo, relative to the working folder; a second start's
 * list must already hold absolute paths, as makeArgumentPathsAbsolute produces.
 */
#include "app/SxCommandLine.h"

juce::String stripSurroundingQuotes (const juce::String& text)
{
    // The length test spares a lone quote, which both starts and ends the text; one pair goes per
    // call.
    if (text.length() >= 2 && text.startsWithChar ('"') && text.endsWithChar ('"'))
        return text.substring (1, text.length() - 1);

    return text;
}

bool isBatchCommandLine (const juce::StringArray& arguments)
{
    return ! arguments.isEmpty() && arguments[0].startsWith ("-r");
}

SxStartupRequest parseStartupCommandLine (const juce::StringArray& arguments)
{
    SxStartupRequest request;

    if (arguments.isEmpty())
        return request;

    if (isBatchCommandLine (arguments))
    {
        request.batchMode = true;
        const auto attached = arguments[0].substring (2);
        // StringArray yields an empty string past its end, so a bare "-r" gives two empty paths.
        // "-rin.png,out.png" splits at index 6 into in.png and out.png; later commas stay in the
        // output path.
        const auto value = stripSurroundingQuotes ((attached.isNotEmpty() ? attached : arguments[1]).trim());
        const int comma = value.indexOfChar (',');

        request.batchInputPath = stripSurroundingQuotes ((comma < 0 ? value : value.substring (0, comma)).trim());
        request.batchOutputPath = comma < 0 ? juce::String() : stripSurroundingQuotes (value.substring (comma + 1).trim());
        return request;
    }

    const auto path = stripSurroundingQuotes (arguments[0].trim());

    if (path.isNotEmpty())
        if (const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path); file.existsAsFile())
            request.photo = file;

    return request;
}

juce::File resolveCommandLinePath (const juce::String& path)
{
    // An empty path stays a null File; getChildFile would turn it into the working folder itself.
    return path.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

SxSecondStartRequest parseSecondStartArguments (const juce::StringArray& arguments, const juce::String& projectExtension)
{
    SxSecondStartRequest request;
    const auto path = stripSurroundingQuotes (arguments[0].trim());

    // The sender made its paths absolute; anything else is not a path of ours. JUCE also
    // counts "~name/..." as absolute and expands it against the home folder's parent.
    if (! path.startsWithChar ('/'))
        return request;

    const juce::File file (path);
    const auto lower = path.toLowerCase();

    // Tested before existence, so a project path is passed on even when its file is missing, and
    // never opens as a photo.
    if (lower.endsWith (".ohp") || lower.endsWith (".orp") || (projectExtension.isNotEmpty() && lower.endsWith ("." + projectExtension.toLowerCase())))
    {
        request.kind = SxSecondStartRequest::Kind::openProject;
        request.file = file;
    }
    else if (file.existsAsFile())
    {
        request.kind = SxSecondStartRequest::Kind::openPhoto;
        request.file = file;
    }

    return request;
}

juce::StringArray makeArgumentPathsAbsolute (const juce::StringArray& arguments, const juce::File& workingFolder)
{
    juce::StringArray result;

    for (const auto& argument : arguments)
    {
        const auto text = stripSurroundingQuotes (argument.trim());

        // Options and empty entries keep their place, so argument positions survive.
        if (text.isEmpty() || text.startsWithChar ('-'))
            result.add (text);
        else
            result.add (workingFolder.getChildFile (text).getFullPathName());
    }

    return result;
}
