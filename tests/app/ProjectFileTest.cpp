// Project files: the "VER3" file the save writes (its header worked out from the pairs),
// the round trip of photo, resolution, layers and colour history, the older "VER2" and
// oldest forms, and damaged or forged files that must be refused without touching the
// document.

#include "app/projects/ProjectFile.h"
#include "app/GenericAppComponent.h"
#include "app/preview/RenderThread.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"
#include "core/properties/SxPropertySetFile.h"
#include "effects/layers/SxLayerManager.h"
#include "tests/app/AppEnvironmentSupport.h"
#include "tests/app/PhotoFileFixtures.h"
#include "tests/app/RenderWorkerSupport.h"
#include "tests/effects/LayerTestHost.h"
#include "tests/widgets/KitTestWindow.h"

#include <gtest/gtest.h>

namespace
{
// The application component reduced to one registered effect, a TestEffectLayer, so that a
// project's settings come down to a single addend per layer.
struct ProjectApp : GenericAppComponent
{
    // Once this body has ended, stackMode is gone and virtual calls no longer reach the overrides
    // below, so the worker has to be stopped here and not left to the base class.
    ~ProjectApp() override
    {
        stopRenderWorker (*this);
    }

    juce::String getProductName() override { return "ProjectTest"; }
    void registerEffects() override { addEffect (std::make_unique<TestEffectLayer>()); }
    bool isLayerStackMode() override { return stackMode; }

    bool waitForRenderEnd()
    {
        return pumpUntil ([this]
                          { return ! isRenderRunning(); });
    }

    // Null when the layer at the index is of another type. The effect sits at 1 in these tests:
    // the saved stack counts one layer more than it has effects.
    TestEffectLayer* effectAt (int index) { return dynamic_cast<TestEffectLayer*> (getLayerManager()->getLayer (index)); }

    // Answered by isLayerStackMode(), so it is set before initialise() runs.
    bool stackMode = false;
};

// Lays out the bytes alpha, red, green, blue in memory order and copies them into a word, so on a
// little-endian machine alpha is the lowest byte: i = 5 gives 255, 50, 175, 15, the word
// 0x0faf32ff. For 0 to 23 no channel leaves the byte range; from 26 on red would wrap.
uint32_t argbWord (int i)
{
    const uint8_t bytes[4] = { 255, (uint8_t) (10 * i), (uint8_t) (200 - 5 * i), (uint8_t) (3 * i) };
    uint32_t p;
    std::memcpy (&p, bytes, 4);
    return p;
}

/** A 6 x 4 photo whose pixels all differ, as ARGB words. */
std::unique_ptr<SxImageRgbaBytes> makePhoto()
{
    auto photo = std::make_unique<SxImageRgbaBytes> (6, 4);

    for (int i = 0; i < 24; ++i)
        photo->pixels[i] = argbWord (i);

    return photo;
}

// Reads a signed little-endian 32-bit value. Nothing checks the range: the caller makes sure that
// four bytes follow the offset.
juce::int32 intAt (const juce::MemoryBlock& data, size_t offset)
{
    return (juce::int32) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data.getData()) + offset);
}

/** The byte-form size of a set worked out from its pairs: a 4-byte count, then each key
    and value with a closing zero byte. */
juce::int64 byteFormSize (const SxPropertySet& set)
{
    juce::int64 n = 4;

    // Lengths count UTF-8 bytes, not characters, and an empty value still takes its zero byte. A
    // set holding only "k" = "v" comes to 4 + 2 + 2 = 8.
    for (const auto& key : set.getAllProperties().getAllKeys())
        n += (juce::int64) key.getNumBytesAsUTF8() + 1 + (juce::int64) set.getValue (key).getNumBytesAsUTF8() + 1;

    return n;
}

/** Settings as an older writer stored them: one "Test" layer adding addend, the photo and
    a resolution of 300 x 150. */
SxPropertySet olderProjectSettings (uint32_t addend, bool withPhoto = true)
{
    // The numbered keys start at 1, and the count of 1 covers the effect alone; the base picture
    // has no entry. The effect's own settings are a second set, nested as XML under its numbered
    // key.
    SxPropertySet set;
    set.setValue ("LayerCount", 1);
    set.setValue ("SelectedLayer", 1);
    set.setValue ("ClassName1", getLayerClassName (TestEffectLayer()));
    SxPropertySet dictionary;
    dictionary.setValue ("addend", (int) addend);
    writeNestedXmlSet (dictionary, set, "EffectDictionary1");
    set.setValue ("doc_WidthDPI", 300);
    set.setValue ("doc_HeightDPI", 150);

    // Left out for the oldest form, where the photo follows the text as a block of its own, and
    // for the case of a project without a photo.
    if (withPhoto)
        makePhoto()->saveToPropertySet (set, projectPhotoKey, false);

    return set;
}

