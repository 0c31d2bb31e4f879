// The program's command line and the one-instance-per-user rule: what a start-up argument
// vector asks for, what a second start hands over, and the per-user socket it travels on.

#include "app/SxCommandLine.h"
#include "platform/SxSingleInstance.h"
#include "tests/app/AppEnvironmentSupport.h"
#include "tests/guilib/GuiTestWindow.h"

#include <gtest/gtest.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

//==============================================================================
TEST (StartupCommandLine, BatchSwitchTakesTheNextArgumentSplitAtTheFirstComma)
{
    struct Case
    {
        juce::StringArray arguments;
        bool batch;
        const char* input;
        const char* output;
    };

    // Only the first comma divides the pair: "a b.jpg,c,d.png" gives the input "a b.jpg" and the
    // output "c,d.png". An output may therefore contain commas, while an input may not.
    const Case cases[] = {
        { { "-r", "a b.jpg,c,d.png" }, true, "a b.jpg", "c,d.png" },
        { { "-r", "\"a b.jpg,c,d.png\"" }, true, "a b.jpg", "c,d.png" }, // literal quotes removed
        { { "-r", "in-r.jpg,out.png" }, true, "in-r.jpg", "out.png" }, // "-r" inside a path stays
        { { "-r", "a.jpg" }, true, "a.jpg", "" },
        { { "-r", "/p/a.jpg,/p/a.jpg.png" }, true, "/p/a.jpg", "/p/a.jpg.png" },
        { { "-r" }, true, "", "" }, // batch mode even without an input: the batch run reports it
        { { "-ra.jpg,b.png" }, true, "a.jpg", "b.png" },
        { { "-R", "a.jpg" }, false, "", "" }, // a capital R is no switch
        { {}, false, "", "" },
    };

    for (const auto& c : cases)
    {
        // The bar in the failure text shows where one argument ends and the next begins, which a
        // space would hide.
        const auto request = parseStartupCommandLine (c.arguments);
        EXPECT_EQ (request.batchMode, c.batch) << c.arguments.joinIntoString ("|");
        EXPECT_EQ (request.batchInputPath, juce::String (c.input)) << c.arguments.joinIntoString ("|");
        EXPECT_EQ (request.batchOutputPath, juce::String (c.output)) << c.arguments.joinIntoString ("|");
        // The quick check and the full parser must agree on every row, including a lone "-r" and
        // an empty list.
        EXPECT_EQ (isBatchCommandLine (c.arguments), c.batch);
    }
}

TEST (StartupCommandLine, OpensOnlyAnExistingPhotoFile)
{
    const juce::TemporaryFile photo (".jpg");
    // TemporaryFile only chooses a name, so the file has to be written to exist. Its content is no
    // picture, which shows that the parser accepts a photo without decoding it.
    photo.getFile().replaceWithText ("x");
    const auto folder = photo.getFile().getParentDirectory();

    EXPECT_EQ (parseStartupCommandLine ({ photo.getFile().getFullPathName() }).photo, photo.getFile());
    EXPECT_EQ (parseStartupCommandLine ({ "\"" + photo.getFile().getFullPathName() + "\"" }).photo, photo.getFile());
    // A default-constructed File stands for "no photo to open".
    EXPECT_EQ (parseStartupCommandLine ({ folder.getFullPathName() }).photo, juce::File()); // a folder
    EXPECT_EQ (parseStartupCommandLine ({ folder.getChildFile ("missing.jpg").getFullPathName() }).photo, juce::File());
    EXPECT_FALSE (parseStartupCommandLine ({ "-R", photo.getFile().getFullPathName() }).batchMode);
}

