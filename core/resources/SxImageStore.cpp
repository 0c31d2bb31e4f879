/*
 * Keeps named images as blobs in an SQLite file inside the product folder, one table per image
 * list. Each operation opens its own connection, creates the table when needed, prepares one
 * statement, runs it and closes everything on return, so no state lives between calls. Images are
 * encoded as PNG before they are written, and the bytes are scrambled on the way in and
 * unscrambled on the way out. Failures travel as juce::Result, either returned or copied to an
 * optional outcome argument.
 */
#include "core/resources/SxImageStore.h"

#include "core/image/SxImageAlphaByte.h"
#include "core/files/SxImageFileLoading.h"
#include "core/image/SxImageRgbaBytes.h"
#include "core/properties/SxProductFolder.h"

#include <sqlite3.h>

#include <limits>
#include <memory>

namespace
{
/** A statement that meets SQLITE_SCHEMA or SQLITE_BUSY is tried this often in all. */
constexpr int maxStatementAttempts = 3;

// sqlite3_close refuses a connection that still has unfinalized statements. Callers therefore
// declare the Connection before the Statement, so that the statement is destroyed first.
struct ConnectionCloser
{
    void operator() (sqlite3* db) const noexcept { sqlite3_close (db); }
};

struct StatementFinalizer
{
    void operator() (sqlite3_stmt* statement) const noexcept { sqlite3_finalize (statement); }
};

using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

juce::String describe (sqlite3* db)
{
    // A null handle means SQLite could not even allocate the connection, so there is no object to
    // ask for a message.
    return db != nullptr ? juce::String (sqlite3_errmsg (db)) : juce::String ("out of memory");
}

/** The table name as an SQL identifier. Only names that passed
        isValidImageStoreTableName get here, so there is nothing inside to escape. */
juce::String quoted (const juce::String& table)
{
    jassert (isValidImageStoreTableName (table));
    return "\"" + table + "\"";
}

/** Opens the database (creating it and the product folder when missing) and makes
        sure the table exists. */
juce::Result openStore (const juce::String& table, const juce::String& database, Connection& connection)
{
    // Both names are checked before the disk is touched. The table name is spliced into the SQL
    // text, since SQLite can bind values but not identifiers.
    if (! isValidImageStoreTableName (table))
        return juce::Result::fail ("The image list name \"" + table + "\" is not allowed");

    if (! isValidImageStoreDatabaseName (database))
        return juce::Result::fail ("The image store name \"" + database + "\" is not allowed");

    const juce::File folder = getProductFolder();

    if (! folder.createDirectory())
        return juce::Result::fail ("Cannot create the folder " + folder.getFullPathName());

    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2 (folder.getChildFile (database).getFullPathName().toRawUTF8(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // A failed open usually still yields a handle, which carries the error message and has to be
    // closed, so it is taken over before the result is checked.
    connection.reset (db);

    if (opened != SQLITE_OK)
        return juce::Result::fail ("Cannot open the image store " + database + ": " + describe (db));

    // Another program holding the file briefly should not fail the call.
    sqlite3_busy_timeout (db, 2000);
    // Other code depends on this layout: the primary key makes a second insert of a key fail, and
    // the implicit rowid gives the listing its order. As the table is created here, even a read or
    // a delete leaves an empty table behind when there was none.
    const juce::String create = "CREATE TABLE IF NOT EXISTS " + quoted (table) + "(key TEXT PRIMARY KEY, value BLOB)";
    char* error = nullptr;

    if (sqlite3_exec (db, create.toRawUTF8(), nullptr, nullptr, &error) != SQLITE_OK)
    {
        // The message is copied before sqlite3_free, because SQLite allocated the text and it is
        // gone afterwards.
        const juce::String message (error != nullptr ? error : "unknown error");
        sqlite3_free (error);
        return juce::Result::fail ("Cannot prepare the image list " + table + ": " + message);
    }

    return juce::Result::ok();
}

juce::Result prepare (sqlite3* db, const juce::String& sql, Statement& statement)
{
    sqlite3_stmt* prepared = nullptr;
    const int rc = sqlite3_prepare_v2 (db, sql.toRawUTF8(), -1, &prepared, nullptr);
    statement.reset (prepared);

    if (rc != SQLITE_OK)
        return juce::Result::fail ("The image store refused a request: " + describe (db));

    return juce::Result::ok();
}

/** Opens the store and prepares one statement on the table; sqlFor receives the
    table's quoted name and returns the statement's text. */
template <typename SqlFor>
juce::Result openStatement (const juce::String& table, const juce::String& database, SqlFor&& sqlFor, Connection& db, Statement& statement)
{
    // The statement belongs to the connection opened here, so the caller has to keep db alive for
    // as long as it uses the statement.
    const auto opened = openStore (table, database, db);
    return opened.wasOk() ? prepare (db.get(), sqlFor (quoted (table)), statement) : opened;
}

/** Steps a statement, retrying a bounded number of times when the schema changed
        under it or the database stayed busy. */
int stepWithRetry (sqlite3_stmt* statement)
{
    // Any other code, a row included, ends the loop at once; after the last attempt the final
    // error is returned. Each busy attempt may itself wait out the 2000 ms timeout, so a call can
    // block for about six seconds.
    int rc = SQLITE_OK;

    for (int attempt = 0; attempt < maxStatementAttempts; ++attempt)
    {
        rc = sqlite3_step (statement);

        if (rc != SQLITE_SCHEMA && rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;

        // A reset keeps the bound values, so the next attempt runs with the same key and blob.
        sqlite3_reset (statement);
    }

    return rc;
}

bool bindKey (sqlite3_stmt* statement, const juce::String& key)
{
    // The key is parameter 1 in each statement that takes one. SQLITE_TRANSIENT makes SQLite copy
    // the text, so the string need not outlive this call.
    return sqlite3_bind_text (statement, 1, key.toRawUTF8(), -1, SQLITE_TRANSIENT) == SQLITE_OK;
}

void scramble (uint8_t* bytes, size_t size) noexcept
{
    // XOR with a fixed byte is its own inverse, so this one function serves both writing and
    // reading. Changing the key would make entries already stored unreadable.
    for (size_t i = 0; i < size; ++i)
        bytes[i] ^= imageStoreScrambleKey;
}

void report (juce::Result* outcome, const juce::Result& result)
{
    if (outcome != nullptr)
        *outcome = result;
}

juce::Result writePng (const juce::Image& image, const juce::String& key, const juce::String& table, const juce::String& database)
{
    if (! image.isValid())
        return juce::Result::fail ("There is no image to store under " + key);

    // Room for a quarter of the pixels at first, as a typical thumbnail compresses.
    const auto initial = (size_t) juce::jlimit ((juce::int64) 256, (juce::int64) 1 << 26, (juce::int64) image.getWidth() * image.getHeight() / 4);
    // A 400 x 300 image starts with 30000 bytes, while a 10 x 10 one would get 25 and is raised to
    // 256. The upper limit is 64 MiB. This is only the starting size; the stream grows when the
    // PNG needs more.
    juce::MemoryOutputStream png (initial);
    juce::PNGImageFormat format;

    if (! format.writeImageToStream (image, png))
        return juce::Result::fail ("Cannot encode the image stored under " + key);

    return writeImageStoreBlob (png.getData(), png.getDataSize(), key, table, database);
}
} // namespace

//==============================================================================
bool isValidImageStoreTableName (const juce::String& table)
{
    if (table.isEmpty() || table.length() > 128)
        return false;

    for (int i = 0; i < table.length(); ++i)
    {
        const auto c = table[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';

        // Only ASCII letters, digits and underscores pass, and a digit cannot come first:
        // "icons_2" is accepted, "2icons" is not. A double quote can therefore never occur in a
        // name, which is what quoted() relies on.
        if (! (letter || (i > 0 && digit)))
            return false;
    }

    return true;
}

bool isValidImageStoreDatabaseName (const juce::String& database)
{
    // "." and ".." would name folders rather than a file. The length is counted in UTF-8 bytes, so
    // 200 two-byte characters make 400 and are refused.
    if (database.isEmpty() || database == "." || database == ".." || database.getNumBytesAsUTF8() > 255)
        return false;

    for (auto p = database.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        // Without separators the name cannot lead out of the product folder or into a subfolder.
        if (c == '/' || c == '\\' || c < 32 || c == 127)
            return false;
    }

    return true;
}

juce::String getImageStorePath (const juce::String& database)
{
    // An invalid name gives an empty string. Nothing is created here, so the returned path may
    // name a file that does not exist yet.
    if (! isValidImageStoreDatabaseName (database))
        return {};

    return getProductFolder().getChildFile (database).getFullPathName();
}

juce::StringArray getImageStoreKeys (const juce::String& table, const juce::String& database, juce::Result* outcome)
{
    juce::StringArray keys;
    Connection db;
    Statement statement;
    auto result = openStatement (
        table, database, [] (const juce::String& name)
        { return "SELECT key FROM " + name + " ORDER BY rowid"; },
        db,
        statement);

    if (result.wasOk())
    {
        int rc = SQLITE_ROW;

        while ((rc = stepWithRetry (statement.get())) == SQLITE_ROW)
        {
            // The text is fetched before its byte count, because fetching it may convert the
            // stored value and so change the count.
            const auto* text = reinterpret_cast<const char*> (sqlite3_column_text (statement.get(), 0));
            const int bytes = sqlite3_column_bytes (statement.get(), 0);

            // A key that is not UTF-8 (written by some other program) cannot be named
            // back to the store, so it is left out.
            if (text == nullptr)
                keys.add ({});
            else if (juce::CharPointer_UTF8::isValidString (text, bytes))
                keys.add (juce::String::fromUTF8 (text, bytes));
        }

        if (rc != SQLITE_DONE)
        {
            result = juce::Result::fail ("Cannot list the image list " + table + ": " + describe (db.get()));
            // A listing that broke off is dropped whole, so the caller never gets part of the keys
            // as if it were all of them.
            keys.clear();
        }
    }

    report (outcome, result);
    return keys;
}

int countImageStoreKeys (const juce::String& table, const juce::String& database, juce::Result* outcome)
{
    // A failure also counts as 0; only the outcome tells it from an empty list. Keys that the
    // listing leaves out are not counted either.
    return getImageStoreKeys (table, database, outcome).size();
}

juce::MemoryBlock readImageStoreBlob (const juce::String& key, const juce::String& table, const juce::String& database, juce::Result* outcome)
{
    juce::MemoryBlock value;
    Connection db;
    Statement statement;
    auto result = openStatement (
        table, database, [] (const juce::String& name)
        { return "SELECT value FROM " + name + " WHERE key = ?"; },
        db,
        statement);

    if (result.wasOk() && ! bindKey (statement.get(), key))
        result = juce::Result::fail ("Cannot look up " + key + ": " + describe (db.get()));

    if (result.wasOk())
    {
        const int rc = stepWithRetry (statement.get());

        // A missing key ends in SQLITE_DONE, which is not an error: the block stays empty and the
        // outcome is ok. An entry with an empty or null value looks the same to the caller.
        if (rc == SQLITE_ROW)
        {
            const void* bytes = sqlite3_column_blob (statement.get(), 0);
            const int size = sqlite3_column_bytes (statement.get(), 0);

            if (bytes != nullptr && size > 0)
            {
                // The column's memory belongs to the statement, so the bytes are copied first and
                // unscrambled in the copy.
                value.replaceAll (bytes, (size_t) size);
                scramble (static_cast<uint8_t*> (value.getData()), value.getSize());
            }
        }
        else if (rc != SQLITE_DONE)
        {
            result = juce::Result::fail ("Cannot read " + key + ": " + describe (db.get()));
        }
    }

    report (outcome, result);
    return value;
}

juce::Image readImageStoreImage (const juce::String& key, const juce::String& table, const juce::String& database)
{
    // Fewer than five bytes are no picture; the codecs refuse oversized ones.
    const auto value = readImageStoreBlob (key, table, database);
    return value.getSize() > 4 ? juce::ImageFileFormat::loadFrom (value.getData(), value.getSize()) : juce::Image();
}

SxImageRgbaBytes* readImageStoreRgbaImage (const juce::String& key, const juce::String& table, const juce::String& database)
{
    const auto value = readImageStoreBlob (key, table, database);
    // release() gives up the hold of the decoder's smart pointer, so the caller becomes
    // responsible for the image. Null stands for a missing entry, a failed read and a value that
    // does not decode alike.
    return value.getSize() > 4 ? decodeImageRgba (value.getData(), value.getSize(), nullptr).release() : nullptr;
}

SxImageAlphaByte* readImageStoreAlphaImage (const juce::String& key, const juce::String& table, const juce::String& database)
{
    const auto value = readImageStoreBlob (key, table, database);
    return value.getSize() > 4 ? decodeImageAlpha (value.getData(), value.getSize(), nullptr).release() : nullptr;
}

juce::Result writeImageStoreBlob (const void* data, size_t size, const juce::String& key, const juce::String& table, const juce::String& database)
{
    // Null data with size 0 is accepted and gives an entry that reads back as an empty block.
    if (data == nullptr && size > 0)
        return juce::Result::fail ("There is no data to store under " + key);

    // SQLite takes the blob's length as an int, so a larger size would not survive the cast in the
    // bind call.
    if (size > (size_t) std::numeric_limits<int>::max())
        return juce::Result::fail ("The image stored under " + key + " is too large");

    Connection db;
    Statement statement;
    auto result = openStatement (
        table, database, [] (const juce::String& name)
        { return "INSERT INTO " + name + "(key, value) VALUES(?, ?)"; },
        db,
        statement);

    if (! result.wasOk())
        return result;

    // The caller's bytes are const, so scrambling works on a copy. SQLITE_STATIC tells SQLite not
    // to make another one, which means this block has to stay alive and unchanged until the
    // statement has been stepped for the last time.
    juce::MemoryBlock scrambled (data, size);
    scramble (static_cast<uint8_t*> (scrambled.getData()), scrambled.getSize());

    if (! bindKey (statement.get(), key)
        || sqlite3_bind_blob (statement.get(), 2, scrambled.getData(), (int) scrambled.getSize(), SQLITE_STATIC) != SQLITE_OK)
        return juce::Result::fail ("Cannot store " + key + ": " + describe (db.get()));

    const int rc = stepWithRetry (statement.get());

    // The statement is a plain INSERT, so a key already present is reported here instead of being
    // overwritten. To replace an image, delete its entry first.
    if (rc == SQLITE_CONSTRAINT)
        return juce::Result::fail ("An image named " + key + " is already stored; the stored one was kept");

    if (rc != SQLITE_DONE)
        return juce::Result::fail ("Cannot store " + key + ": " + describe (db.get()));

    return juce::Result::ok();
}

juce::Result writeImageStoreImage (const SxImageRgbaBytes& image, const juce::String& key, const juce::String& table, const juce::String& database)
{
    juce::Image view;
    // When the conversion leaves no valid image, writePng reports it before the store is opened.
    image.toJuceImage (view);
    return writePng (view, key, table, database);
}

juce::Result writeImageStoreAlphaImage (const SxImageAlphaByte& image, const juce::String& key, const juce::String& table, const juce::String& database)
{
    juce::Image grey;
    image.toJuceImage (grey);
    // The single-channel image is stored as a PNG in the same tables as colour ones, and nothing
    // in the entry records the kind; the reader chooses it by the function it calls.
    return writePng (grey, key, table, database);
}

juce::Result deleteImageStoreEntry (const juce::String& key, const juce::String& table, const juce::String& database)
{
    Connection db;
    Statement statement;
    auto result = openStatement (
        table, database, [] (const juce::String& name)
        { return "DELETE FROM " + name + " WHERE key = ?"; },
        db,
        statement);

    if (! result.wasOk())
        return result;

    // Deleting a key that is not stored also ends in SQLITE_DONE and so counts as success.
    if (! bindKey (statement.get(), key) || stepWithRetry (statement.get()) != SQLITE_DONE)
        return juce::Result::fail ("Cannot delete " + key + ": " + describe (db.get()));

    return juce::Result::ok();
}
