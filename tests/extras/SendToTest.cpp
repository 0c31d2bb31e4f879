// Send To: which programs the search lists, their icons, which ids reach the host, and
// how a program is started with the picture.

#include "extras/sendto/SxProShareSendToAppController.h"
#include "tests/extras/ExtrasTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A folder of its own for each test, removed with everything in it when the scope ends, also after
// a failed assertion.
struct TempFolder
{
    TempFolder()
        : folder (juce::File::createTempFile ("sendto"))
    {
        // createTempFile only picks an unused path and creates nothing, so the folder has to be
        // made here.
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    juce::File folder;
};

// Writes the script with plain line feeds, because a carriage return would become part of the
// interpreter's name in the first line. The mode 0755 then sets the execute bit that makes the
// file count as a program.
juce::File makeProgram (const juce::File& file, const juce::String& script = "#!/bin/sh\nexit 0\n")
{
    file.replaceWithText (script, false, false, "\n");
    ::chmod (file.getFullPathName().toRawUTF8(), 0755);
    return file;
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. The old file is
// deleted first, since a FileOutputStream on an existing file starts writing at its end.
void writePng (const juce::File& file, int width, int height, juce::Colour colour)
{
    juce::PNGImageFormat png;
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (png.writeImageToStream (makePicture (width, height, colour), out));
}

// Stands in for the host and notes what it is asked to send, so no program is started by the tests
// that use it.
struct RecordingHost : public SxSendToAppHost
{
    void sendPictureToApp (const juce::File& program) override { sent.push_back (program); }
    std::vector<juce::File> sent;
};

// Returns once the search has ended, so callers can read the results straight away. The controller
// keeps a pointer to the host, which therefore has to outlive it. The wait uses EXPECT_TRUE
// because ASSERT_TRUE cannot be used in a function that returns a value.
std::unique_ptr<SxProShareSendToAppController> searchedController (RecordingHost& host, const juce::File& folder, const juce::File& own)
{
    auto controller = std::make_unique<SxProShareSendToAppController> (&host, folder, own);
    EXPECT_TRUE (pumpUntil ([&]
                            { return controller->hasSearchFinished(); }));
    return controller;
}
} // namespace

TEST (SendTo, TheSearchListsExecutableFilesDirectlyInsideExceptOurOwnProgram)
{
    TempFolder temp;
    const auto& folder = temp.folder;
    makeProgram (folder.getChildFile ("Alpha"));
    makeProgram (folder.getChildFile ("Beta.sh"));
    const auto self = makeProgram (folder.getChildFile ("Self"));
    folder.getChildFile ("notes.txt").replaceWithText ("not a program");
    folder.getChildFile ("Sub").createDirectory();
    makeProgram (folder.getChildFile ("Sub").getChildFile ("Nested"));

    // Our own program, reached through a link elsewhere, is recognised after resolving.
    const auto link = juce::File::createTempFile ("self-link");
    // Works because createTempFile left the path unused: symlink fails when the name already
    // exists.
    ASSERT_EQ (::symlink (self.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    RecordingHost host;
    auto controller = searchedController (host, folder, link);
    // The link is removed only after the search has finished, because it must still resolve to
    // Self while the search compares the programs.
    link.deleteFile();

    // Compared as a whole vector, so the order counts as well as the contents. notes.txt lacks the
    // execute bit, and Nested lies one level too deep.
    const std::vector<juce::File> expected { folder.getChildFile ("Alpha"), folder.getChildFile ("Beta.sh") };
    EXPECT_EQ (controller->getFoundApps(), expected);

    // A folder of folders, and a missing folder, list nothing.
    TempFolder onlyFolders;
    onlyFolders.folder.getChildFile ("A").createDirectory();
    makeProgram (onlyFolders.folder.getChildFile ("A").getChildFile ("Tool"));
    EXPECT_TRUE (searchedController (host, onlyFolders.folder, {})->getFoundApps().empty());
    EXPECT_TRUE (searchedController (host, folder.getChildFile ("missing"), {})->getFoundApps().empty());
}

// Each program stands for one source of icons or one reason to have none, and the pictures differ
// in colour or width so that a mix-up would be seen.
TEST (SendTo, IconsComeFromTheDesktopEntryOrAPngBesideTheProgramAndMatchTheExactPath)
{
    TempFolder temp;
    const auto& folder = temp.folder;
    const auto alpha = makeProgram (folder.getChildFile ("Alpha"));
    const auto beta = makeProgram (folder.getChildFile ("Beta.run"));
    const auto gamma = makeProgram (folder.getChildFile ("Gamma"));
    const auto huge = makeProgram (folder.getChildFile ("Huge"));
    // The first group also names an icon, and wrong.png really exists in blue. A red pixel
    // therefore proves that the Icon line of the right group was used.
    folder.getChildFile ("Alpha.desktop").replaceWithText ("[Other]\nIcon=wrong\n[Desktop Entry]\nName=Alpha\nIcon=alpha-icon\n");
    writePng (folder.getChildFile ("alpha-icon.png"), 16, 16, juce::Colours::red);
    writePng (folder.getChildFile ("wrong.png"), 16, 16, juce::Colours::blue);
    // Found by the name without its extension: Beta.run goes with Beta.png.
    writePng (folder.getChildFile ("Beta.png"), 24, 24, juce::Colours::green);
    writePng (folder.getChildFile ("Huge.png"), 1100, 4, juce::Colours::white);
    const auto cut = makeProgram (folder.getChildFile ("Cut"));
    // The length of 22 ends the file after \xe2, the first byte of a three-byte character, so the
    // text cannot be valid UTF-8. The entry is passed over and Cut.png is used.
    folder.getChildFile ("Cut.desktop").replaceWithData ("[Desktop Entry]\nIcon=\xe2\x82", 22); // malformed UTF-8: not read
    writePng (folder.getChildFile ("Cut.png"), 8, 8, juce::Colours::yellow);

    RecordingHost host;
    auto controller = searchedController (host, folder, {});
    ASSERT_EQ (controller->getFoundApps().size(), 5u);

    const auto alphaIcon = controller->getIconForApp (alpha);
    ASSERT_TRUE (alphaIcon.isValid());
    EXPECT_EQ (alphaIcon.getPixelAt (3, 3), juce::Colours::red);
    EXPECT_EQ (controller->getIconForApp (beta).getWidth(), 24);
    EXPECT_FALSE (controller->getIconForApp (gamma).isValid()); // none: the row has no icon
    EXPECT_FALSE (controller->getIconForApp (huge).isValid()); // over 1024 wide: not decoded
    // Differs from Alpha in case alone and still gets no icon.
    EXPECT_FALSE (controller->getIconForApp (folder.getChildFile ("ALPHA")).isValid());
    EXPECT_EQ (controller->getIconForApp (cut).getWidth(), 8); // the PNG beside it
}

TEST (SendTo, DesktopEntryIconIsTheFirstIconOfTheDesktopEntryGroup)
{
    const std::vector<std::pair<juce::String, juce::String>> cases {
        { "[Desktop Entry]\nIcon=/opt/x/icon.png\n", "/opt/x/icon.png" },
        { "[Desktop Entry]\r\nName=A\r\nIcon= tool \r\nIcon=second\r\n", "tool" },
        { "Icon=outside\n[Desktop Entry]\nName=A\n", "" },
        { "[Desktop Action x]\nIcon=action\n", "" },
        { "", "" },
    };

    // The second case combines three rules: carriage returns are not part of the value, the spaces
    // around "tool" are trimmed, and the later Icon line is ignored. In the third, an Icon line
    // above the first group header does not count.
    for (const auto& [text, icon] : cases)
        EXPECT_EQ (readDesktopEntryIcon (text), icon) << text;
}

TEST (SendTo, OnlyAnIdOfAPublishedProgramStillInTheFolderReachesTheHost)
{
    TempFolder empty;
    RecordingHost host;
    auto none = searchedController (host, empty.folder, {});
    // 100 is the id of the first program, so with an empty result even the lowest id has to be
    // refused.
    none->sendImageToApp (100);
    EXPECT_TRUE (host.sent.empty());

    TempFolder temp;
    const auto first = makeProgram (temp.folder.getChildFile ("First"));
    const auto second = makeProgram (temp.folder.getChildFile ("Second"));
    auto controller = searchedController (host, temp.folder, {});

    // Two programs own the ids 100 and 101. 99 and 102 are the nearest values on either side, and
    // -1 would give a negative index.
    for (const int id : { 99, 102, 200, -1 })
        controller->sendImageToApp (id);

    EXPECT_TRUE (host.sent.empty());

    controller->sendImageToApp (101);
    // Id 101 minus the base of 100 is index 1, the second program.
    EXPECT_EQ (host.sent, std::vector<juce::File> ({ second }));

    // A program removed or no longer executable since the search is not started.
    first.deleteFile();
    ::chmod (second.getFullPathName().toRawUTF8(), 0644);
    // The controller still has both programs from its search, so refusing them takes a fresh look
    // at the file when the id is used.
    controller->sendImageToApp (100);
    controller->sendImageToApp (101);
    EXPECT_EQ (host.sent.size(), 1u);
}

TEST (SendTo, TheProgramGetsThePicturePathAsItsOnlyArgumentWhateverItHolds)
{
    TempFolder temp;
    const auto record = temp.folder.getChildFile ("args.txt");
    // The script writes the number of its arguments and then each one on a line of its own. It
    // writes to a .part file and renames it, so args.txt appears complete and the wait below
    // cannot read half of it.
    const auto program = makeProgram (temp.folder.getChildFile ("Recorder"),
                                      "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" + record.getFullPathName() + ".part\" && mv \"" + record.getFullPathName() + ".part\" \"" + record.getFullPathName() + "\"\n");

    // The names hold spaces, quotes, a shell substitution and a dash in front. Passed through a
    // shell or split at spaces, they would change the count or the text that is recorded.
    for (const juce::String name : { "plain.png", "a \"b\" $(x).png", "-dash 'q'.png" })
    {
        record.deleteFile();
        const auto picture = temp.folder.getChildFile (name);
        picture.replaceWithText ("x");

        ASSERT_TRUE (launchProgramWithPicture (program, picture)) << name;
        ASSERT_TRUE (pumpUntil ([&]
                                { return record.existsAsFile(); }))
            << name;
        EXPECT_EQ (record.loadFileAsString(), "1\n" + picture.getFullPathName() + "\n") << name;
    }

    EXPECT_FALSE (launchProgramWithPicture (temp.folder.getChildFile ("missing"), record));
}