TEST (SecondStart, ProjectPathsOpenProjectsExistingFilesOpenPhotos)
{
    const juce::TemporaryFile photo (".png");
    photo.getFile().replaceWithText ("x");
    const auto folder = photo.getFile().getParentDirectory();
    using Kind = SxSecondStartRequest::Kind;

    struct Case
    {
        juce::StringArray arguments;
        Kind kind;
    };

    // The project rows name files that do not exist and are still accepted, while a photo row
    // needs a real file. A batch command line asks a running instance for nothing.
    const Case cases[] = {
        { { "/somewhere/x.OHP" }, Kind::openProject }, // case ignored, need not exist
        { { "/somewhere/x.orp" }, Kind::openProject },
        { { "/somewhere/x.vtp" }, Kind::openProject }, // the product's own extension
        { { photo.getFile().getFullPathName() }, Kind::openPhoto },
        { { "\"" + photo.getFile().getFullPathName() + "\"" }, Kind::openPhoto },
        { { folder.getFullPathName() }, Kind::nothing },
        { { "/somewhere/missing.jpg" }, Kind::nothing },
        { { "relative.ohp" }, Kind::nothing }, // the sender makes paths absolute
        { { "~name/x.ohp" }, Kind::nothing }, // JUCE would expand this beside the home folder
        { { "-r", "a.jpg,b.png" }, Kind::nothing },
        { {}, Kind::nothing },
    };

    // The product's own project extension is passed in without its dot; the .ohp and .orp rows are
    // recognised with the same argument.
    for (const auto& c : cases)
        EXPECT_EQ (parseSecondStartArguments (c.arguments, "vtp").kind, c.kind) << c.arguments.joinIntoString ("|");
}

TEST (SecondStart, HandsOverAbsolutePaths)
{
    // Serves only as the base for joining paths, so the folder does not have to exist.
    const juce::File cwd ("/home/someone/pictures");
    // Relative names get the folder put in front, with surrounding quotes removed first. An
    // absolute path and the switch-like "-x" pass through unchanged.
    EXPECT_EQ (makeArgumentPathsAbsolute ({ "a b.jpg", "\"c.png\"", "/abs/d.tif", "-x" }, cwd),
               juce::StringArray ({ "/home/someone/pictures/a b.jpg", "/home/someone/pictures/c.png", "/abs/d.tif", "-x" }));
}

//==============================================================================
TEST (SingleInstance, MessagesCarryTheArgumentVectorAndRejectDamagedOnes)
{
    // A space, a comma, an empty argument and a non-ASCII name must all survive the round trip, so
    // none of them may act as a separator or be dropped.
    const juce::StringArray arguments { "/a b/c,d.jpg", "", juce::String::fromUTF8 ("/f\xc3\xbcr.png") };
    juce::StringArray decoded;
    ASSERT_TRUE (SxSingleInstance::decodeArguments (SxSingleInstance::encodeArguments (arguments), decoded));
    EXPECT_EQ (decoded, arguments);

    auto message = SxSingleInstance::encodeArguments ({ "/x.jpg" });
    message.removeSection (message.getSize() - 1, 1); // no terminating NUL
    EXPECT_FALSE (SxSingleInstance::decodeArguments (message, decoded));
    // The list still held the three arguments decoded above, so finding it empty shows that a
    // refused message also clears the result.
    EXPECT_TRUE (decoded.isEmpty());
    // The length 9 counts the NUL written after "/x". The entry itself is complete, so the unknown
    // first line is what gets the message refused.
    EXPECT_FALSE (SxSingleInstance::decodeArguments (juce::MemoryBlock ("HELLO\n/x\0", 9), decoded));

    // Malformed UTF-8 from a peer (a sequence cut off at the end, a stray continuation
    // byte) is refused as a whole, never made into a string.
    for (const char* bad : { "/a\xc3", "/\x80"
                                       "b",
                             "/ok\xe2\x82",
                             "/\xf0\x9f\x98" })
    {
        // A valid message is extended by one bad entry. The + 1 copies its NUL too, so the framing
        // stays correct and only the UTF-8 is wrong. The literal with \x80 is split because the b
        // would otherwise be read as another hex digit.
        auto damaged = SxSingleInstance::encodeArguments ({ "/first.jpg" });
        damaged.append (bad, std::strlen (bad) + 1);
        EXPECT_FALSE (SxSingleInstance::decodeArguments (damaged, decoded)) << bad;
        EXPECT_TRUE (decoded.isEmpty()) << bad;
    }

    // An argument vector larger than the cap is cut to whole arguments below it.
    juce::StringArray huge;

    for (int i = 0; i < 100; ++i)
        huge.add (juce::String::repeatedString ("x", 1000));

    const auto capped = SxSingleInstance::encodeArguments (huge);
    EXPECT_LE ((int) capped.getSize(), SxSingleInstance::maxMessageBytes);
    ASSERT_TRUE (SxSingleInstance::decodeArguments (capped, decoded));
    // Each argument takes 1001 bytes with its NUL: 65 of them make 65065, and a 66th would bring
    // the total to 66066, both before the header. The expected count therefore depends on
    // maxMessageBytes and must be worked out again if that changes.
    EXPECT_EQ (decoded.size(), 65);
}

