#include "core/properties/SxBase64.h"
#include "core/files/SxZlibInputStream.h"
#include "tests/core/SimdPathTesting.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
juce::MemoryBlock randomBlock (juce::Random& random, size_t size)
{
    juce::MemoryBlock block (size);
    random.fillBitsRandomly (block.getData(), size);
    return block;
}

/** Byte equality that also holds for empty blocks (whose data pointer is null). */
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.isEmpty() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

juce::MemoryBlock deflate (const juce::MemoryBlock& content)
{
    juce::MemoryOutputStream out;
    {
        juce::GZIPCompressorOutputStream zlib (out, 9);
        zlib << content;
    }
    return out.getMemoryBlock();
}
} // namespace

TEST (SxBase64, MatchesJuceTextBothWays)
{
    juce::Random random (7);

    for (size_t size = 0; size < 70; ++size)
    {
        const auto block = randomBlock (random, size);
        const auto text = encodeJuceBase64 (block.getData(), block.getSize());
        ASSERT_EQ (text, block.toBase64Encoding()) << size;

        juce::MemoryBlock decoded;
        EXPECT_TRUE (decodeJuceBase64 (text, decoded));
        EXPECT_TRUE (sameBytes (decoded, block)) << size;
    }

    const auto big = randomBlock (random, 100003);
    EXPECT_EQ (encodeJuceBase64 (big.getData(), big.getSize()), big.toBase64Encoding());
}

TEST (SxBase64, ReadsMalformedTextAsJuceDoes)
{
    // Characters outside '+'..'z' are skipped; those inside it outside the alphabet count as 0.
    for (const auto* text : { "3.Ab C\ndE", "4.Ab,-/:@[`cd", "2.\xc3\xa9Zz", "9.ABCDEFGH IJKL", "2.ABCDEFGHIJ" })
    {
        juce::MemoryBlock ours, juces;
        decodeJuceBase64 (text, ours);
        juces.fromBase64Encoding (text);
        EXPECT_TRUE (sameBytes (ours, juces)) << text;
    }
}

TEST (SxBase64, CountsNeverSizeTheBlockAlone)
{
    juce::MemoryBlock block;
    EXPECT_FALSE (decodeJuceBase64 ("2000000000.AAAA", block));
    EXPECT_EQ (block.getSize(), 3u);

    for (const auto* text : { "-1.AAAA", "no dot", "1x.AA", ".AA", "99999999999999999999.A" })
    {
        EXPECT_FALSE (decodeJuceBase64 (text, block)) << text;
        EXPECT_EQ (block.getSize(), 0u) << text;
    }

    EXPECT_FALSE (decodeJuceBase64 ("8.AAAAAAAAAAA", block, 4)); // above the caller's limit
}

namespace
{
/** JUCE's decoding of text, cut to the bytes the characters hold: JUCE sizes its
    block by the count alone and leaves missing bytes zero. */
juce::MemoryBlock juceDecoding (const juce::String& text, size_t bytesHeld)
{
    juce::MemoryBlock block;

    if (bytesHeld > 0) // JUCE would take a count that is not a number as a size
    {
        block.fromBase64Encoding (text);
        block.setSize (std::min (block.getSize(), bytesHeld));
    }

    return block;
}

/** Everything the stream delivers, read in pieces of chunk bytes. */
juce::MemoryBlock readInPieces (SxBase64InputStream& in, int chunk)
{
    juce::MemoryOutputStream out;
    juce::HeapBlock<char> piece ((size_t) chunk);

    for (int numRead; (numRead = in.read (piece, chunk)) > 0;)
        out.write (piece, (size_t) numRead);

    return out.getMemoryBlock();
}
} // namespace

TEST (SxBase64, StreamDeliversTheDecodedBytesInAnyPieces)
{
    // text, the bytes its characters hold (ceil (6 * digits / 8), at most the count), well formed
    const struct
    {
        const char* text;
        size_t bytes;
        bool wellFormed;
    } cases[] = {
        { "3.Ab C\ndE", 3, true },      // blanks and line breaks between digits are skipped
        { "4.Ab,-/:@[`cd", 4, true },    // in-range characters outside the alphabet count as 0
        { "9.ABCDEFGH IJKL", 9, true },
        { "2.ABCDEFGHIJ", 2, true },     // digits beyond the count are ignored
        { "5.AAAA", 3, false },          // truncated: the bytes present
        { "3.AAAAA", 3, true },
        { "6.AAAAA", 4, false },         // a last partial byte is kept
        { "20.AAAA", 3, false },
        { "-1.AAAA", 0, false },
        { "no dot", 0, false },
        { "0.", 0, true },
    };

    for (const auto& c : cases)
    {
        for (const int chunk : { 1, 2, 3, 4, 5, 7, 64 })
        {
            SxBase64InputStream in (c.text);
            EXPECT_EQ (in.getTotalLength(), (juce::int64) c.bytes) << c.text;
            EXPECT_EQ (in.isWellFormed(), c.wellFormed) << c.text;

            const auto bytes = readInPieces (in, chunk);
            EXPECT_TRUE (sameBytes (bytes, juceDecoding (c.text, c.bytes))) << c.text << " in pieces of " << chunk;
            EXPECT_TRUE (in.isExhausted());

            juce::MemoryBlock whole;
            EXPECT_EQ (decodeJuceBase64 (c.text, whole), c.wellFormed) << c.text;
            EXPECT_TRUE (sameBytes (whole, bytes)) << c.text;
        }
    }
}

