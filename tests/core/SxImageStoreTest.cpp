/*
 * Checks the image store, which keeps images and plain blobs as keyed rows in SQLite tables inside
 * the product folder. The fixture redirects HOME and the product folder name before any store
 * call, so the databases land in a temporary place. Most cases write through the store and read
 * back through it, and one reads the row with SQLite directly to see the bytes on disk. Calls
 * report through juce::Result, which separates a key that is not there from a database that cannot
 * be used.
 */
#include "core/resources/SxImageStore.h"
#include "core/image/SxImageAlphaByte.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"

#include "ImageTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include "tests/core/TempFolderTestSupport.h"

namespace
{
/** Gives each test a home folder of its own, so the store's product folder lives
        in a temporary place. */
struct SxImageStoreTest : public ::testing::Test
{
    void SetUp() override
    {
        home = makeUniqueTempFolder ("vt-store");
        ASSERT_TRUE (home.createDirectory());

        // getenv may return null, in which case previousHome stays empty. The text is copied
        // before setenv runs, because changing the variable can invalidate the returned pointer.
        if (const char* old = std::getenv ("HOME"))
            previousHome = old;

        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setProductFolderName ("VantrokeStoreTest");
    }

    void TearDown() override
    {
        // The environment and the folder name belong to the whole process, so both are put back
        // for tests that run later.
        setenv ("HOME", previousHome.toRawUTF8(), 1);
        setProductFolderName ("Vantroke");
        home.deleteRecursively();
    }

    juce::File databaseFile (const juce::String& name) const { return juce::File (getImageStorePath (name)); }

    /** The raw value of a row, read past the store. */
    juce::MemoryBlock rawValue (const juce::String& database, const juce::String& table, const juce::String& key) const
    {
        sqlite3* db = nullptr;
        juce::MemoryBlock result;
        sqlite3_open (getImageStorePath (database).toRawUTF8(), &db);
        sqlite3_stmt* statement = nullptr;
        // A table name cannot be a bound parameter in SQL, so it is quoted into the text, while
        // the key is bound. If the query cannot be prepared or finds no row, the result stays an
        // empty block.
        const juce::String sql = "SELECT value FROM \"" + table + "\" WHERE key = ?";

        if (sqlite3_prepare_v2 (db, sql.toRawUTF8(), -1, &statement, nullptr) == SQLITE_OK)
        {
            sqlite3_bind_text (statement, 1, key.toRawUTF8(), -1, SQLITE_TRANSIENT);

            // The blob pointer belongs to the statement and is valid only until it is stepped
            // again or finalized, so the bytes are copied out first.
            if (sqlite3_step (statement) == SQLITE_ROW)
                result.replaceAll (sqlite3_column_blob (statement, 0), (size_t) sqlite3_column_bytes (statement, 0));
        }

        // Finalize comes before close, because SQLite will not close a connection that still has a
        // statement open. Finalizing a null statement does nothing, which covers a failed prepare.
        sqlite3_finalize (statement);
        sqlite3_close (db);
        return result;
    }

    juce::File home;
    juce::String previousHome;
};

SxImageRgbaBytes makeOpaqueNoise (int width, int height, uint32_t seed)
{
    auto image = makeNoiseImage (width, height, seed);

    // Alpha sits in the lowest byte of a pixel, so 0x12345600 becomes 0x123456ff and the three
    // colour bytes keep their noise.
    for (size_t i = 0; i < (size_t) width * (size_t) height; ++i)
        image.pixels[i] |= 0xffu; // opaque, so the premultiplied round trip is exact

    return image;
}
} // namespace

TEST_F (SxImageStoreTest, MissingTableIsCreatedAndListsEmpty)
{
    // Starts as a failure, so success afterwards must have been written by the call.
    juce::Result outcome = juce::Result::fail ("not set");
    EXPECT_TRUE (getImageStoreKeys ("Swatches", "images.db", &outcome).isEmpty());
    EXPECT_TRUE (outcome.wasOk()) << outcome.getErrorMessage();
    EXPECT_TRUE (databaseFile ("images.db").existsAsFile());
    EXPECT_EQ (databaseFile ("images.db").getParentDirectory().getFileName(), "VantrokeStoreTest");
    EXPECT_EQ (countImageStoreKeys ("Swatches", "images.db"), 0);
}

