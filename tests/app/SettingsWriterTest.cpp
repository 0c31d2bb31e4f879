// The user settings' background writer: what it writes is what JUCE's own save writes and
// reads back, the newest copy wins, nothing taken is lost at its end, the delayed save of
// a change goes through it, and a failed write leaves the file marked unsaved.

#include "app/SxSettingsWriter.h"
#include "tests/guilib/GuiTestWindow.h"

#include <gtest/gtest.h>

namespace
{
struct SettingsFolder : ::testing::Test
{
    juce::PropertiesFile::Options options (const juce::String& name) const
    {
        juce::PropertiesFile::Options o;
        o.applicationName = name;
        o.filenameSuffix = "plist";
        o.folderName = folder.getFullPathName();
        o.storageFormat = juce::PropertiesFile::storeAsXML;
        o.millisecondsBeforeSaving = -1;
        return o;
    }

    /** The values a fresh file object reads from disk. */
    juce::StringPairArray onDisk (const juce::String& name = "Writer") const
    {
        juce::PropertiesFile reader (options (name));
        return reader.getAllProperties();
    }

    juce::TemporaryFile temporary;
    juce::File folder = [this]
    {
        temporary.getFile().createDirectory();
        return temporary.getFile();
    }();

    ~SettingsFolder() override { folder.deleteRecursively(); }
};

/** Values that test the form: text with XML's special characters, a number, an XML
    value (kept as an element), an empty value and a key with a space. */
void fill (juce::PropertiesFile& file)
{
    file.setValue ("text", "a <b> & \"c\" 'd'");
    file.setValue ("number", 67584);
    file.setValue ("xmlValue", "<plist><dict><key>k</key><string>v</string></dict></plist>");
    file.setValue ("empty", juce::String());
    file.setValue ("window state", "100 100 1024 601");
}
} // namespace

TEST_F (SettingsFolder, WritesWhatJuceWritesAndReadsBack)
{
    juce::PropertiesFile file (options ("Writer"));
    fill (file);

    {
        SxSettingsWriter writer (file, -1);
        writer.save();
        EXPECT_FALSE (file.needsToBeSaved());
        writer.flush();
        EXPECT_EQ (writer.getWriteCount(), 1);
    }

    // JUCE's own save of the same values, as the reference.
    juce::PropertiesFile reference (options ("Reference"));
    fill (reference);
    ASSERT_TRUE (reference.save());

    EXPECT_EQ (file.getFile().loadFileAsString(), reference.getFile().loadFileAsString());
    EXPECT_EQ (onDisk(), reference.getAllProperties());
    EXPECT_EQ (onDisk()["text"], "a <b> & \"c\" 'd'");
    EXPECT_EQ (onDisk()["number"], "67584");
}

TEST_F (SettingsFolder, TheNewestCopyWinsAndNothingTakenIsLostAtTheEnd)
{
    juce::PropertiesFile file (options ("Writer"));

    {
        SxSettingsWriter writer (file, -1);

        for (int i = 1; i <= 200; ++i)
        {
            file.setValue ("round", i);
            writer.save();
        }

        // No flush: the end of the writer writes what was still waiting.
    }

    EXPECT_EQ (onDisk()["round"], "200");

    // A change that was never handed over goes at the end too (a quit right after it).
    {
        SxSettingsWriter writer (file, 3000);
        file.setValue ("round", 201);
    }

    EXPECT_EQ (onDisk()["round"], "201");
    EXPECT_FALSE (file.needsToBeSaved());
}

TEST_F (SettingsFolder, AChangeIsSavedAfterTheDelayWithoutAnExplicitSave)
{
    juce::PropertiesFile file (options ("Writer"));
    SxSettingsWriter writer (file, 1000);

    file.setValue ("later", "yes");
    pumpMessages (20);
    writer.flush();
    EXPECT_EQ (writer.getWriteCount(), 0); // the delay has not passed

    ASSERT_TRUE (pumpUntil ([&]
                            { return writer.getWriteCount() == 1; }));
    writer.flush();
    EXPECT_EQ (onDisk()["later"], "yes");
    EXPECT_FALSE (file.needsToBeSaved());
}

TEST_F (SettingsFolder, AFailedWriteLeavesTheFileUnsavedForItsOwnLastSave)
{
    auto o = options ("Writer");
    o.folderName = folder.getChildFile ("not yet").getFullPathName();
    juce::PropertiesFile file (o);
    file.setValue ("kept", "yes");

    {
        SxSettingsWriter writer (file, -1);
        writer.save();
        writer.flush();
        EXPECT_EQ (writer.getFailureCount(), 1);
        EXPECT_FALSE (file.getFile().exists());
    }

    // The file's own save gets another chance once the folder exists.
    EXPECT_TRUE (file.needsToBeSaved());
    folder.getChildFile ("not yet").createDirectory();
    EXPECT_TRUE (file.saveIfNeeded());
    EXPECT_EQ (juce::PropertiesFile (o).getValue ("kept"), "yes");
}
