#include "core/properties/SxBase64.h"
#include "core/files/SxZlibInputStream.h"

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
