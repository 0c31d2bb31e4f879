// Batch mode as a script runs it: the real program with "-r input,output" and no display.
// Every failure ends with exit code 1, one line on stderr, no output file and no working
// copy.

#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageRgbaBytes.h"
#include "tests/app/AppEnvironmentSupport.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts the built program as a child process with "-r input,output" and judges it by its exit
// code, its stderr lines and the files it leaves. The fixture prepares a private folder and the
// environment before a child starts, and the children inherit both, so settings and outputs land
// where the tests can look. Three tests start the program through the Program helper. The last one
// spawns it by hand, because it needs its own stderr pipe and signal setup, and passes this
// environ on to the child.
extern char** environ;

namespace
{
// GoogleTest builds a new fixture for each test, so names such as in.jpg and out.png can be reused
// without one test meeting another's files.
struct BatchHome : ::testing::Test
{
    struct Outcome
    {
        // Starts at a value that is neither the success code 0 nor the failure code 1.
        int exitCode = -1;
        juce::StringArray errorLines;
    };

    /** Runs "-r pair" to its end and collects what it printed on stderr. */
    Outcome runBatch (const juce::String& pair)
    {
        // The pair travels as a single argument, so spaces in a path need no quoting.
        Program batch ({ "-r", pair }, juce::ChildProcess::wantStdErr);
        Outcome outcome;
        // Reading comes before waiting: it drains the pipe until the child closes it, whereas a
        // child blocked on a full pipe would never reach its exit.
        outcome.errorLines.addLines (batch.process.readAllProcessOutput());
        outcome.errorLines.removeEmptyStrings();
        outcome.exitCode = batch.waitForExit();
        return outcome;
    }

    /** A small photo to start from. */
    juce::File writeInputJpeg (const juce::String& name)
    {
        // The seeded test derives its expected output size from these 64 x 48 pixels, so change
        // both together.
        juce::Image image (juce::Image::RGB, 64, 48, true);
        image.clear (image.getBounds(), juce::Colour (200, 120, 40));
        const auto file = root.getChildFile (name);
        // The stream is flushed and closed when the function returns, so the caller gets a
        // complete file. JUCE appends to a file that already exists, so each name should be
        // written once per test.
        juce::FileOutputStream out (file);
        juce::JPEGImageFormat().writeImageToStream (image, out);
        return file;
    }

    /** The files below root outside the settings folder, by relative path. */
    juce::StringArray filesOutsideSettings() const
    {
        juce::StringArray names;

        // The search goes through subfolders as well, and relative paths keep the folder's own
        // name out of the comparison.
        for (const auto& f : root.findChildFiles (juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no))
            if (! f.isAChildOf (settings))
                names.add (f.getRelativePathFrom (root));

        // The order of a folder search is not guaranteed and StringArray compares element by
        // element, so two lists can only be compared once sorted.
        names.sort (false);
        return names;
    }

    // The order of these members matters: each of the next three is initialised from the one above
    // it. Destruction runs the other way, so the environment entries end before the folder object
    // does.
    PrivateFolder home { "vt-batch-" };
    juce::File root = home.folder;
    juce::File settings = root.getChildFile ("config");
    // Puts the program's settings folder inside the private one, where the tests look for the
    // working copy.
    ScopedEnvironment config { "XDG_CONFIG_HOME", settings.getFullPathName().toRawUTF8() };
    ScopedEnvironment noDisplay { "DISPLAY", nullptr };
};
} // namespace

// The file list is taken once, before the first run, and compared after each case, so a file left
// by one case also shows up in the cases after it.
TEST_F (BatchHome, EveryFailureExitsWithOneLineAndLeavesNoFile)
{
    writeInputJpeg ("in.jpg");
    root.getChildFile ("empty.jpg").create();
    root.getChildFile ("text.jpg").replaceWithText ("not a photo at all");
    const auto before = filesOutsideSettings();

    struct Case
    {
        // Label that names the case in a failure message.
        const char* what;
        juce::String pair;
        // Fragment that the single error line must contain, not its full wording.
        const char* says;
    };

    const auto path = [this] (const char* name)
    { return root.getChildFile (name).getFullPathName(); };
    // Each row breaks one thing only. The last three use the readable in.jpg, so their error can
    // only come from the output half: nothing after the comma, a .gif name, or a folder that was
    // not created.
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
        // One line of ours (a debug build's library adds its own chatter around it).
        juce::StringArray ours;

        for (const auto& line : outcome.errorLines)
            if (line.startsWith ("Vantroke: "))
                ours.add (line);

        // ASSERT ends the whole test here, so the remaining cases are not run, and ours[0] below
        // is known to exist.
        ASSERT_EQ (ours.size(), 1) << c.what << ": " << outcome.errorLines.joinIntoString ("\n");
        EXPECT_TRUE (ours[0].contains (c.says)) << c.what << ": " << ours[0];
        EXPECT_EQ (filesOutsideSettings(), before) << c.what;
        // Needs its own check because filesOutsideSettings skips the settings folder.
        EXPECT_FALSE (settings.getChildFile ("Vantroke").getChildFile ("origBeforeEdit.tmp").exists()) << c.what;
    }
}