TEST (SingleInstance, SecondStartHandsOverOnTheMessageThreadAndAStaleSocketIsReplaced)
{
    PrivateFolder runtime;
    const auto socketFile = runtime.folder.getChildFile ("Vantroke.instance");
    juce::Array<juce::StringArray> received;
    // The listener's callbacks run on the message thread, which is also the thread that pumps
    // messages here, so the array needs no lock.
    const auto record = [&received] (const juce::StringArray& a)
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        received.add (a);
    };

    std::unique_ptr<SxSingleInstance::Listener> first;
    // The last parameter receives the listener when the socket is bound. Holding it keeps this
    // start in the role of the running instance.
    ASSERT_EQ (SxSingleInstance::claimOrHandOver (socketFile, {}, record, first), SxSingleInstance::StartResult::bound);

    // The struct keyword is required, because the function stat hides the type of the same name.
    struct stat info
    {
    };
    // lstat does not follow links, so a symbolic link to a socket would not pass the next check.
    ASSERT_EQ (::lstat (socketFile.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISSOCK (info.st_mode));
    EXPECT_EQ (info.st_mode & 077, 0u); // nobody else may connect

    std::unique_ptr<SxSingleInstance::Listener> second;
    EXPECT_EQ (SxSingleInstance::claimOrHandOver (socketFile, { "/p/one.jpg" }, record, second), SxSingleInstance::StartResult::handedOver);
    // A start that has handed over its arguments gets no listener of its own.
    EXPECT_EQ (second, nullptr);
    EXPECT_TRUE (SxSingleInstance::sendToRunningInstance (socketFile, { "/p/two.ohp", "x" }));
    // Deliveries arrive through the message loop, so the array fills only while messages are
    // pumped.
    ASSERT_TRUE (pumpUntil ([&]
                            { return received.size() == 2; }));
    EXPECT_EQ (received[0], juce::StringArray ({ "/p/one.jpg" }));
    EXPECT_EQ (received[1], juce::StringArray ({ "/p/two.ohp", "x" }));

    // A socket whose owner died (bound, nobody listening) is replaced by the next start.
    first.reset();
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy (address.sun_path, socketFile.getFullPathName().toRawUTF8());
        // Binding fails if the path still exists, so this also shows that resetting the first
        // listener removed its file. Without a listen call, later connections are refused.
        ASSERT_EQ (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        ::close (fd); // the file stays behind, as after kill -9
    }
    EXPECT_FALSE (SxSingleInstance::sendToRunningInstance (socketFile, { "/p/three.jpg" }));
    std::unique_ptr<SxSingleInstance::Listener> third;
    EXPECT_EQ (SxSingleInstance::claimOrHandOver (socketFile, { "/p/three.jpg" }, record, third), SxSingleInstance::StartResult::bound);
    EXPECT_TRUE (SxSingleInstance::sendToRunningInstance (socketFile, { "/p/four.jpg" }));
    ASSERT_TRUE (pumpUntil ([&]
                            { return received.size() == 3; }));
    // The third entry is four.jpg: three.jpg met the dead socket and was never delivered, and
    // claiming the socket did not pass it to this start's own callback.
    EXPECT_EQ (received[2], juce::StringArray ({ "/p/four.jpg" }));

    // Leaving removes the socket.
    third.reset();
    EXPECT_FALSE (socketFile.exists());
}

