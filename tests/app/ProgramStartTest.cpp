// The real program started as a user starts it: one instance per user, a second start
// hands its arguments over and ends, a killed instance's socket is taken over by the next
// start, and a batch run without a display neither takes nor hands over the rule.

#include "platform/SxSingleInstance.h"
#include "tests/app/AppEnvironmentSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** A home of its own for the programs started here: config and runtime folders. */
struct ProgramHome : ::testing::Test
{
    ProgramHome()
    {
        runtime.createDirectory();
        ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
    }

    PrivateFolder home { "vt-home-" };
    juce::File root = home.folder;
    juce::File runtime = root.getChildFile ("run");
    juce::File socket = runtime.getChildFile ("Vantroke.instance");
    ScopedEnvironment config { "XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8() };
    ScopedEnvironment runtimeDir { "XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8() };
};

bool listens (const juce::File& socket)
{
    return SxSingleInstance::sendToRunningInstance (socket, {});
}
} // namespace

TEST_F (ProgramHome, ASecondStartHandsOverAndAKilledInstanceIsReplaced)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display";

    Program first { juce::StringArray() };
    ASSERT_TRUE (first.started);
    ASSERT_TRUE (waitFor ([&]
                          { return listens (socket); }))
        << "the first start never took the rule";
    // The settings go to $XDG_CONFIG_HOME/Vantroke.
    EXPECT_TRUE (waitFor ([&]
                          { return root.getChildFile ("config").getChildFile ("Vantroke").getChildFile ("Vantroke.plist").existsAsFile(); }));

    const juce::File photo = root.getChildFile ("photo one.jpg");
    photo.replaceWithText ("not really a photo");
    Program second { juce::StringArray { photo.getFullPathName() } };
    EXPECT_EQ (second.waitForExit(), 0);
    EXPECT_TRUE (first.process.isRunning());

    // A batch run without a display beside it: runs, ends (its input is missing: exit 1),
    // and leaves the rule alone.
    {
        ScopedEnvironment noDisplay ("DISPLAY", nullptr);
        Program batch { juce::StringArray { "-r", root.getChildFile ("missing.jpg").getFullPathName() + "," + root.getChildFile ("out.png").getFullPathName() } };
        EXPECT_EQ (batch.waitForExit(), 1);
    }
    EXPECT_TRUE (first.process.isRunning());
    EXPECT_TRUE (listens (socket));

    // kill -9 leaves the socket file behind; the next start takes it over.
    first.process.kill();
    first.waitForExit();
    EXPECT_TRUE (socket.exists());
    EXPECT_FALSE (listens (socket));

    Program third { juce::StringArray() };
    ASSERT_TRUE (waitFor ([&]
                          { return listens (socket); }))
        << "a new start did not bind after kill -9";
    Program fourth { juce::StringArray() };
    EXPECT_EQ (fourth.waitForExit(), 0);
    EXPECT_TRUE (third.process.isRunning());
}
