#pragma once

// Seeded mutation of the bytes that reach the product from outside: state
// chunks, preset files, the settings file, MIDI files and the MIDI-as-text
// form. Every case starts from an input the product wrote itself and damages
// it a little, so that it still gets past the first checks of a reader and
// into the code behind them.
//
// A run is reproducible: each test seeds its own generator. MORVIX_FUZZ_SEED
// in the environment picks other seeds and MORVIX_FUZZ_ROUNDS multiplies the
// case counts, for a longer search by hand.
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <optional>
#include <string>
#include <vector>

namespace fuzz
{

using Bytes = std::string;

// Under the sanitizers a case costs several times what it costs in
// Release; the sanitizer build defines MORVIX_FEWER_FUZZ_CASES.
inline int cases (int release, int sanitized)
{
   #ifdef MORVIX_FEWER_FUZZ_CASES
    const int count = sanitized;
    juce::ignoreUnused (release);
   #else
    const int count = release;
    juce::ignoreUnused (sanitized);
   #endif

    const auto* rounds = std::getenv ("MORVIX_FUZZ_ROUNDS");
    return count * juce::jmax (1, rounds != nullptr ? std::atoi (rounds) : 1);
}

inline juce::int64 seed (juce::int64 base)
{
    const auto* chosen = std::getenv ("MORVIX_FUZZ_SEED");
    return chosen != nullptr ? base ^ (juce::int64) std::strtoll (chosen, nullptr, 10) : base;
}

inline Bytes bytesOf (const juce::MemoryBlock& block)
{
    return Bytes (static_cast<const char*> (block.getData()), block.getSize());
}

inline juce::MemoryBlock blockOf (const Bytes& bytes)
{
    return juce::MemoryBlock (bytes.data(), bytes.size());
}

// Exactly these bytes in a juce::String, invalid UTF-8 included, as JUCE's
// XML reader leaves them in an attribute value (it copies the bytes between
// the quotes). The text ends at a zero byte, as any juce::String does.
inline juce::String rawString (const Bytes& bytes)
{
    juce::String text;
    const auto* start = bytes.c_str();
    text.appendCharPointer (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (start + std::char_traits<char>::length (start)));
    return text;
}

struct Span
{
    size_t begin, end;
};

// The values of the attributes in XML text, from just after `="` to the
// closing quote, within [from, to).
inline std::vector<Span> attributeValues (const Bytes& text, size_t from = 0, size_t to = Bytes::npos)
{
    std::vector<Span> spans;
    to = juce::jmin (to, text.size());

    for (auto open = text.find ("=\"", from); open != Bytes::npos && open < to; open = text.find ("=\"", open + 2))
    {
        const auto close = text.find ('"', open + 2);

        if (close == Bytes::npos || close > to)
            break;

        spans.push_back ({ open + 2, close });
    }

    return spans;
}

// Sequences that are not UTF-8: stray continuation bytes (those whose low
// bits are a space, tab, line feed or carriage return read as that character
// to a lax decoder), leads cut short (also just before a separator or the
// closing quote), overlong forms of a space, a tab and a slash, surrogates,
// code points beyond U+10FFFF and bytes that never occur in UTF-8.
inline const std::vector<Bytes>& invalidUtf8()
{
    static const std::vector<Bytes> sequences {
        "\x80", "\xbf", "\x80\x80\x80\x80", "\xa0", "\x89", "\x8a", "\x8d", "\x80\xa0", "\xbf\x89\x31",
        "\xc3", "\xe2\x82", "\xf0\x9f\x98", "\xc3 ", "\xe2\x82 ", "\xf0 ",
        "\xc0\xa0", "\xc0\x89", "\xe0\x80\xa0", "\xf0\x80\x80\xa0", "\xc0\xaf", "\xc1\xbf",
        "\xed\xa0\x80", "\xed\xbf\xbf", "\xf4\x90\x80\x80", "\xf7\xbf\xbf\xbf",
        "\xf8\x88\x80\x80\x80", "\xfc\x84\x80\x80\x80\x80", "\xfe", "\xff", "\xe2\x82\xac\x80",
    };
    return sequences;
}

// UTF-8 beyond ASCII: letters, a sign, a character outside the basic plane,
// the replacement character, spaces and digits of other scripts, a byte order
// mark and the largest code point.
inline const std::vector<Bytes>& validNonAscii()
{
    static const std::vector<Bytes> sequences {
        "\xc3\xa9", "\xc3\x84", "\xe2\x82\xac", "\xf0\x9d\x84\x9e", "\xef\xbf\xbd", "\xc2\xa0", "\xe2\x80\xa8",
        "\xd9\xa3", "\xef\xbc\x95", "\xef\xbb\xbf", "\xf4\x8f\xbf\xbf", "\xe3\x81\x82",
    };
    return sequences;
}

// Character references, which put any code point into a parsed value: the
// ones beyond Unicode or among the surrogates would make a string that is not
// UTF-8, the longest overflow a 32-bit number.
inline const std::vector<Bytes>& characterReferences()
{
    static const std::vector<Bytes> references {
        "&#0;", "&#1;", "&#9;", "&#32;", "&#233;", "&#xD800;", "&#xDFFF;", "&#x10FFFF;", "&#x110000;",
        "&#x1FFFFF;", "&#x200000;", "&#x7FFFFFFF;", "&#xFFFFFFFF;", "&#2147483647;", "&#999999999999;",
        "&#00000000065;", "&#x00000041;", "&#x;", "&#12a;", "&bogus;", "&amp", "&",
    };
    return references;
}

// Single characters that mean something to the readers behind the XML: the
// separators of the MIDI-as-text form and the white space around them,
// signs, digits, quotes, markup and letters.
inline const Bytes& meaningfulAscii()
{
    static const Bytes characters (" \t\n\r\v\f+-0123456789.eE\"'<>/&;=xX#aZ!?[]");
    return characters;
}

// One case is one to three mutations of the input. Those that aim into
// attribute values pick a position weighted by value length half of the
// time (long values, the MIDI texts, get most) and a value uniformly the
// other half.
class Mutator
{
public:
    explicit Mutator (juce::int64 seedToUse) : random (seedToUse) {}