TEST (SingleInstance, AnOversizedOrGarbledHandOverIsRefused)
{
    PrivateFolder runtime;
    const auto socketFile = runtime.folder.getChildFile ("Vantroke.instance");
    int calls = 0;
    auto listener = SxSingleInstance::Listener::create (socketFile, [&calls] (const juce::StringArray&)
                                                        { ++calls; });
    ASSERT_NE (listener, nullptr);

    // Sends raw bytes as a peer would and returns true only if one reply byte comes back. Closing
    // just the write side marks the end of the message and leaves the reply path open.
    // MSG_NOSIGNAL keeps an early close by the listener from ending the test by signal.
    const auto sendRaw = [&socketFile] (const juce::MemoryBlock& bytes)
    {
        const int fd = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy (address.sun_path, socketFile.getFullPathName().toRawUTF8());
        EXPECT_EQ (::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
        ::send (fd, bytes.getData(), bytes.getSize(), MSG_NOSIGNAL);
        ::shutdown (fd, SHUT_WR);
        char reply = 0;
        // A closed connection gives 0 and a reset one gives -1, and both count as a refusal.
        const auto n = ::recv (fd, &reply, 1, 0);
        ::close (fd);
        return n == 1;
    };

    auto oversized = SxSingleInstance::encodeArguments ({}); // a valid header
    // The filler alone is as long as the cap, so together with the header the message must exceed
    // it, while its start remains valid.
    oversized.append (juce::String::repeatedString ("y", SxSingleInstance::maxMessageBytes).toRawUTF8(), (size_t) SxSingleInstance::maxMessageBytes);
    EXPECT_FALSE (sendRaw (oversized));
    EXPECT_FALSE (sendRaw (juce::MemoryBlock ("garbage", 7)));
    EXPECT_TRUE (sendRaw (SxSingleInstance::encodeArguments ({ "/ok.jpg" })));
    ASSERT_TRUE (pumpUntil ([&]
                            { return calls == 1; }));
    // Pumps a little longer after the first call, so that a late callback from one of the refused
    // messages would still be counted.
    pumpMessages (50);
    EXPECT_EQ (calls, 1);
}

TEST (SingleInstance, SocketLivesInAPrivateFolder)
{
    {
        PrivateFolder runtime;
        // This setting ends with the inner block, before the variable is changed again below.
        ScopedEnvironment xdg ("XDG_RUNTIME_DIR", runtime.folder.getFullPathName().toRawUTF8());
        EXPECT_EQ (SxSingleInstance::getDefaultSocketFile ("Vantroke"), runtime.folder.getChildFile ("Vantroke.instance"));

        // A runtime folder open to others is not used: our own private folder serves.
        ::chmod (runtime.folder.getFullPathName().toRawUTF8(), 0755);
        EXPECT_NE (SxSingleInstance::getDefaultSocketFile ("Vantroke").getParentDirectory(), runtime.folder);
    }

    ScopedEnvironment xdg ("XDG_RUNTIME_DIR", nullptr);
    // The folder behind this name is opened to everyone and deleted at the end of the test, so the
    // name must not belong to an installed program.
    const auto file = SxSingleInstance::getDefaultSocketFile ("VtTestProduct");
    ASSERT_NE (file, juce::File());
    struct stat info
    {
    };
    ASSERT_EQ (::lstat (file.getParentDirectory().getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISDIR (info.st_mode));
    // The exact mode is compared: the owner has full access, and group and others have none.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    EXPECT_EQ (info.st_uid, ::getuid());

    // A folder of that name that others may enter is refused: the rule is then not kept.
    ::chmod (file.getParentDirectory().getFullPathName().toRawUTF8(), 0777);
    // The unsuitable folder is neither used nor repaired. An empty File tells the caller that
    // there is no socket path.
    EXPECT_EQ (SxSingleInstance::getDefaultSocketFile ("VtTestProduct"), juce::File());
    // The folder must go, because the next run would otherwise find it with mode 0777 and fail at
    // the first check for an empty File.
    file.getParentDirectory().deleteRecursively();
}
