/*
 * Checks XML text against a small accepted grammar and a set of limits before JUCE builds a tree
 * from it. Bytes pass the size limit first, then the UTF-8 test, then XmlChecker, which scans once
 * and builds no elements; only text that passes all three reaches juce::XmlDocument. An empty
 * string from a check means nothing was refused, and both parse overloads return null with the
 * error set otherwise. For binary state blocks the extent of the text inside is worked out from
 * the header first.
 */
#include "storage/PlainXmlParser.h"

#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace
{
    bool isSpace (char c) noexcept             { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    bool isAsciiLetter (char c) noexcept       { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool isAsciiDigit (char c) noexcept        { return c >= '0' && c <= '9'; }
    bool isNameStart (char c) noexcept         { return isAsciiLetter (c) || c == '_'; }
    // Bytes above ASCII fail all these tests, so a name with an accented letter ends at that
    // letter and its tag is refused. A colon may stand inside a name but not begin it.
    bool isNameChar (char c) noexcept          { return isNameStart (c) || isAsciiDigit (c) || c == '.' || c == ':' || c == '-'; }

    int hexValue (char c) noexcept
    {
        if (isAsciiDigit (c))        return c - '0';
        if (c >= 'a' && c <= 'f')    return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')    return c - 'A' + 10;
        return -1;
    }

    /** One pass over the text. Every method advances pos and returns false with problem set,
        or true; none reads outside [0, size). */
    class XmlChecker
    {
    public:
        // The text and the limits are not copied and must outlive the checker. The position and
        // the counts are never reset, so one checker serves one run.
        XmlChecker (const char* textToCheck, size_t numBytes, const PlainXmlParser::Limits& limitsToUse)
            : text (textToCheck), size (numBytes), limits (limitsToUse) {}

        juce::String run (PlainXmlParser::Counts& counts)
        {
            if (! checkDocument())
                return "line " + juce::String (lineAt (problemPosition)) + ": " + problem;

            counts = found;
            return {};
        }

    private:
        bool checkDocument()
        {
            skipSpace();

            // The character after "<?xml" tells a declaration from a longer name:
            // "<?xml-stylesheet" is not skipped here and is refused below as a processing
            // instruction.
            if (startsWith ("<?xml") && pos + 5 < size && (isSpace (text[pos + 5]) || text[pos + 5] == '?'))
                if (! skipDeclaration())
                    return false;

            if (! skipMisc())
                return false;

            if (pos >= size)
                return fail ("the document has no element");

            // Establishes what checkElements and checkStartTag take for granted: pos is at a "<"
            // with a name start right after it.
            if (text[pos] != '<' || pos + 1 >= size || ! isNameStart (text[pos + 1]))
                return failAtMarkup ("the document does not start with an element");

            if (! checkElements())
                return false;

            if (! skipMisc())
                return false;

            // Only one document element is accepted: in "<a/><b/>" the scan of elements ends after
            // the first, and the second is refused here.
            if (pos < size)
                return failAtMarkup ("there is more after the document element");

            return true;
        }

        /** The XML declaration: "<?xml", then anything but "<" up to the first "?>". */
        bool skipDeclaration()
        {
            const auto start = pos;

            // Stopping at "<" keeps an unclosed declaration from running on to a "?>" further down
            // the document. What stands in between, such as an encoding, is not looked at.
            for (pos += 5; pos + 1 < size; ++pos)
            {
                if (text[pos] == '<')
                    break;

                if (text[pos] == '?' && text[pos + 1] == '>')
                {
                    pos += 2;
                    return true;
                }
            }

            // fail() reports the line of pos, so pos goes back to where the declaration opens.
            // Comments and CDATA sections do the same.
            pos = start;
            return fail ("the XML declaration is not closed");
        }

        /** White space and comments, outside the document element. */
        bool skipMisc()
        {
            for (;;)
            {
                skipSpace();

                if (! startsWith ("<!--"))
                    return true;

                if (! skipComment())
                    return false;
            }
        }

        bool skipComment()
        {
            const auto start = pos;
            // The search begins after the four opening characters, so "<!-->" does not close
            // itself by sharing its hyphens.
            const auto end = find ("-->", pos + 4);

            if (end == npos)
            {
                pos = start;
                return fail ("a comment is not closed");
            }

            pos = end + 3;
            return true;
        }

        bool skipCData()
        {
            const auto start = pos;
            // Nine is the length of "<![CDATA[". The content is skipped unchecked, as "<" and "&"
            // are plain characters there.
            const auto end = find ("]]>", pos + 9);

            if (end == npos)
            {
                pos = start;
                return fail ("a CDATA section is not closed");
            }

            pos = end + 3;
            return true;
        }

        /** Refuses the markup at pos, naming what it is when it is one of the refused kinds. */
        bool failAtMarkup (const char* otherwise)
        {
            // The specific kinds come before the bare "<!", which would match them too. The
            // comparison is case-sensitive, so "<!doctype" is still refused, but as a declaration.
            if (startsWith ("<!DOCTYPE"))   return fail ("a document type declaration is not accepted");
            if (startsWith ("<!ENTITY"))    return fail ("an entity declaration is not accepted");
            if (startsWith ("<!"))          return fail ("a declaration is not accepted");
            if (startsWith ("<?"))          return fail ("a processing instruction is not accepted");
            return fail (otherwise);
        }

        /** The document element and everything in it, with an explicit stack of open tags. */
        bool checkElements()
        {
            // Nesting grows this vector instead of the call stack. The names are views into the
            // text, so nothing is copied.
            std::vector<std::string_view> open;

            // Each turn takes one start tag. For "<a><b/></a>", the first turn pushes a and stops
            // at "<b"; the second finds b empty and pushes nothing, then reads "</a>", pops a and
            // returns with the stack empty.
            for (;;)
            {
                // pos is at "<" followed by a name start
                std::string_view name;
                bool isEmpty = false;

                if (! checkStartTag (name, isEmpty))
                    return false;

                const auto depth = (int) open.size() + 1;

                // Taken before the push, so an empty element counts as a level as well: with a
                // limit of 2, "<a><b><c/></b></a>" is refused at c.
                if (depth > limits.maxDepth)
                    return fail ("the elements are nested more than " + juce::String (limits.maxDepth) + " deep");

                found.depth = juce::jmax (found.depth, depth);

                if (! isEmpty)
                    open.push_back (name);

                // Content up to the next start tag, or the end of the document element.
                for (;;)
                {
                    // Comes first so that a document of just "<a/>" ends at once, and so that
                    // open.back() below is never called on an empty stack.
                    if (open.empty())
                        return true;

                    if (! checkText())
                        return false;

                    if (pos >= size)
                        return fail ("the element " + toString (open.back()).quoted() + " is not closed");

                    // pos is at "<"
                    if (startsWith ("</"))
                    {
                        if (! checkEndTag (open.back()))
                            return false;

                        open.pop_back();
                        continue;
                    }

                    if (startsWith ("<!--"))
                    {
                        if (! skipComment())
                            return false;

                        continue;
                    }

                    if (startsWith ("<![CDATA["))
                    {
                        if (! skipCData())
                            return false;

                        continue;
                    }

                    // Leaves pos on the "<", where the outer loop expects it.
                    if (pos + 1 < size && isNameStart (text[pos + 1]))
                        break;

                    // A bare "<" as in "1 < 2" ends up here, and so do declarations and processing
                    // instructions inside an element.
                    return failAtMarkup ("a \"<\" in text starts no element");
                }
            }
        }

        bool checkStartTag (std::string_view& name, bool& isEmpty)
        {
            // Counts first and compares after, so exactly maxElements are accepted and the scan
            // stops at the next one.
            if (++found.elements > limits.maxElements)
                return fail ("the document has more than " + juce::String (limits.maxElements) + " elements");

            ++pos;   // "<"

            if (! readName (name))
                return false;

            // Attribute names of this element, to refuse a repeated one: a list while it is
            // short, a set once it is long.
            std::vector<std::string_view> attributes;
            std::unordered_set<std::string_view> manyAttributes;

            for (;;)
            {
                // White space is required before an attribute but not before ">" or "/>": "<a
                // b='1'c='2'>" is refused at c.
                const auto hadSpace = skipSpace();

                if (pos >= size)
                    return fail ("the tag " + toString (name).quoted() + " is not closed");

                if (text[pos] == '>')
                {
                    ++pos;
                    isEmpty = false;
                    return true;
                }

                if (text[pos] == '/')
                {
                    if (pos + 1 < size && text[pos + 1] == '>')
                    {
                        pos += 2;
                        isEmpty = true;
                        return true;
                    }

                    return fail ("a \"/\" in the tag " + toString (name).quoted() + " is not followed by \">\"");
                }

                if (! hadSpace || ! isNameStart (text[pos]))
                    return fail ("the tag " + toString (name).quoted() + " holds something other than attributes");

                std::string_view attributeName;

                if (! readName (attributeName))
                    return false;

                if (! addAttributeName (attributeName, attributes, manyAttributes))
                    return fail ("the attribute " + toString (attributeName).quoted() + " appears twice");

                if (++found.attributes > limits.maxAttributes)
                    return fail ("the document has more than " + juce::String (limits.maxAttributes) + " attributes");

                skipSpace();

                if (pos >= size || text[pos] != '=')
                    return fail ("the attribute " + toString (attributeName).quoted() + " has no value");

                ++pos;
                skipSpace();

                if (! checkAttributeValue())
                    return false;
            }
        }

        /** False when the element already has an attribute of that name. */
        static bool addAttributeName (std::string_view name, std::vector<std::string_view>& list,
                                      std::unordered_set<std::string_view>& set)
        {
            constexpr size_t longList = 32;

            if (list.size() < longList)
            {
                for (auto& other : list)
                    if (other == name)
                        return false;

                list.push_back (name);
                return true;
            }

            // Runs once, at the 33rd attribute: the 32 names in the list are copied to the set,
            // which is never empty afterwards and takes all later names. Comparing each name with
            // a growing list would make the cost quadratic for an element with very many
            // attributes.
            if (set.empty())
                set.insert (list.begin(), list.end());

            return set.insert (name).second;
        }

        bool checkAttributeValue()
        {
            if (pos >= size || (text[pos] != '"' && text[pos] != '\''))
                return fail ("an attribute value is not quoted");

            const auto quote = text[pos++];

            // The other kind of quote is an ordinary character in the value, so "it's" in double
            // quotes is one value.
            while (pos < size && text[pos] != quote)
            {
                if (text[pos] == '<')
                    return fail ("an attribute value holds \"<\"");

                if (text[pos] == '&')
                {
                    if (! checkReference())
                        return false;
                }
                else
                {
                    ++pos;
                }
            }

            if (pos >= size)
                return fail ("an attribute value is not closed");

            ++pos;
            return true;
        }

        bool checkEndTag (std::string_view expected)
        {
            // The caller has seen "</". A name must follow directly, so "</ a>" is refused, while
            // "</a >" is accepted by the skipSpace below.
            pos += 2;   // "</"
            std::string_view name;

            if (! readName (name))
                return false;

            if (name != expected)
                return fail ("the element " + toString (expected).quoted() + " is closed by "
                             + toString (name).quoted());

            skipSpace();

            if (pos >= size || text[pos] != '>')
                return fail ("the end tag " + toString (name).quoted() + " is not closed");

            ++pos;
            return true;
        }

        /** Text up to the next "<" or the end. */
        bool checkText()
        {
            // Only "<" and "&" mean something here, so a bare ">" or even "]]>" in text is
            // accepted.
            while (pos < size && text[pos] != '<')
            {
                if (text[pos] == '&')
                {
                    if (! checkReference())
                        return false;
                }
                else
                {
                    ++pos;
                }
            }

            return true;
        }

        /** One of the five predefined entities or a character reference to a Unicode scalar
            value other than 0. */
        bool checkReference()
        {
            static const char* const predefined[] = { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" };

            // The semicolon is part of each entry, so "&amp" without it matches none and is
            // refused below.
            for (auto* entity : predefined)
            {
                if (startsWith (entity))
                {
                    pos += std::char_traits<char>::length (entity);
                    return true;
                }
            }

            if (! startsWith ("&#"))
                return fail ("an entity other than &amp;, &lt;, &gt;, &quot; and &apos; is not accepted");

            // The scan uses its own index, which leaves pos at the "&" for the line number of a
            // failure.
            size_t p = pos + 2;
            // Only a small x marks a hexadecimal reference; in "&#X41;" the X is taken for a bad
            // decimal digit.
            const bool isHex = p < size && text[p] == 'x';
            juce::int64 value = 0;
            int numDigits = 0;

            if (isHex)
                ++p;

            for (; p < size && text[p] != ';'; ++p)
            {
                const auto digit = isHex ? hexValue (text[p]) : (isAsciiDigit (text[p]) ? text[p] - '0' : -1);

                // Six hexadecimal or seven decimal digits are enough for the highest code point,
                // 10ffff or 1114111, and keep the value far from overflow. Leading zeros count as
                // digits, so "&#x0000041;" is refused.
                if (digit < 0 || ++numDigits > (isHex ? 6 : 7))
                    return fail ("a character reference is malformed");

                // "&#x41;" gives 4, then 4 * 16 + 1 = 65, the letter A.
                value = value * (isHex ? 16 : 10) + digit;
            }

            if (p >= size || numDigits == 0)
                return fail ("a character reference is malformed");

            // The range d800 to dfff holds the halves of UTF-16 surrogate pairs, which are no
            // characters on their own.
            if (value < 1 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
                return fail ("a character reference names no character");

            pos = p + 1;
            return true;
        }

        // Reads the longest name at pos as a view into the text. Element, attribute and end tag
        // names share one set, so "<a a='1'></a>" counts as a single different name.
        bool readName (std::string_view& name)
        {
            const auto start = pos;

            if (pos >= size || ! isNameStart (text[pos]))
                return fail ("a name is missing or does not start with a letter or \"_\"");

            while (pos < size && isNameChar (text[pos]))
                ++pos;

            name = std::string_view (text + start, pos - start);

            if (names.insert (name).second && (int) names.size() > limits.maxDistinctNames)
                return fail ("the document has more than " + juce::String (limits.maxDistinctNames) + " different names");

            return true;
        }

        bool skipSpace() noexcept
        {
            const auto start = pos;

            while (pos < size && isSpace (text[pos]))
                ++pos;

            return pos > start;
        }

        bool startsWith (const char* prefix) const noexcept
        {
            const auto length = std::char_traits<char>::length (prefix);
            // Relies on pos never passing size; otherwise the unsigned subtraction would wrap
            // round and allow a read past the end.
            return size - pos >= length && std::memcmp (text + pos, prefix, length) == 0;
        }

        size_t find (const char* needle, size_t from) const noexcept
        {
            const std::string_view haystack (text, size);
            return from > size ? npos : haystack.find (needle, from);
        }

        // Always returns false, so a check can end with "return fail (...)". Callers return at
        // once as well, which keeps the first problem as the one reported.
        bool fail (const juce::String& reason)
        {
            problem = reason;
            problemPosition = juce::jmin (pos, size);
            return false;
        }

        int lineAt (size_t position) const noexcept
        {
            int line = 1;

            for (size_t i = 0; i < position; ++i)
                if (text[i] == '\n')
                    ++line;

            return line;
        }

        static juce::String toString (std::string_view view)
        {
            // Names are ASCII: checked by readName.
            return juce::String (view.data(), view.size());
        }

        static constexpr size_t npos = std::string_view::npos;

        const char* text;
        size_t size;
        // Runs from 0 to size inclusive. At size the text is used up, so every read of text[pos]
        // needs a test against size before it.
        size_t pos = 0;
        const PlainXmlParser::Limits& limits;
        std::unordered_set<std::string_view> names;
        PlainXmlParser::Counts found;
        juce::String problem;
        size_t problemPosition = 0;
    };

    std::unique_ptr<juce::XmlElement> buildFromCheckedText (const juce::String& text, juce::String& error)
    {
        // A string and no input source: the document can name nothing outside itself.
        juce::XmlDocument document (text);
        auto element = document.getDocumentElement();

        // JUCE's reader has its own rules and may still stop at text the checker accepted; this
        // way a null result comes with a message.
        if (element == nullptr)
            error = "the document could not be read" + (document.getLastParseError().isNotEmpty()
                                                            ? " (" + document.getLastParseError() + ")"
                                                            : juce::String());
        return element;
    }
}

//==============================================================================
bool PlainXmlParser::isValidUtf8 (const char* data, size_t numBytes) noexcept
{
    // Read as unsigned: where char is signed, bytes from 0x80 up would be negative and pass for
    // ASCII below.
    const auto* bytes = reinterpret_cast<const juce::uint8*> (data);

    for (size_t i = 0; i < numBytes;)
    {
        const auto lead = bytes[i];

        // Zero is valid UTF-8, but it ends the text of a juce::String, so the reader would see
        // less than was checked.
        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        int extra = 0;
        juce::uint32 value = 0;

        // The lead byte tells how many bytes follow and gives the top bits. For c3 a9, extra is 1
        // and value starts at 3; the loop makes it 3 * 64 + 41 = 233, which is "é".
        if ((lead & 0xe0) == 0xc0)        { extra = 1; value = lead & 0x1f; }
        else if ((lead & 0xf0) == 0xe0)   { extra = 2; value = lead & 0x0f; }
        else if ((lead & 0xf8) == 0xf0)   { extra = 3; value = lead & 0x07; }
        else                              return false;

        // The remainder includes the lead byte, so it must be greater than extra; a two-byte lead
        // as the last byte leaves 1 and is refused.
        if (numBytes - i <= (size_t) extra)
            return false;

        for (int k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + (size_t) k];

            if ((next & 0xc0) != 0x80)
                return false;

            value = (value << 6) | (next & 0x3f);
        }

        // The least value that needs each length, indexed by extra. A longer form than needed is
        // refused: c0 af decodes to 2f, which is below 80.
        static constexpr juce::uint32 smallest[] = { 0, 0x80, 0x800, 0x10000 };

        if (value < smallest[extra] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;

        i += (size_t) extra + 1;
    }

    return true;
}

juce::String PlainXmlParser::check (const char* utf8, size_t numBytes, const Limits& limits, Counts* counts)
{
    // Comes first, so a text over the limit is refused without being scanned. One of exactly
    // maxBytes passes.
    if ((juce::int64) numBytes > limits.maxBytes)
        return "the document is larger than " + juce::File::descriptionOfSizeInBytes (limits.maxBytes);

    if (! isValidUtf8 (utf8, numBytes))
        return "the document is not UTF-8 text";

    Counts found;
    auto problem = XmlChecker (utf8, numBytes, limits).run (found);

    // The caller's counts are left as they were when the text is refused.
    if (problem.isEmpty() && counts != nullptr)
        *counts = found;

    return problem;
}

std::unique_ptr<juce::XmlElement> PlainXmlParser::parse (const juce::String& text, juce::String& error, const Limits& limits)
{
    error = check (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);

    if (error.isNotEmpty())
        return {};

    return buildFromCheckedText (text, error);
}

namespace
{
    /** The length of the text JUCE's reader would parse from a state block in its XML form
        (a magic number, the text's length, the text), or -1 when the block is not in that form. */
    juce::int64 xmlTextLengthInBinary (const void* data, size_t numBytes)
    {
        constexpr juce::uint32 magicXmlNumber = 0x21324356;

        // The header takes eight bytes, two little-endian integers, so a block of eight or fewer
        // holds no text.
        if (data == nullptr || numBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
            return -1;

        // A stored length of 2^31 or more turns negative in the cast and is treated like zero.
        const auto declared = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

        if (declared <= 0)
            return -1;

        const auto available = (juce::int64) numBytes - 8;
        // The stored length may exceed what is there: a block of 108 bytes that declares 500
        // yields 100.
        return (juce::int64) declared < available ? (juce::int64) declared : available;
    }
}

juce::String PlainXmlParser::checkXmlSizeInBinary (const void* data, size_t numBytes, const Limits& limits)
{
    // Reads the header alone. A block in another form gives -1, which is not above a limit of zero
    // or more, so it is not refused.
    if (xmlTextLengthInBinary (data, numBytes) > limits.maxBytes)
        return "the state's text is larger than " + juce::File::descriptionOfSizeInBytes (limits.maxBytes);

    return {};
}

juce::String PlainXmlParser::checkXmlInBinary (const void* data, size_t numBytes, const Limits& limits)
{
    // Exactly the text JUCE's reader would parse.
    const auto length = xmlTextLengthInBinary (data, numBytes);

    // Not in the XML form, so there is no text to check; an empty result does not mean that the
    // block holds XML.
    if (length < 0)
        return {};

    if (const auto tooLarge = checkXmlSizeInBinary (data, numBytes, limits); tooLarge.isNotEmpty())
        return tooLarge;

    // The length came from an int, so the cast loses nothing. Going through a juce::String ends
    // the text at its first zero byte, before it is measured and checked.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8, (int) length);
    return check (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
}

std::unique_ptr<juce::XmlElement> PlainXmlParser::parse (const void* data, size_t numBytes, juce::String& error, const Limits& limits)
{
    error.clear();

    // The second test protects the casts to int below, whatever limit the caller gives.
    if ((juce::int64) numBytes > limits.maxBytes || numBytes > (size_t) std::numeric_limits<int>::max())
    {
        error = "the document is larger than " + juce::File::descriptionOfSizeInBytes (limits.maxBytes);
        return {};
    }

    const auto* bytes = static_cast<const char*> (data);

    // UTF-16 is converted first and checked as UTF-8 by the other overload, which applies the size
    // limit again: characters of two bytes here may take three there, so 1000 bytes can become
    // nearly 1500.
    if (numBytes >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                          || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
        return parse (juce::String::createStringFromData (data, (int) numBytes), error, limits);

    if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        // The mark is not part of the document; left in place, the checker would find it where the
        // first "<" has to be.
        bytes += 3;
        numBytes -= 3;
    }

    // Checks the raw bytes before a string is made of them, so malformed UTF-8 is refused as it
    // came in.
    error = check (bytes, numBytes, limits);

    if (error.isNotEmpty())
        return {};

    return buildFromCheckedText (juce::String::fromUTF8 (bytes, (int) numBytes), error);
}