    Bytes mutate (const Bytes& input, const std::vector<Span>& values = {})
    {
        description.clear();
        auto bytes = input;

        // An aimed mutation first, while the spans still fit the bytes.
        if (! values.empty() && random.nextInt (3) != 0)
            mutateValue (bytes, values);
        else
            mutateAnywhere (bytes);

        for (int extra = random.nextInt (3); extra > 0 && random.nextInt (2) == 0; --extra)
            mutateAnywhere (bytes);

        return bytes;
    }

    // What the last case did, for a failure message.
    const juce::String& lastDescription() const noexcept { return description; }

    int nextInt (int limit) { return random.nextInt (limit); }

    template <typename Item>
    const Item& pick (const std::vector<Item>& items) { return items[(size_t) random.nextInt ((int) items.size())]; }

private:
    size_t positionIn (const Bytes& bytes, bool endIncluded)
    {
        const auto limit = bytes.size() + (endIncluded ? 1 : 0);
        return limit == 0 ? 0 : (size_t) random.nextInt64() % limit;
    }

    size_t positionInValues (const std::vector<Span>& values)
    {
        if (random.nextBool())
        {
            const auto& span = pick (values);
            return span.begin + (size_t) random.nextInt ((int) (span.end - span.begin + 1));
        }

        size_t total = 0;

        for (const auto& span : values)
            total += span.end - span.begin + 1;

        auto offset = (size_t) random.nextInt64() % total;

        for (const auto& span : values)
        {
            const auto length = span.end - span.begin + 1;

            if (offset < length)
                return span.begin + offset;

            offset -= length;
        }

        return values.back().end;
    }

    void insert (Bytes& bytes, size_t at, const Bytes& what, const char* kind)
    {
        at = juce::jmin (at, bytes.size());
        bytes.insert (at, what);
        note (kind, at, what.size());
    }

    void mutateValue (Bytes& bytes, const std::vector<Span>& values)
    {
        const auto at = positionInValues (values);

        switch (random.nextInt (5))
        {
            case 0:
            case 1:  insert (bytes, at, pick (invalidUtf8()), "invalid UTF-8 in a value"); break;
            case 2:  insert (bytes, at, pick (validNonAscii()), "non-ASCII UTF-8 in a value"); break;
            case 3:  insert (bytes, at, pick (characterReferences()), "character reference in a value"); break;
            default:
            {
                const auto c = meaningfulAscii()[(size_t) random.nextInt ((int) meaningfulAscii().size())];

                if (at < bytes.size() && random.nextBool())
                {
                    bytes[at] = c;
                    note ("character replaced in a value", at, 1);
                }
                else
                {
                    insert (bytes, at, Bytes (1, c), "character inserted in a value");
                }
                break;
            }
        }
    }