TEST_F (BatchHome, APhotoIsSavedAtFullSizeAndTheSeedRepeatsItExactly)
{
    const auto input = writeInputJpeg ("in.jpg");

    // A running window's working copy must survive batch runs beside it.
    const auto workingCopy = settings.getChildFile ("Vantroke").getChildFile ("origBeforeEdit.tmp");
    // No program has run in this new settings folder yet, so the test creates the product's
    // subfolder itself.
    workingCopy.getParentDirectory().createDirectory();
    workingCopy.replaceWithText ("the window's copy");

    const auto runSeeded = [&] (const char* seed, const juce::String& output)
    {
        // The variable is set while the child starts and runs, since the object lives until
        // runBatch has returned its outcome.
        const ScopedEnvironment seeded ("VANTROKE_RANDOM_SEED", seed);
        return runBatch (input.getFullPathName() + "," + output);
    };

    const auto first = runSeeded ("5", root.getChildFile ("first.jpg").getFullPathName());
    EXPECT_EQ (first.exitCode, 0) << first.errorLines.joinIntoString ("\n");
    EXPECT_FALSE (first.errorLines.joinIntoString ("\n").contains ("Vantroke: ")) << "no failure line";

    // 64 x 48 is enlarged to a 2000-pixel long side: spans 63 and 47 against 1999.
    const auto saved = loadImageFile (root.getChildFile ("first.jpg").getFullPathName());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->width, 2000);
    // Integer arithmetic on spans, which are one less than pixel counts: 47 * 1999 = 93953,
    // divided by 63 gives 1491, plus 1 gives 1492. Scaling the plain sizes would give 1500
    // instead.
    EXPECT_EQ (saved->height, 47 * 1999 / 63 + 1);

    EXPECT_EQ (runSeeded ("5", root.getChildFile ("second.jpg").getFullPathName()).exitCode, 0);
    juce::MemoryBlock a, b, c;
    root.getChildFile ("first.jpg").loadFileAsData (a);
    root.getChildFile ("second.jpg").loadFileAsData (b);
    // Whole files are compared, not decoded pixels, so anything in the file that varied from run
    // to run would fail here too.
    EXPECT_TRUE (a == b) << "the same seed gives the same bytes";

    EXPECT_EQ (runSeeded ("6", root.getChildFile ("third.jpg").getFullPathName()).exitCode, 0);
    root.getChildFile ("third.jpg").loadFileAsData (c);
    EXPECT_FALSE (a == c) << "another seed gives another picture";

    // Checked after all three runs, so neither overwriting nor deleting the copy goes unnoticed.
    EXPECT_EQ (workingCopy.loadFileAsString(), "the window's copy");
}

TEST_F (BatchHome, TwoRunsSideBySideWriteTwoCompleteFiles)
{
    const auto input = writeInputJpeg ("in.jpg");
    const auto pair = input.getFullPathName() + "," + root.getChildFile ("out.png").getFullPathName();
    // Both processes are started before either is waited for, so they can overlap while aiming at
    // the same output name.
    Program one ({ "-r", pair }), two ({ "-r", pair });
    EXPECT_EQ (one.waitForExit(), 0);
    EXPECT_EQ (two.waitForExit(), 0);

    // Which run gets which name is left open. Each file must decode at the full width, so a
    // half-written or shared file fails.
    for (const char* name : { "out.png", "out (1).png" })
    {
        const auto picture = loadImageFile (root.getChildFile (name).getFullPathName());
        ASSERT_NE (picture, nullptr) << name;
        EXPECT_EQ (picture->width, 2000) << name;
    }

    EXPECT_FALSE (root.getChildFile ("out (2).png").exists());
}

TEST_F (BatchHome, AnErrorStreamNobodyReadsStillGivesTheExitCode)
{
    // A script that has stopped reading must still learn the failure from the exit code:
    // the error line meets a broken pipe, which must not end the program by its signal.
    int fds[2];
    // With the read end closed before the child starts, the pipe has no reader, and writing to it
    // raises SIGPIPE or fails with EPIPE.
    ASSERT_EQ (::pipe (fds), 0);
    ::close (fds[0]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, fds[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults;
    sigemptyset (&defaults);
    // An ignored signal stays ignored across exec. Without this reset, a test runner that ignores
    // SIGPIPE would pass that on, and the test would prove nothing.
    sigaddset (&defaults, SIGPIPE); // the child starts with the signal's default action
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    // The set of default signals has no effect unless this flag is given.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

    const auto pair = root.getChildFile ("missing.jpg").getFullPathName() + ","
                      + root.getChildFile ("out.jpg").getFullPathName();
    // The argument array points into these strings, so they must outlive the spawn call. The array
    // has to end with a null pointer.
    std::string program = vantrokeProgramPath(), flag = "-r", files = pair.toStdString();
    char* arguments[] = { program.data(), flag.data(), files.data(), nullptr };
    pid_t child = 0;
    const int spawned = posix_spawn (&child, program.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy (&actions);
    posix_spawnattr_destroy (&attributes);
    ::close (fds[1]);
    // posix_spawn returns its error number directly. The check waits until the spawn objects and
    // the write end are released, because ASSERT leaves the function at once.
    ASSERT_EQ (spawned, 0);

    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    // The exit code below is only meaningful after a normal exit, so an end by signal is ruled out
    // first.
    ASSERT_TRUE (WIFEXITED (status)) << "ended by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
    EXPECT_EQ (WEXITSTATUS (status), 1);
    EXPECT_FALSE (root.getChildFile ("out.jpg").exists());
}
