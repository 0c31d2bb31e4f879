#include "core/properties/SxBase64.h"

#include "core/base/SxSimd.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define VANTROKE_BASE64_AVX2 1
#endif

namespace
{
constexpr char encodingAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
constexpr int skipCharacter = -1;

// JUCE's reader maps every character from '+' to 'z' through its table (characters
// of that range outside the alphabet give 0) and ignores all others; multi-byte
// UTF-8 sequences consist of bytes above 'z' and are ignored the same way.
constexpr std::array<int, 256> makeDecodingTable()
{
    std::array<int, 256> table {};

    for (int c = 0; c < 256; ++c)
        table[(size_t) c] = (c >= '+' && c <= 'z') ? 0 : skipCharacter;

    for (int i = 0; i < 64; ++i)
        table[(size_t) (unsigned char) encodingAlphabet[i]] = i;

    return table;
}

constexpr auto decodingTable = makeDecodingTable();

/** Parses the decimal count before the full stop; false when it is not a plain number. */
bool parseByteCount (const char* start, const char* end, size_t maxBytes, size_t& count)
{
    while (start < end && (*start == ' ' || *start == '\t' || *start == '\r' || *start == '\n'))
        ++start;

    if (start == end)
        return false;

    count = 0;

    for (; start < end; ++start)
    {
        if (*start < '0' || *start > '9')
            return false;

        count = count * 10 + (size_t) (*start - '0');

        if (count > maxBytes)
            return false;
    }

    return true;
}

#if VANTROKE_BASE64_AVX2
// Plain functions rather than lambdas: a lambda's conversion thunk does not carry the
// target attribute, and returning a 256-bit vector from it would change the ABI.
__attribute__ ((target ("avx2"))) inline __m256i byte (int value) noexcept
{
    return _mm256_set1_epi8 ((char) value);
}

/** Unsigned offsetFromFirst < count, as in the scalar table. */
__attribute__ ((target ("avx2"))) inline __m256i inRange (__m256i offsetFromFirst, int count) noexcept
{
    return _mm256_cmpeq_epi8 (_mm256_min_epu8 (offsetFromFirst, _mm256_set1_epi8 ((char) (count - 1))), offsetFromFirst);
}

/** Decodes whole groups of 32 alphabet characters into 24 bytes each while the text
    has them and out has room; stops before the first group holding anything else.
    Returns the characters taken (always a multiple of 4). */
__attribute__ ((target ("avx2"))) size_t decodeGroupsAvx2 (const char* in, size_t numChars, juce::uint8* out, size_t numBytes) noexcept
{
    // Three bytes of each 32-bit group, then the two lanes' twelve bytes side by side.
    const auto packBytes = _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                             0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const auto packLanes = _mm256_setr_epi32 (0, 1, 2, 4, 5, 6, 3, 7);
    size_t taken = 0, written = 0;

    while (numChars - taken >= 32 && numBytes - written >= 24)
    {
        const auto c = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (in + taken));

        // '.' is 0, 'A'..'Z' 1..26, 'a'..'z' 27..52, '0'..'9' 53..62, '+' 63.
        const auto letter = inRange (_mm256_sub_epi8 (_mm256_or_si256 (c, byte (0x20)), byte ('a')), 26);
        const auto upper = _mm256_and_si256 (letter, _mm256_cmpeq_epi8 (_mm256_and_si256 (c, byte (0x20)), _mm256_setzero_si256()));
        const auto lower = _mm256_andnot_si256 (upper, letter);
        const auto digit = inRange (_mm256_sub_epi8 (c, byte ('0')), 10);
        const auto dot = _mm256_cmpeq_epi8 (c, byte ('.'));
        const auto plus = _mm256_cmpeq_epi8 (c, byte ('+'));
        const auto valid = _mm256_or_si256 (_mm256_or_si256 (letter, digit), _mm256_or_si256 (dot, plus));

        if (_mm256_movemask_epi8 (valid) != -1)
            break;

        const auto offset = _mm256_or_si256 (_mm256_or_si256 (_mm256_and_si256 (upper, byte (1 - 'A')), _mm256_and_si256 (lower, byte (27 - 'a'))),
                                              _mm256_or_si256 (_mm256_and_si256 (digit, byte (53 - '0')),
                                                               _mm256_or_si256 (_mm256_and_si256 (dot, byte (-'.')), _mm256_and_si256 (plus, byte (63 - '+')))));
        const auto values = _mm256_add_epi8 (c, offset);

        // Low bits first: a + 64 b in each 16 bits, then + 4096 (c + 64 d) in each 32.
        const auto pairs = _mm256_maddubs_epi16 (values, _mm256_set1_epi16 (0x4001));
        const auto groups = _mm256_madd_epi16 (pairs, _mm256_set1_epi32 (0x10000001));
        const auto packed = _mm256_permutevar8x32_epi32 (_mm256_shuffle_epi8 (groups, packBytes), packLanes);

        _mm_storeu_si128 (reinterpret_cast<__m128i*> (out + written), _mm256_castsi256_si128 (packed));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + written + 16), _mm256_extracti128_si256 (packed, 1));
        taken += 32;
        written += 24;
    }

    return taken;
}
#endif