// The four magic letters go in without a closing zero and the settings block without a length, so
// the settings start at byte 4 and run to the end of the file.
juce::MemoryBlock ver2Bytes (const SxPropertySet& set)
{
    juce::MemoryOutputStream out;
    out.write ("VER2", 4);
    out << propertySetToBytes (set);
    return out.getMemoryBlock();
}

/** The app with a photo opened through the real road and its first render finished. */
struct OpenedProjectApp
{
    OpenedProjectApp (bool stackMode = false)
    {
        // The mode has to be in place before initialise(), and the render has to be over before a
        // test reads or changes the layers and pictures.
        app.stackMode = stackMode;
        app.initialise();
        const auto png = photofixtures::makePng (40, 30, juce::Colour (30, 60, 90));
        photoFile.replaceWithData (png.getData(), png.getSize());
        app.openImage (photoFile, false);
        app.waitForRenderEnd();
    }

    // The order of these members matters: photoFile takes its path from scope, and app, declared
    // last, is destroyed first, while the product folder of the test is still in force.
    ScopedProductFolder scope;
    juce::File photoFile { scope.folder.getFile().getSiblingFile (scope.folder.getFile().getFileName() + "-photo.png") };
    ProjectApp app;
};
} // namespace

//==============================================================================
TEST (ProjectFile, SavedProjectHasTheHeaderOfItsPairsAndLoadsBackWhole)
{
    OpenedProjectApp opened;
    auto& app = opened.app;
    ASSERT_NE (app.effectAt (1), nullptr);
    app.effectAt (1)->addend = 0x20304;
    app.documentDpiX = 240.0f;
    app.documentDpiY = 96.0f;
    app.colors = { 0x11223344u, 0x55667788u };

    const auto file = opened.scope.folder.getFile().getChildFile ("works").getChildFile ("shot.ohp");
    app.saveProject (file);
    // saveProject() hands nothing back to its caller here; the outcome is read from this member.
    ASSERT_TRUE (app.lastProjectSaveResult.wasOk()) << app.lastProjectSaveResult.getErrorMessage();

    juce::MemoryBlock data;
    ASSERT_TRUE (file.loadFileAsData (data));
    ASSERT_EQ (std::memcmp (data.getData(), "VER3", 4), 0);

    // The fuzz target's seeds are saved projects: $VANTROKE_CORPUS_DIR receives this one.
    if (const auto dir = juce::SystemStats::getEnvironmentVariable ("VANTROKE_CORPUS_DIR", {}); dir.isNotEmpty())
        file.copyFileTo (juce::File (dir).getChildFile ("saved_ver3.ohp"));

    // The header worked out from what was stored: offset = 12 + the set's byte form, and
    // offset + length = the file size.
    ProjectFileContents contents;
    ASSERT_TRUE (readProjectData (data.getData(), data.getSize(), contents).wasOk());
    // The 12 bytes are the magic, the offset and the length, 4 each. A set of 8 bytes would put
    // the thumbnail at 20.
    EXPECT_EQ (intAt (data, 4), 12 + byteFormSize (contents.settings));
    // Widened before adding, so that two large 32-bit values cannot overflow in the sum.
    EXPECT_EQ ((juce::int64) intAt (data, 4) + intAt (data, 8), (juce::int64) data.getSize());

    // The thumbnail is a 400 x 400 JPEG of the picture.
    const auto thumbnail = juce::ImageFileFormat::loadFrom (static_cast<const char*> (data.getData()) + intAt (data, 4), (size_t) intAt (data, 8));
    EXPECT_EQ (thumbnail.getWidth(), 400);
    EXPECT_EQ (thumbnail.getHeight(), 400);

    // Everything changes, then the project brings it back.
    app.effectAt (1)->addend = 7;
    app.documentDpiX = app.documentDpiY = 72.0f;
    app.colors = { 0xffffffffu };
    // A copy of the pixels, because opening the other photo replaces the document's picture and
    // the comparison at the end still needs this one.
    const auto photoBefore = app.originalImage->clone();
    const auto otherPng = photofixtures::makePng (20, 10, juce::Colour (200, 10, 10));
    const auto other = opened.scope.folder.getFile().getChildFile ("other.png");
    other.replaceWithData (otherPng.getData(), otherPng.getSize());
    app.openImage (other, false);
    app.waitForRenderEnd();
    // Proves that the other photo really took over; the width of 40 seen later can then only come
    // from the project.
    ASSERT_EQ (app.originalImage->width, 20);

    ASSERT_TRUE (app.loadProject (file));
    app.waitForRenderEnd();

    // The base and one effect: loading replaces the stack, as appending to it would give three.
    EXPECT_EQ (app.getLayerManager()->getNumLayers(), 2);
    ASSERT_NE (app.effectAt (1), nullptr);
    EXPECT_EQ (app.effectAt (1)->addend, 0x20304u);
    EXPECT_FLOAT_EQ (app.documentDpiX, 240.0f);
    EXPECT_FLOAT_EQ (app.documentDpiY, 96.0f);
    EXPECT_EQ (app.colors, (std::vector<uint32_t> { 0x11223344u, 0x55667788u }));
    ASSERT_EQ (app.originalImage->width, 40);
    ASSERT_EQ (app.originalImage->height, 30);
    EXPECT_EQ (std::memcmp (app.originalImage->pixels, photoBefore->pixels, 40 * 30 * 4), 0);
    // The remembered path is now the project file itself, not the photo stored in it.
    EXPECT_EQ (app.getUserSettings()->getValue ("ImagePath"), file.getFullPathName());
    // Both indices at 0 mean that the loaded state is the first and the last one: the steps taken
    // before the load are gone.
    EXPECT_EQ (app.undoStore.currentIndex, 0);
    EXPECT_EQ (app.undoStore.topIndex, 0);

    // The preview shows the loaded effect: every pixel of the photo plus the addend.
    ASSERT_NE (app.compositeImage, nullptr);
    // The addend is added to the whole word, with carries between the bytes: a pixel whose alpha
    // is 0xff ends in 0x03 and carries one into the byte above.
    EXPECT_EQ (app.compositeImage->pixels[0], app.previewImage->pixels[0] + 0x20304u);
}

