#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The bounds PlainXmlParser reads a document within. */
struct PlainXmlLimits
{
    juce::int64 maxBytes = 64 * 1024 * 1024;
    int maxDepth = 64;
    int maxElements = 1000000;
    int maxAttributes = 4000000;

    /** Distinct tag and attribute names: every attribute name (and every tag, once the
        document becomes a juce::ValueTree) joins JUCE's global string pool, which inserts
        each new name into a sorted array, so many distinct names cost quadratic time. */
    int maxDistinctNames = 32768;
};

/** Reads the plain XML the program writes, and refuses everything else before it is parsed.

    juce::XmlDocument follows a document type declaration, expands the entities it declares
    (without bound, and from any file or device an external one names) and recurses once per
    level of nesting; some processing instructions followed by text make it loop for ever. The
    program's files hold none of that: elements, attributes, text, the five predefined entities,
    character references, comments and CDATA sections, after an optional XML declaration. This
    class checks that the text is exactly that, nested no deeper and no larger than its limits,
    and only then has juce::XmlDocument build the elements from the checked text, which it
    reads from a string and with no input source, so nothing outside the text is ever read.

    The check walks the text once, in a loop without recursion, and refuses (with the line):
    a document type declaration or any other "<!" markup but comments and CDATA, a processing
    instruction other than the declaration at the start, an entity other than the five
    predefined ones, a character reference outside Unicode, NUL or bytes that are not UTF-8,
    names outside [A-Za-z_][A-Za-z0-9_.:-]*, a repeated attribute, unmatched or unclosed tags,
    text outside the root element, and nesting, element, attribute or name counts over the limits.

    Any thread; depends on juce_core alone.
*/
class PlainXmlParser final
{
public:
    using Limits = PlainXmlLimits;

    /** What the check counted in a document it accepted. */
    struct Counts
    {
        int elements = 0;
        int attributes = 0;
        int depth = 0;
    };

    /** The document element of the file's bytes (UTF-8, with or without its byte-order mark,
        or UTF-16 with one), or nullptr and the reason in error. */
    static std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes, juce::String& error,
                                                    const Limits& limits = {});

    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error,
                                                    const Limits& limits = {});

    /** Only the check, on UTF-8 text without a byte-order mark: an empty string when the text is
        plain XML within the limits, the reason otherwise. */
    static juce::String check (const char* utf8, size_t numBytes, const Limits& limits, Counts* counts = nullptr);

    /** A state block as juce::AudioProcessor::copyXmlToBinary writes it (a magic number, the text's
        length, the text), which juce::AudioProcessor::getXmlFromBinary hands to JUCE's own parser
        (the VST3 host does so for every plug-in state): empty when the block is not in that form
        or its text is plain XML within the limits, the reason otherwise. */
    static juce::String checkXmlInBinary (const void* data, size_t numBytes, const Limits& limits = {});

    /** Only the size part of checkXmlInBinary: empty when the block is not in that form or its
        text is within limits.maxBytes, the reason otherwise. For a block that is kept and never
        read (a missing plug-in's state). */
    static juce::String checkXmlSizeInBinary (const void* data, size_t numBytes, const Limits& limits = {});

    /** True when the bytes are well-formed UTF-8 without NUL and without encoded surrogates. */
    static bool isValidUtf8 (const char* data, size_t numBytes) noexcept;

private:
    PlainXmlParser() = delete;
};