/** The characters the decoder takes as digits: all of '+'..'z' (see the table). */
size_t countDigits (const char* p, const char* end) noexcept
{
    const auto isDigit = [] (char c) { return (juce::uint8) (c - '+') <= (juce::uint8) ('z' - '+') ? 1 : 0; };
    constexpr ptrdiff_t blockLength = 64; // fixed-length blocks, which the compiler vectorises
    size_t count = 0;

    for (; end - p >= blockLength; p += blockLength)
    {
        juce::uint8 inBlock = 0;

        for (ptrdiff_t i = 0; i < blockLength; ++i)
            inBlock = (juce::uint8) (inBlock + isDigit (p[i]));

        count += inBlock;
    }

    for (; p < end; ++p)
        count += (size_t) isDigit (*p);

    return count;
}
} // namespace

juce::String encodeJuceBase64 (const void* data, size_t numBytes)
{
    const auto numChars = (numBytes * 8 + 5) / 6;
    const auto prefix = juce::String ((juce::uint64) numBytes) + ".";
    const auto prefixBytes = prefix.getNumBytesAsUTF8();

    juce::String result (prefix);
    result.preallocateBytes (prefixBytes + numChars + 1);
    auto* out = result.getCharPointer().getAddress() + prefixBytes;

    const auto* src = static_cast<const juce::uint8*> (data);
    size_t i = 0;

    // Three bytes make four characters, taken from the low bits upwards.
    for (; i + 3 <= numBytes; i += 3)
    {
        const auto bits = (juce::uint32) src[i] | ((juce::uint32) src[i + 1] << 8) | ((juce::uint32) src[i + 2] << 16);
        *out++ = encodingAlphabet[bits & 63];
        *out++ = encodingAlphabet[(bits >> 6) & 63];
        *out++ = encodingAlphabet[(bits >> 12) & 63];
        *out++ = encodingAlphabet[bits >> 18];
    }

    if (i < numBytes)
    {
        juce::uint32 bits = 0;

        for (size_t k = 0; i + k < numBytes; ++k)
            bits |= (juce::uint32) src[i + k] << (8 * k);

        const auto tailChars = ((numBytes - i) * 8 + 5) / 6;

        for (size_t k = 0; k < tailChars; ++k)
            *out++ = encodingAlphabet[(bits >> (6 * k)) & 63];
    }

    *out = 0;
    return result;
}