TEST (SxBase64, StreamSkipsForwardOnly)
{
    SxBase64InputStream in (encodeJuceBase64 ("abcdefgh", 8));
    ASSERT_TRUE (in.setPosition (5));
    EXPECT_EQ (in.readEntireStreamAsString(), "fgh");
    EXPECT_FALSE (in.setPosition (2));
}

class SxBase64Paths : public SimdPathTest
{
};

TEST_P (SxBase64Paths, DecodesAsJuceAcrossGroupEdges)
{
    // Lengths around the wide path's 32-character groups, and characters that make it
    // stop (a blank, an in-range character outside the alphabet, a byte above 'z') at
    // every place of a group; the scalar path is the plain rule.
    juce::Random random (11);

    for (size_t size = 0; size < 100; ++size)
    {
        const auto block = randomBlock (random, size);
        const auto text = encodeJuceBase64 (block.getData(), block.getSize());
        juce::MemoryBlock decoded;
        EXPECT_TRUE (decodeJuceBase64 (text, decoded));
        EXPECT_TRUE (sameBytes (decoded, block)) << size;
    }

    const auto block = randomBlock (random, 3000);
    const auto text = encodeJuceBase64 (block.getData(), block.getSize());
    const auto digitsStart = text.indexOfChar ('.') + 1;

    for (const auto* odd : { " ", "\n", "/", "\xc3\xa9" })
    {
        for (int at = digitsStart; at < digitsStart + 70; ++at)
        {
            const auto damaged = text.substring (0, at) + juce::String::fromUTF8 (odd) + text.substring (at);
            SxBase64InputStream in (damaged);
            const auto bytes = readInPieces (in, 1000);
            EXPECT_TRUE (sameBytes (bytes, juceDecoding (damaged, (size_t) in.getTotalLength()))) << at;
            EXPECT_GE (bytes.getSize(), block.getSize());
        }
    }

    // Every alphabet character, through both the wide groups and the scalar tail.
    const juce::String alphabet (".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");
    const auto all = "144." + alphabet + alphabet + alphabet;
    juce::MemoryBlock decoded;
    EXPECT_TRUE (decodeJuceBase64 (all, decoded));
    EXPECT_TRUE (sameBytes (decoded, juceDecoding (all, 144)));
}

INSTANTIATE_TEST_SUITE_P (Paths, SxBase64Paths, VANTROKE_EVERY_SIMD_PATH);

TEST (SxZlibInputStream, TellsIntactStreamsFromDamagedOnes)
{
    juce::Random random (3);
    const auto content = randomBlock (random, 50000);
    const auto compressed = deflate (content);

    const auto readAll = [] (const void* data, size_t size, juce::int64 limit, juce::MemoryBlock& out)
    {
        juce::MemoryInputStream in (data, size, false);
        SxZlibInputStream zlib (in, limit);
        out.reset();
        zlib.readIntoMemoryBlock (out);
        return std::pair { zlib.isComplete(), zlib.hasFailed() };
    };

    juce::MemoryBlock out;
    EXPECT_EQ (readAll (compressed.getData(), compressed.getSize(), 1 << 20, out), std::pair (true, false));
    EXPECT_EQ (out, content);

    EXPECT_EQ (readAll (compressed.getData(), compressed.getSize() - 4, 1 << 20, out), std::pair (false, true));
    EXPECT_EQ (out, content) << "everything but the checksum arrived";

    EXPECT_EQ (readAll (compressed.getData(), compressed.getSize(), 50000, out), std::pair (true, false));
    EXPECT_EQ (readAll (compressed.getData(), compressed.getSize(), 49999, out), std::pair (false, true));
    EXPECT_EQ (out.getSize(), 49999u);

    auto corrupt = compressed;
    corrupt[0] = 0x12;
    EXPECT_EQ (readAll (corrupt.getData(), corrupt.getSize(), 1 << 20, out), std::pair (false, true));
    EXPECT_EQ (out.getSize(), 0u);
}

TEST (SxZlibInputStream, LeavesTheSourceAfterTheStream)
{
    juce::MemoryOutputStream out;
    out << deflate (juce::MemoryBlock ("abc", 3));
    out.writeString ("next");

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    {
        SxZlibInputStream zlib (in);
        EXPECT_EQ (zlib.readEntireStreamAsString(), "abc");
        EXPECT_TRUE (zlib.isComplete());
        EXPECT_FALSE (zlib.setPosition (0));
    }
    EXPECT_EQ (in.readString(), "next");
}
