#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
// The program's command line, read from the argument vector (never from a joined string,
// so blanks and commas inside paths survive). Any thread.

/** What a start-up command line asks for. */
struct SxStartupRequest
{
    /** "-r": batch mode, also when the input is missing (the batch run reports that). */
    bool batchMode = false;
    juce::String batchInputPath, batchOutputPath;

    /** A photo to open: set only when the first argument names an existing file. */
    juce::File photo;
};

/** Removes one literal pair of surrounding double quotes, if the text has them. */
juce::String stripSurroundingQuotes (const juce::String& text);

/** True when the argument vector asks for batch mode: its first argument is "-r" (or
    "-r" with the value attached). A batch process never takes nor hands over the
    single-instance rule.
*/
bool isBatchCommandLine (const juce::StringArray& arguments);

/** Reads a start-up argument vector (program name excluded). "-r" takes the next argument
    (or the text attached to it), removes a literal pair of surrounding quotes and splits
    it at the first comma: the input path before, the output path after (its commas kept);
    no comma gives an empty output. Any other first argument is a photo path, opened only
    when an existing file (not a folder) is there.
*/
SxStartupRequest parseStartupCommandLine (const juce::StringArray& arguments);

/** A command-line path made absolute against the working folder; none when empty. */
juce::File resolveCommandLinePath (const juce::String& path);

/** What a second start's arguments ask of the running instance. */
struct SxSecondStartRequest
{
    enum class Kind
    {
        nothing,
        openProject,
        openPhoto
    };

    Kind kind = Kind::nothing;
    juce::File file;
};

/** Reads the arguments a second start handed over: the first argument, quotes stripped,
    must be an absolute path. One ending (case ignored) in ".ohp", ".orp" or "." plus the
    project extension opens a project; any other existing file (not a folder) a photo;
    anything else, or no argument, nothing.
*/
SxSecondStartRequest parseSecondStartArguments (const juce::StringArray& arguments, const juce::String& projectExtension);

/** The arguments a second start hands over: every one that is not an option ("-...")
    made absolute against the working folder, quotes stripped.
*/
juce::StringArray makeArgumentPathsAbsolute (const juce::StringArray& arguments, const juce::File& workingFolder);
