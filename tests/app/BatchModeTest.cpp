// Batch mode as a script runs it: the real program with "-r input,output" and no display.
// Every failure ends with exit code 1, one line on stderr, no output file and no working
// copy.

#include "tests/app/AppEnvironmentSupport.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
struct BatchHome : ::testing::Test
{
    struct Outcome
    {
        int exitCode = -1;
        juce::StringArray errorLines;
    };

    /** Runs "-r pair" to its end and collects what it printed on stderr. */
    Outcome runBatch (const juce::String& pair)
    {
        Program batch ({ "-r", pair }, juce::ChildProcess::wantStdErr);
        Outcome outcome;
        outcome.errorLines.addLines (batch.process.readAllProcessOutput());
        outcome.errorLines.removeEmptyStrings();
        outcome.exitCode = batch.waitForExit();
        return outcome;
    }

    /** A small photo to start from. */
    juce::File writeInputJpeg (const juce::String& name)
    {
        juce::Image image (juce::Image::RGB, 64, 48, true);
        image.clear (image.getBounds(), juce::Colour (200, 120, 40));
        const auto file = root.getChildFile (name);
        juce::FileOutputStream out (file);
        juce::JPEGImageFormat().writeImageToStream (image, out);
        return file;
    }

    /** The files below root outside the settings folder, by relative path. */
    juce::StringArray filesOutsideSettings() const
    {
        juce::StringArray names;

        for (const auto& f : root.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            if (! f.isAChildOf (settings))
                names.add (f.getRelativePathFrom (root));

        names.sort (false);
        return names;
    }

    PrivateFolder home { "vt-batch-" };
    juce::File root = home.folder;
    juce::File settings = root.getChildFile ("config");
    ScopedEnvironment config { "XDG_CONFIG_HOME", settings.getFullPathName().toRawUTF8() };
    ScopedEnvironment noDisplay { "DISPLAY", nullptr };
};
} // namespace

TEST_F (BatchHome, EveryFailureExitsWithOneLineAndLeavesNoFile)
{
    writeInputJpeg ("in.jpg");
    root.getChildFile ("empty.jpg").create();
    root.getChildFile ("text.jpg").replaceWithText ("not a photo at all");
    const auto before = filesOutsideSettings();

    struct Case
    {
        const char* what;
        juce::String pair;
        const char* says;
    };

    const auto path = [this] (const char* name)
    { return root.getChildFile (name).getFullPathName(); };
    const Case cases[] = {
        { "missing input", path ("missing.jpg") + "," + path ("out.jpg"), "does not exist" },
        { "empty input", path ("empty.jpg") + "," + path ("out.jpg"), "is empty" },
        { "undecodable input", path ("text.jpg") + "," + path ("out.jpg"), "could not be read" },
        { "missing output", path ("in.jpg") + ",", "No output file" },
        { "unsupported output", path ("in.jpg") + "," + path ("out.gif"), "out.gif" },
        { "missing output folder", path ("in.jpg") + "," + root.getChildFile ("none").getChildFile ("out.jpg").getFullPathName(), "does not exist" },
    };

    for (const auto& c : cases)
    {
        const auto outcome = runBatch (c.pair);
        EXPECT_EQ (outcome.exitCode, 1) << c.what;
        ASSERT_EQ (outcome.errorLines.size(), 1) << c.what << ": " << outcome.errorLines.joinIntoString ("\n");
        EXPECT_TRUE (outcome.errorLines[0].startsWith ("Vantroke: ")) << outcome.errorLines[0];
        EXPECT_TRUE (outcome.errorLines[0].contains (c.says)) << c.what << ": " << outcome.errorLines[0];
        EXPECT_EQ (filesOutsideSettings(), before) << c.what;
        EXPECT_FALSE (settings.getChildFile ("Vantroke").getChildFile ("origBeforeEdit.tmp").exists()) << c.what;
    }
}