bool decodeJuceBase64 (const juce::String& text, juce::MemoryBlock& dest, size_t maxBytes)
{
    SxBase64InputStream in (text, maxBytes);
    dest.reset();
    dest.setSize ((size_t) in.getTotalLength(), false);

    auto* out = static_cast<char*> (dest.getData());
    size_t done = 0;

    while (done < dest.getSize())
    {
        const auto chunk = (int) juce::jmin (dest.getSize() - done, (size_t) (1 << 30));
        const auto numRead = in.read (out + done, chunk);

        if (numRead <= 0)
            break;

        done += (size_t) numRead;
    }

    dest.setSize (done, false);
    return in.isWellFormed();
}

//==============================================================================
SxBase64InputStream::SxBase64InputStream (const juce::String& source, size_t maxBytes)
    : text (source)
{
    const auto* start = text.toRawUTF8();
    const auto* textEnd = start + std::strlen (start); // byte-exact, whatever the text holds
    const auto* dot = static_cast<const char*> (std::memchr (start, '.', (size_t) (textEnd - start)));
    size_t count = 0;

    if (dot == nullptr || ! parseByteCount (start, dot, maxBytes, count))
        return;

    next = dot + 1;
    end = textEnd;

    // The characters bound what the text can hold; the count alone never sizes anything.
    // A last partial byte is kept, as JUCE keeps it.
    const auto numDigits = countDigits (next, end);
    totalBytes = juce::jmin (count, (numDigits * 6 + 7) / 8);
    wellFormed = count <= numDigits / 4 * 3 + (numDigits % 4) * 6 / 8;
}

bool SxBase64InputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition < (juce::int64) delivered)
        return false;

    juce::uint8 scratch[4096];

    while ((juce::int64) delivered < newPosition)
        if (read (scratch, (int) juce::jmin ((juce::int64) sizeof (scratch), newPosition - (juce::int64) delivered)) <= 0)
            return false;

    return true;
}

int SxBase64InputStream::read (void* destBuffer, int maxBytesToRead)
{
    if (maxBytesToRead <= 0)
        return 0;

    const auto wanted = juce::jmin ((size_t) maxBytesToRead, totalBytes - delivered);
    const auto written = decodeInto (static_cast<juce::uint8*> (destBuffer), wanted);
    delivered += written;
    return (int) written;
}

size_t SxBase64InputStream::decodeInto (juce::uint8* out, size_t numBytes) noexcept
{
    size_t written = 0;

    while (written < numBytes && next < end)
    {
        // Four alphabet characters make three bytes whenever no bits are pending.
        if (numBits == 0)
        {
#if VANTROKE_BASE64_AVX2
            if (activeSimdPath() >= SxSimdPath::avx2)
            {
                const auto taken = decodeGroupsAvx2 (next, (size_t) (end - next), out + written, numBytes - written);
                next += taken;
                written += taken / 4 * 3;
            }
#endif

            while (written + 3 <= numBytes && end - next >= 4)
            {
                const auto a = decodingTable[(juce::uint8) next[0]], b = decodingTable[(juce::uint8) next[1]];
                const auto c = decodingTable[(juce::uint8) next[2]], d = decodingTable[(juce::uint8) next[3]];

                if ((a | b | c | d) < 0)
                    break;

                const auto group = (juce::uint32) a | ((juce::uint32) b << 6) | ((juce::uint32) c << 12) | ((juce::uint32) d << 18);
                out[written] = (juce::uint8) group;
                out[written + 1] = (juce::uint8) (group >> 8);
                out[written + 2] = (juce::uint8) (group >> 16);
                written += 3;
                next += 4;
            }

            if (written == numBytes || next == end)
                break;
        }

        // Anything unusual (a skipped character, the last few bytes) one character at a time.
        const auto value = decodingTable[(juce::uint8) *next++];

        if (value == skipCharacter)
            continue;

        bits |= (juce::uint32) value << numBits;
        numBits += 6;

        if (numBits >= 8)
        {
            out[written++] = (juce::uint8) bits;
            bits >>= 8;
            numBits -= 8;
        }
    }

    if (written < numBytes && next == end && numBits > 0)
    {
        out[written++] = (juce::uint8) bits;
        bits = 0;
        numBits = 0;
    }

    return written;
}