    void mutateAnywhere (Bytes& bytes)
    {
        switch (random.nextInt (6))
        {
            case 0:
            {
                if (bytes.empty())
                    break;

                for (int flips = 1 + random.nextInt (4); flips > 0; --flips)
                {
                    const auto at = positionIn (bytes, false);
                    bytes[at] = (char) (bytes[at] ^ (1 + random.nextInt (255)));
                    note ("byte flipped", at, 1);
                }
                break;
            }

            case 1:
            {
                Bytes noise ((size_t) (1 + random.nextInt (4)), '\0');

                for (auto& c : noise)
                    c = (char) random.nextInt (256);

                insert (bytes, positionIn (bytes, true), noise, "bytes inserted");
                break;
            }

            case 2:
            {
                if (bytes.empty())
                    break;

                const auto at = positionIn (bytes, false);
                const auto length = juce::jmin ((size_t) (1 + random.nextInt (16)), bytes.size() - at);
                bytes.erase (at, length);
                note ("bytes deleted", at, length);
                break;
            }

            case 3:
            {
                const auto at = positionIn (bytes, false);
                bytes.resize (at);
                note ("truncated", at, 0);
                break;
            }

            case 4:
            {
                if (bytes.empty())
                    break;

                // A piece of the input again elsewhere: repeated tags,
                // attributes and numbers.
                const auto from = positionIn (bytes, false);
                const auto piece = bytes.substr (from, (size_t) (1 + random.nextInt (64)));
                insert (bytes, positionIn (bytes, true), piece, "piece repeated");
                break;
            }

            default:
            {
                const auto c = meaningfulAscii()[(size_t) random.nextInt ((int) meaningfulAscii().size())];
                insert (bytes, positionIn (bytes, true), Bytes (1, c), "character inserted");
                break;
            }
        }
    }

    void note (const char* kind, size_t at, size_t length)
    {
        description << kind << " at " << (juce::int64) at << " (" << (juce::int64) length << "); ";
    }

    juce::Random random;
    juce::String description;
};

//==============================================================================
// UTF-8 as the C library's converter defines it (no overlong forms, no
// surrogates, nothing beyond U+10FFFF): a judge independent of the product's.
inline bool isUtf8 (const Bytes& bytes)
{
    auto converter = iconv_open ("UTF-32LE", "UTF-8");

    if (converter == (iconv_t) -1)
    {
        ADD_FAILURE() << "no UTF-8 converter";
        return false;
    }

    auto* in = const_cast<char*> (bytes.data());
    size_t inLeft = bytes.size();
    std::vector<char> out (bytes.size() * 4 + 4);
    auto* outPointer = out.data();
    size_t outLeft = out.size();

    const bool converted = iconv (converter, &in, &inLeft, &outPointer, &outLeft) != (size_t) -1 && inLeft == 0;
    iconv_close (converter);
    return converted;
}

// The XML text that the binary layout of a chunk or preset file holds, as the
// layout defines it; nothing when the layout's own tests fail.
inline std::optional<Bytes> layoutText (const Bytes& bytes, juce::uint32 magic = 0x21324356)
{
    if (bytes.size() < 9)
        return std::nullopt;

    const auto* raw = reinterpret_cast<const juce::uint8*> (bytes.data());

    if (juce::ByteOrder::littleEndianInt (raw) != magic)
        return std::nullopt;

    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (raw + 4);

    if (length <= 0)
        return std::nullopt;

    auto text = bytes.substr (8, juce::jmin ((size_t) length, bytes.size() - 8));
    return text.substr (0, text.find ('\0'));
}

// Writes a case to a file as exactly its bytes. juce::File::replaceWithData
// deletes the file when it is given no bytes, which would turn a case cut to
// nothing into a missing file instead of an empty one.
inline bool writeCase (const juce::File& file, const Bytes& bytes)
{
    if (! bytes.empty())
        return file.replaceWithData (bytes.data(), bytes.size());

    return file.deleteFile() && file.create().wasOk();
}

// Sets the length field to the bytes that follow it, so that a mutation of the
// text reaches the parser instead of being cut off by a stale length.
inline Bytes withFittingLength (Bytes bytes)
{
    if (bytes.size() >= 9)
    {
        const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (bytes.size() - 9));
        std::memcpy (&bytes[4], &length, 4);
    }

    return bytes;
}

// A case of a layout reader: most damage the XML text and keep the length
// right, the rest damage the bytes as they come.
inline Bytes mutateLayout (Mutator& mutator, const Bytes& chunk, const std::vector<Span>& values)
{
    if (mutator.nextInt (4) == 0)
        return mutator.mutate (chunk);

    return withFittingLength (mutator.mutate (chunk, values));
}

// Where a layout reader must give nothing: bytes whose text is not UTF-8.
inline bool textIsNotUtf8 (const Bytes& bytes)
{
    const auto text = layoutText (bytes);
    return text.has_value() && ! isUtf8 (*text);
}

} // namespace fuzz
