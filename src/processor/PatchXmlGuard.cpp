#include "PatchXmlGuard.h"

#include "UserFiles.h"

#include <cstring>

namespace PatchXmlGuard
{
namespace
{
/** A strict scanner for the subset of XML that the patch files use. Everything it accepts is read
    by the framework's parser with the same element boundaries, so the nesting depth counted here is
    the depth the parser will recurse to. */
class Scanner
{
public:
    Scanner (const char* text, size_t size) : p (text), end (text + size) {}

    bool run()
    {
        if (! skipMisc())
            return false;

        if (! openTag())
            return false;

        while (depth > 0)
            if (! contentItem())
                return false;

        return true; // trailing data after the root is ignored by the parser too
    }

private:
    const char* p;
    const char* end;
    int depth = 0;

    bool atEnd() const noexcept { return p >= end; }
    char peek (size_t offset = 0) const noexcept { return p + offset < end ? p[offset] : '\0'; }

    bool startsWith (const char* literal) const noexcept
    {
        const auto length = std::strlen (literal);
        return (size_t) (end - p) >= length && std::memcmp (p, literal, length) == 0;
    }

    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    static bool isNameChar (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
               || c == '_' || c == '-' || c == ':' || c == '.';
    }

    void skipSpaces() noexcept
    {
        while (! atEnd() && isSpace (*p))
            ++p;
    }

    /** Moves past the next occurrence of terminator; false when there is none. */
    bool skipPast (const char* terminator) noexcept
    {
        const auto length = std::strlen (terminator);

        for (; (size_t) (end - p) >= length; ++p)
        {
            if (std::memcmp (p, terminator, length) == 0)
            {
                p += length;
                return true;
            }
        }

        return false;
    }

    /** White space, comments and processing instructions before the root. */
    bool skipMisc()
    {
        for (;;)
        {
            skipSpaces();

            if (startsWith ("<!--"))
            {
                p += 4;
                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                p += 2;
                if (! skipPast ("?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    bool name()
    {
        const auto* start = p;

        while (! atEnd() && isNameChar (*p))
            ++p;

        return p != start;
    }

    /** "&amp;" and its four siblings, or a character reference to a valid, non-zero code point. */
    bool entity()
    {
        ++p; // '&'

        for (const auto* predefined : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        {
            if (startsWith (predefined))
            {
                p += std::strlen (predefined);
                return true;
            }
        }

        if (peek() != '#')
            return false;

        ++p;
        const bool hex = peek() == 'x';
        if (hex)
            ++p;

        long long code = 0;
        int digits = 0;

        for (; ! atEnd() && *p != ';'; ++p, ++digits)
        {
            int digit = -1;
            const auto c = *p;

            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;

            if (digit < 0 || digits >= 7)
                return false;

            code = code * (hex ? 16 : 10) + digit;
        }

        if (atEnd() || digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        ++p; // ';'
        return true;
    }

    bool quotedValue()
    {
        const auto quote = *p++;

        while (! atEnd() && *p != quote)
        {
            if (*p == '&')
            {
                if (! entity())
                    return false;
            }
            else if (*p == '<')
            {
                return false;
            }
            else
            {
                ++p;
            }
        }

        if (atEnd())
            return false;

        ++p;
        return true;
    }

    /** An element's start tag, from its '<'. */
    bool openTag()
    {
        if (peek() != '<')
            return false;

        ++p;
        if (! name())
            return false;

        for (;;)
        {
            const bool spaced = ! atEnd() && isSpace (*p);
            skipSpaces();

            if (startsWith ("/>"))
            {
                p += 2;
                return true;
            }

            if (peek() == '>')
            {
                ++p;
                return ++depth <= maxDepth;
            }

            if (! spaced || ! name())
                return false;

            skipSpaces();
            if (peek() != '=')
                return false;

            ++p;
            skipSpaces();
            if (peek() != '"' && peek() != '\'')
                return false;

            if (! quotedValue())
                return false;
        }
    }

    /** One piece of an element's content: text, an entity, a comment, a CDATA section, a
        processing instruction, a child element or the closing tag. */
    bool contentItem()
    {
        if (atEnd())
            return false; // unclosed element

        const auto c = *p;

        if (c == '&')
            return entity();

        if (c != '<')
        {
            ++p;
            return true;
        }

        if (startsWith ("<!--"))
        {
            p += 4;
            return skipPast ("-->");
        }

        if (startsWith ("<![CDATA["))
        {
            p += 9;
            return skipPast ("]]>");
        }

        if (startsWith ("<?"))
        {
            // The framework's parser loops for ever on a processing instruction inside an element
            // that text follows (after white space, comments or more instructions): it skips them
            // to find an element, finds text, rolls back to the instruction and starts again.
            p += 2;
            return skipPast ("?>") && skipMisc() && peek() == '<';
        }

        if (startsWith ("</"))
        {
            p += 2;
            if (! name())
                return false;

            skipSpaces();
            if (peek() != '>')
                return false;

            ++p;
            --depth;
            return true;
        }

        return openTag(); // anything else after '<' ("<!DOCTYPE", "< a", "<>") is refused there
    }
};
} // namespace

bool isAcceptable (const char* text, size_t size)
{
    if (text == nullptr || size == 0 || size > maxInputBytes)
        return false;

    // The parser stops at a NUL byte; so does the check.
    if (const auto* nul = static_cast<const char*> (std::memchr (text, 0, size)))
        size = (size_t) (nul - text);

    if (size == 0 || ! juce::CharPointer_UTF8::isValidString (text, (int) size))
        return false;

    return Scanner (text, size).run();
}

std::unique_ptr<juce::XmlElement> parseText (const void* data, size_t size)
{
    const auto* text = static_cast<const char*> (data);

    if (! isAcceptable (text, size))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, (int) size));
}

std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return {};

    const auto length = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length == 0)
        return {};

    return parseText (bytes + 8, juce::jmin ((size_t) sizeInBytes - 8, length));
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    const auto contents = Morvex::UserFiles::readFile (file, maxInputBytes);

    if (! contents.ok())
        return {};

    return parseText (contents.data.getData(), contents.data.getSize());
}
} // namespace PatchXmlGuard