TEST_F (SxImageStoreTest, ImagesRoundTripScrambledAndKeepTheirOrder)
{
    const auto image = makeOpaqueNoise (7, 5, 3);
    ASSERT_TRUE (writeImageStoreImage (image, "b-first", "Swatches", "images.db").wasOk());
    ASSERT_TRUE (writeImageStoreImage (makeOpaqueNoise (2, 2, 4), "a-second", "Swatches", "images.db").wasOk());

    // Keys are listed in the order they were written. The names are chosen so that alphabetical
    // order would be the reverse.
    EXPECT_EQ (getImageStoreKeys ("Swatches", "images.db"), juce::StringArray ({ "b-first", "a-second" }));

    const std::unique_ptr<SxImageRgbaBytes> back (readImageStoreRgbaImage ("b-first", "Swatches", "images.db"));
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->isEqualTo (image));

    // On disk the PNG is scrambled: its first byte is the signature's 0x89 combined with the key.
    const auto raw = rawValue ("images.db", "Swatches", "b-first");
    const auto plain = readImageStoreBlob ("b-first", "Swatches", "images.db");
    // Scrambling combines each byte with the key by exclusive or and adds nothing, so both sizes
    // match. The blob reader undoes it and the direct query does not.
    ASSERT_EQ (raw.getSize(), plain.getSize());
    EXPECT_EQ ((uint8_t) plain[0], 0x89);
    EXPECT_EQ ((uint8_t) raw[0], (uint8_t) (0x89 ^ imageStoreScrambleKey));

    const std::unique_ptr<SxImageAlphaByte> grey (readImageStoreAlphaImage ("b-first", "Swatches", "images.db"));
    ASSERT_NE (grey, nullptr);
    uint8_t pixel[4];
    image.getPixelBytes (pixel, 3, 2);
    // Reading a colour image as alpha gives the mean of its three colour bytes, rounded down: 10,
    // 20 and 31 give 61 / 3 = 20. Byte 0 is the alpha value and takes no part.
    EXPECT_EQ (grey->getPixel (3, 2), (pixel[1] + pixel[2] + pixel[3]) / 3);
}

TEST_F (SxImageStoreTest, AlphaImagesStoreAsOpaqueGrey)
{
    const auto mask = makeNoiseMask (6, 4, 9);
    ASSERT_TRUE (writeImageStoreAlphaImage (mask, "mask", "Masks", "images.db").wasOk());
    const std::unique_ptr<SxImageAlphaByte> back (readImageStoreAlphaImage ("mask", "Masks", "images.db"));
    ASSERT_NE (back, nullptr);

    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ (back->getPixel (x, y), mask.getPixel (x, y));
}

TEST_F (SxImageStoreTest, DuplicateKeyKeepsTheFirstImageAndSaysSo)
{
    const auto first = makeOpaqueNoise (3, 3, 1);
    ASSERT_TRUE (writeImageStoreImage (first, "k", "Swatches", "images.db").wasOk());
    // Another seed gives different pixels, so the final comparison can tell which image was kept.
    // A caller that wants to replace an image must delete the key first.
    const auto second = writeImageStoreImage (makeOpaqueNoise (3, 3, 2), "k", "Swatches", "images.db");
    EXPECT_TRUE (second.failed());
    EXPECT_TRUE (second.getErrorMessage().contains ("already stored"));

    const std::unique_ptr<SxImageRgbaBytes> back (readImageStoreRgbaImage ("k", "Swatches", "images.db"));
    ASSERT_NE (back, nullptr);
    EXPECT_TRUE (back->isEqualTo (first));
}

TEST_F (SxImageStoreTest, AnyKeyTextIsStoredFoundAndDeleted)
{
    // Keys are data and may hold quotes, SQL or text outside ASCII. The third would end the string
    // and drop the table if it were pasted into the statement; the count of 5 below shows that the
    // table survived and that each key has its own row.
    const juce::String keys[] = { "it's", "say \"hi\"", "a'); DROP TABLE Swatches; --", "f\xc3\xbcr", juce::String::fromUTF8 ("\xe7\xb4\x99") };

    for (const auto& key : keys)
        ASSERT_TRUE (writeImageStoreBlob ("12345", 5, key, "Swatches", "images.db").wasOk()) << key;

    EXPECT_EQ (countImageStoreKeys ("Swatches", "images.db"), 5);

    for (const auto& key : keys)
    {
        EXPECT_EQ (readImageStoreBlob (key, "Swatches", "images.db").toString(), "12345") << key;
        EXPECT_TRUE (deleteImageStoreEntry (key, "Swatches", "images.db").wasOk()) << key;
        EXPECT_FALSE (getImageStoreKeys ("Swatches", "images.db").contains (key)) << key;
    }

    EXPECT_EQ (countImageStoreKeys ("Swatches", "images.db"), 0);
    // Deleting a key that was never stored is a success, since the wanted state already holds.
    EXPECT_TRUE (deleteImageStoreEntry ("never stored", "Swatches", "images.db").wasOk());
}

