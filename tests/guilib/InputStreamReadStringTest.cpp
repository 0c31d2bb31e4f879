/*
 * Checks that reading zero-terminated strings gives the same text and leaves the same stream
 * position whatever the growth step. Small literal streams fix the expected results at a
 * terminator and at the end of data. Random bytes then compare a buffered stream with a plain one,
 * and a compressed stream supplies a string far larger than one buffer.
 */
#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

// The string reader with a growth step, added to every juce::InputStream.

TEST (InputStreamReadString, StopsAfterTheZeroByte)
{
    juce::MemoryInputStream in ("abc\0xy", 6, false);
    EXPECT_EQ (in.readString (1), "abc");
    // Three letters plus the consumed zero make 4, so the next read starts at "x".
    EXPECT_EQ (in.getPosition(), 4);
    EXPECT_EQ (in.readString (1), "xy") << "the end of the stream ends the string";
    EXPECT_EQ (in.readString (1), "");

    juce::MemoryInputStream zeroFirst ("\0z", 2, false);
    EXPECT_EQ (zeroFirst.readString (100), "");
    EXPECT_EQ (zeroFirst.getPosition(), 1);

    // The length 6 includes the literal's own terminator. The last character occupies bytes 3 and
    // 4, so a boundary after every two bytes falls inside it.
    juce::MemoryInputStream utf8 ("caf\xc3\xa9", 6, false);
    EXPECT_EQ (utf8.readString (2), juce::String::fromUTF8 ("caf\xc3\xa9"));
}

TEST (InputStreamReadString, BufferedStreamsMatchTheBaseReader)
{
    // Strings inside the buffered block, across its end and longer than the buffer.
    juce::Random random (11);

    for (int trial = 0; trial < 200; ++trial)
    {
        juce::MemoryOutputStream data;

        // The length is drawn once, from 0 to 2999; with no bytes the comparison loop is skipped.
        for (int i = random.nextInt (3000); --i >= 0;)
            data.writeByte (random.nextInt (10) == 0 ? 0 : (char) ('a' + random.nextInt (26)));

        juce::MemoryInputStream plain (data.getData(), data.getDataSize(), false);
        // Buffering reads ahead and moves its source, so each reader needs a separate stream over
        // the same bytes.
        juce::MemoryInputStream source (data.getData(), data.getDataSize(), false);
        juce::BufferedInputStream buffered (source, 32 + random.nextInt (400));

        while (! plain.isExhausted())
        {
            // Drawn once per round so that both readers get the same step, from 1 to 300.
            const auto step = 1 + random.nextInt (300);
            ASSERT_EQ (buffered.readString (step), plain.readString (step));
            ASSERT_EQ (buffered.getPosition(), plain.getPosition());
        }

        EXPECT_TRUE (buffered.isExhausted());
    }
}

TEST (InputStreamReadString, LongValuesThroughAGzipStream)
{
    const auto value = juce::String::repeatedString ("0123456789", 100000);
    juce::MemoryOutputStream compressed;
    {
        // The inner scope destroys the compressor, which finishes its output before the data is
        // read back.
        juce::GZIPCompressorOutputStream zlib (compressed);
        zlib.writeString (value);
        zlib.writeString ("tail");
    }

    juce::MemoryInputStream source (compressed.getData(), compressed.getDataSize(), false);
    juce::GZIPDecompressorInputStream zlib (source);
    juce::BufferedInputStream buffered (zlib, 231072);
    // The 1,000,000 characters fill four blocks of 231072 (924288) and run 75712 into a fifth.
    EXPECT_EQ (buffered.readString (231072), value);
    EXPECT_EQ (buffered.readString (231072), "tail");
}