TEST (ProjectFile, OlderFormsLoad)
{
    // "VER2": the magic, then the settings.
    ProjectFileContents ver2;
    const auto bytes = ver2Bytes (olderProjectSettings (0x40));
    ASSERT_TRUE (readProjectData (bytes.getData(), bytes.getSize(), ver2).wasOk());
    EXPECT_EQ (ver2.form, ProjectFileForm::ver2);
    EXPECT_FLOAT_EQ (ver2.dpiX, 300.0f);
    EXPECT_FLOAT_EQ (ver2.dpiY, 150.0f);
    ASSERT_NE (ver2.photo, nullptr);
    // The last of the 24 pixels, so the photo was decoded to its end.
    EXPECT_EQ (ver2.photo->pixels[23], argbWord (23));

    // The oldest form: a 32-bit value, the plist text with its zero byte, the photo block.
    auto settings = olderProjectSettings (0x40, false);
    // Only the width's resolution is missing, which shows that each axis falls back to 72 by
    // itself while the height keeps its 150.
    settings.removeValue ("doc_WidthDPI");
    juce::MemoryOutputStream out;
    out.writeInt (12345);
    const auto text = settings.createPlistXml()->toString();
    // The byte count leaves out the closing zero, hence the + 1. That zero marks where the text
    // ends and the photo block begins.
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    ASSERT_TRUE (SxImageRgbaBytes::writeToStream (*makePhoto(), out));

    ProjectFileContents oldest;
    ASSERT_TRUE (readProjectData (out.getData(), out.getDataSize(), oldest).wasOk());
    EXPECT_EQ (oldest.form, ProjectFileForm::oldest);
    EXPECT_FLOAT_EQ (oldest.dpiX, 72.0f); // missing
    EXPECT_FLOAT_EQ (oldest.dpiY, 150.0f);
    EXPECT_EQ (oldest.settings.getValue ("ClassName1"), getLayerClassName (TestEffectLayer()));
    ASSERT_NE (oldest.photo, nullptr);
    EXPECT_EQ (oldest.photo->width, 6);
    EXPECT_EQ (oldest.photo->pixels[5], argbWord (5));

    // And the application loads a "VER2" file into its effect.
    OpenedProjectApp opened;
    const auto file = opened.scope.folder.getFile().getChildFile ("old.ohp");
    file.replaceWithData (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (opened.app.loadProject (file));
    opened.app.waitForRenderEnd();
    EXPECT_EQ (opened.app.effectAt (1)->addend, 0x40u);
    // The file's photo is 6 wide and the one opened before was 40, so the picture was replaced
    // along with the settings.
    EXPECT_EQ (opened.app.originalImage->width, 6);
}

TEST (ProjectFile, DamagedOrForgedFilesAreRefused)
{
    const auto good = ver2Bytes (olderProjectSettings (0x40));
    const auto settingsBytes = propertySetToBytes (olderProjectSettings (0x40));
    // Points into settingsBytes, which therefore has to stay alive and unchanged as long as ver3
    // is called.
    const auto* goodSettings = static_cast<const char*> (settingsBytes.getData());

    // Writes the offset and length as given, whatever really follows, so that a case can make the
    // header disagree with the data. A consistent file has offset 12 + n, the whole n bytes of
    // settings and a length equal to the tail.
    auto ver3 = [&] (juce::int32 offset, juce::int32 length, size_t settingsSize, size_t tail)
    {
        juce::MemoryOutputStream out;
        out.write ("VER3", 4);
        out.writeInt (offset);
        out.writeInt (length);
        out.write (goodSettings, settingsSize);
        out.writeRepeatedByte (0xd8, tail);
        return out.getMemoryBlock();
    };

    const auto n = (juce::int32) settingsBytes.getSize();
    SxPropertySet noPhoto = olderProjectSettings (1, false);
    SxPropertySet brokenPhoto = olderProjectSettings (1);
    // Shortens only the text of the photo's data. The set stays well formed, so the refusal has to
    // come from decoding the picture.
    brokenPhoto.setValue (juce::String (projectPhotoKey) + "_data", brokenPhoto.getValue (juce::String (projectPhotoKey) + "_data").dropLastCharacters (40));
    SxPropertySet hugeCount;
    hugeCount.setValue ("k", "v");
    auto hugeCountBytes = propertySetToBytes (hugeCount);
    // Byte 3 is the highest of the little-endian count: the count of 1 becomes 0x7f000001, with a
    // single pair behind it.
    static_cast<char*> (hugeCountBytes.getData())[3] = 0x7f; // a count of about 2^31

    juce::MemoryOutputStream oldestNoZero;
    oldestNoZero.writeInt (0);
    // Streaming a literal writes its characters without the closing zero, which is the damage
    // wanted here.
    oldestNoZero << "<plist><dict><key>a</key><string>b</string></dict></plist>";

    juce::MemoryOutputStream oldestNotXml;
    oldestNotXml.writeInt (0);
    // Twelve bytes are the eleven characters and their zero. With a sound photo behind them, only
    // the text can be at fault.
    oldestNotXml.write ("not a plist", 12);
    SxImageRgbaBytes::writeToStream (*makePhoto(), oldestNotXml);

    juce::MemoryOutputStream oldestNoImage;
    oldestNoImage.writeInt (0);
    const auto text = olderProjectSettings (1, false).createPlistXml()->toString();
    oldestNoImage.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    // The length is given explicitly because the literal contains zero bytes, which would end it
    // early as a C string.
    oldestNoImage.write ("IMAG\x10\0\0\0abc", 11);

    // Most cases break one rule and keep the others. "Offset after the settings' end" has 12 + n +
    // 1 plus 9, exactly the file size of 12 + n + 10, so only the offset is wrong; "length past
    // the end" has the right offset and a sum one byte too large. In "settings cut short" the
    // header matches the shortened block, which leaves the reading of the pairs to fail.
    const struct
    {
        const char* what;
        juce::MemoryBlock bytes;
    } cases[] = {
        { "three bytes", juce::MemoryBlock ("VER", 3) },
        { "header only", ver3 (12, 0, 0, 0) },
        { "offset before the settings' end", ver3 (12 + n - 1, 10, (size_t) n, 10) },
        { "offset after the settings' end", ver3 (12 + n + 1, 9, (size_t) n, 10) },
        { "length past the end", ver3 (12 + n, 11, (size_t) n, 10) },
        { "negative length", ver3 (12 + n, -1, (size_t) n, 0) },
        { "settings cut short", ver3 (12 + n - 8, 0, (size_t) n - 8, 0) },
        { "VER2 cut short", juce::MemoryBlock (good.getData(), good.getSize() - 3) },
        { "VER2 with trailing bytes", [&]
          { auto b = good; b.append ("xx", 2); return b; }() },
        { "VER2 count beyond the data", [&]
          { juce::MemoryOutputStream o; o.write ("VER2", 4); o << hugeCountBytes; return o.getMemoryBlock(); }() },
        { "no photo", ver2Bytes (noPhoto) },
        { "photo cut short", ver2Bytes (brokenPhoto) },
        { "oldest text without its zero", oldestNoZero.getMemoryBlock() },
        { "oldest text not XML", oldestNotXml.getMemoryBlock() },
        { "oldest image damaged", oldestNoImage.getMemoryBlock() },
    };

    for (const auto& c : cases)
    {
        // Fresh for each case, so nothing read from an earlier one can influence the result.
        ProjectFileContents contents;
        EXPECT_TRUE (readProjectData (c.bytes.getData(), c.bytes.getSize(), contents).failed()) << c.what;
    }

    // The application keeps its document, its settings and its effect.
    OpenedProjectApp opened;
    auto& app = opened.app;
    // A value that none of the files holds (they carry 0x40 or 1), so settings applied before a
    // refusal would show.
    app.effectAt (1)->addend = 0x99;
    // Kept as a pointer: comparing it afterwards shows that the picture object was not exchanged,
    // not even for an equal one.
    auto* photo = app.originalImage;
    const auto imagePath = app.getUserSettings()->getValue ("ImagePath");

    for (const auto& c : cases)
    {
        const auto file = opened.scope.folder.getFile().getChildFile ("bad.ohp");
        file.replaceWithData (c.bytes.getData(), c.bytes.getSize());
        EXPECT_FALSE (app.loadProject (file)) << c.what;
    }

    EXPECT_FALSE (app.loadProject (opened.scope.folder.getFile().getChildFile ("missing.ohp")));
    EXPECT_EQ (app.originalImage, photo);
    EXPECT_EQ (app.effectAt (1)->addend, 0x99u);
    // A successful load stores the project's path here, so a refused one must leave the old entry.
    EXPECT_EQ (app.getUserSettings()->getValue ("ImagePath"), imagePath);
}

TEST (ProjectFile, LayerStackModeRestoresEveryLayerAndKeepsTheWorkingInstance)
{
    OpenedProjectApp opened (true);
    auto& app = opened.app;
    ASSERT_NE (app.effectAt (1), nullptr);
    // Remembered to check after the load that the effect group still holds this very object.
    auto* working = app.effectAt (1);
    app.effectAt (1)->addend = 0x10;
    // Held as a pointer to Layer because addLayer() takes the pointer by reference, and one to the
    // derived type would not bind.
    std::unique_ptr<Layer> second = std::make_unique<TestEffectLayer>();
    static_cast<TestEffectLayer*> (second.get())->addend = 0x20;
    ASSERT_TRUE (app.getLayerManager()->addLayer (second));

    const auto file = opened.scope.folder.getFile().getChildFile ("stack.ohp");
    app.saveProject (file);
    ASSERT_TRUE (app.lastProjectSaveResult.wasOk()) << app.lastProjectSaveResult.getErrorMessage();
    // With the second layer gone and the first one changed, the values checked below can only come
    // from the file.
    app.getLayerManager()->deleteLayer (app.effectAt (2));
    app.effectAt (1)->addend = 1;

    ASSERT_TRUE (app.loadProject (file));
    app.waitForRenderEnd();
    // The base and both effects.
    ASSERT_EQ (app.getLayerManager()->getNumLayers(), 3);
    EXPECT_EQ (app.effectAt (1)->addend, 0x10u);
    EXPECT_EQ (app.effectAt (2)->addend, 0x20u);

    // The group's working instance left the stack alive and is still the group's.
    EXPECT_EQ (app.getEffectGroups().front().effects.front(), working);
    // Calls into the object through the old pointer, which needs it to have outlived the stack
    // that was replaced.
    EXPECT_EQ (working->getDisplayName(), "Test");
}