TEST_F (SxImageStoreTest, MissingKeysAndNonImagesReadAsNothing)
{
    ASSERT_TRUE (writeImageStoreBlob ("not a picture", 13, "text", "Swatches", "images.db").wasOk());
    juce::Result outcome = juce::Result::fail ("not set");

    // A missing key is not an error: the blob is empty and the outcome is ok. Callers that need to
    // tell it from a failure must look at the outcome and not at the size.
    EXPECT_EQ (readImageStoreBlob ("absent", "Swatches", "images.db", &outcome).getSize(), 0u);
    EXPECT_TRUE (outcome.wasOk());
    EXPECT_FALSE (readImageStoreImage ("absent", "Swatches", "images.db").isValid());
    EXPECT_FALSE (readImageStoreImage ("text", "Swatches", "images.db").isValid());
    EXPECT_EQ (readImageStoreRgbaImage ("text", "Swatches", "images.db"), nullptr);
    EXPECT_EQ (readImageStoreAlphaImage ("text", "Swatches", "images.db"), nullptr);
}

TEST_F (SxImageStoreTest, UnsafeNamesAreRefusedBeforeReachingSqlOrTheDisk)
{
    // Table names become part of the SQL text, so they are held to a narrow form. These try a
    // space, quotes, a hyphen, an empty name, a leading digit and a letter outside ASCII;
    // underscores and later digits are accepted, as in _Swatches_2.
    const char* badTables[] = { "bad name", "it's", "x\"; DROP TABLE t; --", "", "1abc", "a-b", "t\xc3\xa9" };

    for (const char* table : badTables)
    {
        EXPECT_FALSE (isValidImageStoreTableName (juce::String::fromUTF8 (table))) << table;
        // Starts as ok, so the failure below must come from the call. An empty list alone would
        // look the same as an empty table.
        juce::Result outcome = juce::Result::ok();
        EXPECT_TRUE (getImageStoreKeys (juce::String::fromUTF8 (table), "images.db", &outcome).isEmpty());
        EXPECT_TRUE (outcome.failed()) << table;
        EXPECT_TRUE (writeImageStoreBlob ("x", 1, "k", juce::String::fromUTF8 (table), "images.db").failed()) << table;
    }

    EXPECT_TRUE (isValidImageStoreTableName ("_Swatches_2"));

    // A database name must be a single file name. Either kind of slash, the folder names . and ..,
    // an empty name and a line break are refused, and the path for them is an empty string.
    const char* badDatabases[] = { "", ".", "..", "../escape.db", "sub/images.db", "..\\x.db", "a\nb" };

    for (const char* database : badDatabases)
    {
        EXPECT_FALSE (isValidImageStoreDatabaseName (database)) << database;
        EXPECT_EQ (getImageStorePath (database), juce::String()) << database;
        EXPECT_TRUE (writeImageStoreBlob ("x", 1, "k", "Swatches", database).failed()) << database;
    }

    // Nothing was created anywhere but the product folder (which holds nothing yet).
    EXPECT_FALSE (home.getChildFile (".config/escape.db").exists());
    // A leading dot is allowed in a longer name; it is the bare . and .. that are refused.
    EXPECT_TRUE (isValidImageStoreDatabaseName (".hidden.db"));
}

TEST_F (SxImageStoreTest, DamagedDatabaseReportsErrorsWithoutCrashing)
{
    ASSERT_TRUE (getImageStoreKeys ("Swatches", "broken.db").isEmpty()); // creates the folder
    // 20 characters repeated 300 times make 6000 bytes, ample for a database header but without
    // the text SQLite expects at the start. Opening may succeed and the error appear only at the
    // first statement, so reading, writing, listing and deleting are each tried.
    const juce::String garbage = juce::String::repeatedString ("this is no database ", 300);
    ASSERT_TRUE (databaseFile ("broken.db").replaceWithText (garbage));

    juce::Result outcome = juce::Result::ok();
    EXPECT_TRUE (getImageStoreKeys ("Swatches", "broken.db", &outcome).isEmpty());
    EXPECT_TRUE (outcome.failed());
    EXPECT_EQ (readImageStoreBlob ("k", "Swatches", "broken.db", &outcome).getSize(), 0u);
    EXPECT_TRUE (outcome.failed());
    EXPECT_FALSE (readImageStoreImage ("k", "Swatches", "broken.db").isValid());
    EXPECT_TRUE (writeImageStoreBlob ("x", 1, "k", "Swatches", "broken.db").failed());
    EXPECT_TRUE (deleteImageStoreEntry ("k", "Swatches", "broken.db").failed());
}
