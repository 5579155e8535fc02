// PlainXmlParser: the program's plain XML reads as JUCE would read it; document types, entities,
// processing instructions, deep nesting and the rest are refused before JUCE's parser sees them.
#include <gtest/gtest.h>

#include "storage/PlainXmlParser.h"

namespace
{
    // Gives PlainXmlParser strings and raw bytes and compares the outcome with JUCE's own trees,
    // with expected message fragments and with known counts. An accepted document must yield a
    // tree equivalent to the one JUCE builds; a refused one must yield null and a reason in the
    // error string. The check call returns the reason itself, empty for acceptance, and fills in
    // Counts, which are held against the tree that parse returns. The last test passes binary
    // blocks with a header in front of the text to checkXmlInBinary, where an empty result also
    // means nothing was refused.
    juce::String repeatedXml (const juce::String& piece, int times)
    {
        // In one piece: appending to a juce::String measures the whole text every time.
        return juce::String::repeatedString (piece, times);
    }

    // Counts the element and everything below it by recursion, one call level per nesting level,
    // so it suits small trees that have already been parsed.
    int countXmlElements (const juce::XmlElement& element)
    {
        // JUCE keeps text as child nodes of their own. They add 0 here, since the parser's element
        // count is compared with tags: <a>x<b/></a> gives 2.
        int n = element.isTextElement() ? 0 : 1;

        for (auto* child : element.getChildIterator())
            n += countXmlElements (*child);

        return n;
    }
}

TEST (PlainXmlParser, ThePlainXmlTheProgramWritesReadsAsJuceReadsIt)
{
    juce::XmlElement root ("PROPERTIES");
    auto* value = root.createNewChildElement ("VALUE");
    // Quotes, angle brackets, a line break and a tab need escaping in an attribute, so this value
    // survives only if the escapes JUCE writes are read back to the same characters.
    value->setAttribute ("name", "odd \"text\" <with> & 'quotes'\nand a line\tand a tab");
    value->setAttribute ("val", juce::String::fromUTF8 (u8"Gr\u00fc\u00dfe \u266b \U0001F3B9"));
    value->createNewChildElement ("KnownPluginList")->addTextElement ("text & <more>");
    root.createNewChildElement ("Empty");
    const auto written = root.toString();

    // These cover what the written tree may not contain: a declaration after white space, both
    // quote styles, comments around the root, CDATA between text, the five named entities, and
    // decimal and hexadecimal references such as &#65; for A.
    const char* const documents[] {
        "<a/>",
        "  \r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- note --><a b='1'  c=\"2\">x<![CDATA[<raw & text>]]>y<b/></a>\n<!-- end -->\n",
        "<a>&amp;&lt;&gt;&quot;&apos;&#10;&#x1F3B9;&#65;</a>",
        "<a.b_c-d:e/>",
    };

    for (auto* text : documents)
    {
        juce::String error;
        const auto ours = PlainXmlParser::parse (juce::String::fromUTF8 (text), error);
        ASSERT_NE (ours, nullptr) << text << ": " << error;
        // Passing false makes attribute order count as well, so a tree with the same attributes in
        // another order would fail.
        EXPECT_TRUE (ours->isEquivalentTo (juce::parseXML (juce::String::fromUTF8 (text)).get(), false)) << text;
    }

    juce::String error;
    const auto read = PlainXmlParser::parse (written, error);
    ASSERT_NE (read, nullptr) << error;
    // The comparison is with the tree built in memory, not with JUCE's reading of the text, so a
    // loss in writing or in reading would show.
    EXPECT_TRUE (read->isEquivalentTo (&root, false));

    // The same document as file bytes: UTF-8 with and without its mark, and UTF-16.
    const juce::String unicodeText ("<a v=\"" + juce::String::fromUTF8 (u8"\u00fc\u266b") + "\"/>");
    juce::MemoryOutputStream withMark, utf16;
    // The three mark bytes are written singly, as they are not text. For the UTF-16 stream,
    // writeText adds the byte order mark itself through its third argument.
    withMark.writeByte ((char) 0xef); withMark.writeByte ((char) 0xbb); withMark.writeByte ((char) 0xbf);
    withMark << unicodeText;
    utf16.writeText (unicodeText, true, true, nullptr);

    for (auto* bytes : { &withMark, &utf16 })
    {
        const auto xml = PlainXmlParser::parse (bytes->getData(), bytes->getDataSize(), error);
        ASSERT_NE (xml, nullptr) << error;
        // The attribute holds characters outside ASCII, so bytes taken for the wrong encoding
        // would give another string even if the tags were still recognised.
        EXPECT_EQ (xml->getStringAttribute ("v"), juce::String::fromUTF8 (u8"\u00fc\u266b"));
    }
}

TEST (PlainXmlParser, CraftedDocumentsAreRefusedWithTheReason)
{
    // At 200000 levels, a parser that calls itself for each level could exhaust the stack, so the
    // refusal has to come while the depth is still small. The end tags are present, which leaves
    // the depth as the reason to refuse.
    const auto deep = repeatedXml ("<a>", 200000) + repeatedXml ("</a>", 200000);
    const auto billionLaughs = juce::String ("<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"&a;&a;\">]><l>&a;</l>");

    struct Case { const char* what; juce::String text; const char* reason; };
    // Each reason is a fragment that must occur in the message, so a document refused on other
    // grounds fails its case. The 65-level case sits one past the limit of 64, where an off-by-one
    // in the depth count would show.
    const Case cases[] {
        { "external entity naming a local file",
          "<!DOCTYPE a [<!ENTITY x SYSTEM \"/etc/passwd\">]><a>&x;</a>",       "document type declaration" },
        { "external DTD naming a device",    "<!DOCTYPE a SYSTEM \"/dev/zero\"><a/>", "document type declaration" },
        { "self-referencing entities",       billionLaughs,                          "document type declaration" },
        { "entity declaration in content",   "<a><!ENTITY x \"y\"></a>",           "entity declaration" },
        { "processing instruction and text", "<a><?pi data?>text</a>",             "processing instruction" },
        { "instruction before the root",     "<?xml-stylesheet href=\"x\"?><a/>",  "processing instruction" },
        { "second declaration",              "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>", "processing instruction" },
        { "unclosed declaration",            "<?xml version=\"1.0\"",               "declaration is not closed" },
        { "deep nesting",                    deep,                                   "nested more than 64" },
        { "nesting one too deep",            repeatedXml ("<a>", 65) + repeatedXml ("</a>", 65), "nested more than 64" },
        { "undeclared entity",               "<a>&nbsp;</a>",                      "entity other than" },
        { "entity without its end",          "<a>&amp</a>",                        "entity other than" },
        { "character reference to NUL",      "<a>&#0;</a>",                        "names no character" },
        { "character reference to a surrogate", "<a>&#xD800;</a>",                 "names no character" },
        { "character reference past Unicode", "<a>&#x110000;</a>",                 "names no character" },
        { "endless character reference",     "<a>&#1111111111111111111;</a>",      "malformed" },
        { "repeated attribute",              "<a b=\"1\" b=\"2\"/>",               "appears twice" },
        { "unquoted attribute",              "<a b=1/>",                           "not quoted" },
        { "attribute without value",         "<a b/>",                             "has no value" },
        { "attributes without space",        "<a b=\"1\"c=\"2\"/>",                "something other than attributes" },
        { "\"<\" in an attribute",           "<a b=\"<\"/>",                       "holds \"<\"" },
        { "mismatched end tag",              "<a><b></a></b>",                     "closed by" },
        { "unclosed element",                "<a><b/>",                            "not closed" },
        { "text after the root",             "<a/>trailing",                       "more after" },
        { "second root",                     "<a/><b/>",                           "more after" },
        { "text before the root",            "text<a/>",                           "does not start with an element" },
        { "empty document",                  "",                                   "no element" },
        { "comment without end",             "<a><!-- never closed</a>",           "comment is not closed" },
        { "CDATA without end",               "<a><![CDATA[never closed</a>",       "CDATA section is not closed" },
        { "name starting with a digit",      "<1a/>",                              "does not start with an element" },
        { "name with other characters",      juce::String::fromUTF8 (u8"<a\u00e9/>"), "something other than attributes" },
    };

    for (auto& c : cases)
    {
        juce::String error;
        EXPECT_EQ (PlainXmlParser::parse (c.text, error), nullptr) << c.what;
        EXPECT_TRUE (error.contains (c.reason)) << c.what << ": " << error;
        // A message either points to a line or speaks of the document as a whole; a reason without
        // one of these openings fails.
        EXPECT_TRUE (error.startsWith ("line ") || error.startsWith ("the document")) << c.what << ": " << error;
    }
}

TEST (PlainXmlParser, BytesThatAreNotUtf8AndCountsOverTheLimitsAreRefused)
{
    // The bytes are kept in a std::string because a juce::String holds decoded text and could not
    // carry malformed sequences through to the parser.
    struct Case { const char* what; std::string bytes; };
    // The overlong form c0 bc spells "<" (0x3c) in two bytes where one is enough, and ed a0 80
    // would decode to U+D800. The NUL case passes its length, 3 + 1 + 4 = 8, because building the
    // string from the literal alone would stop at the NUL.
    const Case cases[] {
        { "a lone continuation byte",   "<a>\x80</a>" },
        { "a sequence cut at the end",  "<a/>\xe2\x99" },
        { "an overlong form",           "<a>\xc0\xbc</a>" },
        { "an encoded surrogate",       "<a>\xed\xa0\x80</a>" },
        { "a NUL byte",                 std::string ("<a>\0</a>", 8) },
    };

    for (auto& c : cases)
    {
        juce::String error;
        EXPECT_EQ (PlainXmlParser::parse (c.bytes.data(), c.bytes.size(), error), nullptr) << c.what;
        // The whole message is compared: malformed bytes share one text with no line number,
        // whichever kind of damage they hold.
        EXPECT_EQ (error, "the document is not UTF-8 text") << c.what;
    }

    // Small limits keep the documents short. Each limit case below exceeds one of these four
    // values and stays under the other three, so the reason cannot come from a neighbouring limit.
    PlainXmlParser::Limits limits;
    limits.maxElements = 100;
    limits.maxAttributes = 10;
    limits.maxDistinctNames = 20;
    limits.maxBytes = 10000;

    struct LimitCase { const char* what; juce::String text; const char* reason; };
    // The root counts too: <r> with 100 children makes 101 elements, and <r> with e0 to e19 makes
    // 21 names. Six elements with two attributes make 12 against 10, and 10000 letters plus the 7
    // bytes of the root's tags make 10007 bytes.
    const LimitCase limitCases[] {
        { "elements",       "<r>" + repeatedXml ("<e/>", 100) + "</r>",          "more than 100 elements" },
        { "attributes",     "<r>" + repeatedXml ("<e a=\"1\" b=\"2\"/>", 6) + "</r>",  "more than 10 attributes" },
        { "distinct names", [] { juce::String t ("<r>"); for (int i = 0; i < 20; ++i) t << "<e" << i << "/>"; return t + "</r>"; }(), "more than 20 different names" },
        { "bytes",          "<r>" + repeatedXml ("x", 10000) + "</r>",          "larger than" },
    };

    for (auto& c : limitCases)
    {
        juce::String error;
        EXPECT_EQ (PlainXmlParser::parse (c.text, error, limits), nullptr) << c.what;
        EXPECT_TRUE (error.contains (c.reason)) << c.what << ": " << error;
    }

    // Many attributes on one element: the repeated-name check stays linear.
    const auto wide = "<r " + [] { juce::MemoryOutputStream t; for (int i = 0; i < 20000; ++i) t << " a" << i << "=\"\""; return t.toString(); }() + "/>";
    PlainXmlParser::Counts counts;
    // The empty braces leave the limits at their defaults, which must admit 20000 attributes. The
    // byte count is passed separately because check takes a pointer and a size.
    EXPECT_EQ (PlainXmlParser::check (wide.toRawUTF8(), wide.getNumBytesAsUTF8(), {}, &counts), juce::String());
    EXPECT_EQ (counts.attributes, 20000);
}

TEST (PlainXmlParser, TheCheckCountsWhatJuceBuilds)
{
    // The tags r, b, c and d make 4 elements, a, c and d make 3 attributes, and r, b, c is the
    // longest chain, so the depth is 3. The text, the comment and the CDATA section must add
    // nothing to the element count.
    const juce::String text ("<?xml version=\"1.0\"?><r a=\"1\"><b c=\"2\" d=\"3\"><c/></b>text<!-- x --><![CDATA[y]]><d/></r>");
    PlainXmlParser::Counts counts;
    ASSERT_EQ (PlainXmlParser::check (text.toRawUTF8(), text.getNumBytesAsUTF8(), {}, &counts), juce::String());

    juce::String error;
    const auto xml = PlainXmlParser::parse (text, error);
    ASSERT_NE (xml, nullptr);
    // Comparing with the finished tree ties the count to what JUCE really built; the fixed 4 on
    // the next line keeps two equal but wrong counts from passing.
    EXPECT_EQ (counts.elements, countXmlElements (*xml));
    EXPECT_EQ (counts.elements, 4);
    EXPECT_EQ (counts.attributes, 3);
    EXPECT_EQ (counts.depth, 3);
}

TEST (PlainXmlParser, XmlKeptInAPluginStateIsCheckedOnlyWhenTheStateIsInJucesXmlForm)
{
    // Lays out a state as two 32-bit integers, the form's mark and the declared text length,
    // followed by the text. The declared length is independent of the real one, so a case can make
    // the header disagree with the data.
    const auto block = [] (juce::uint32 magic, int declared, const juce::String& text)
    {
        juce::MemoryBlock b;
        juce::MemoryOutputStream out (b, false);
        out.writeInt ((int) magic);
        out.writeInt (declared);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        return b;
    };

    // The mark decides whether the text is looked at: the same document type is refused behind
    // this value and let through behind another one.
    constexpr juce::uint32 xmlForm = 0x21324356;
    const juce::String dtd ("<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>");

    struct Case { const char* what; juce::MemoryBlock state; bool refused; };
    // The text <a b="1"/> has 10 bytes; a declared 6 ends it after the opening quote, so what
    // remains is malformed and refused. A length of 1 << 30 runs far past the block, yet the
    // document type inside must still be found.
    const Case cases[] {
        { "plain XML",                  block (xmlForm, 10, "<a b=\"1\"/>"), false },
        { "the text cut by its length", block (xmlForm, 6, "<a b=\"1\"/>"), true },
        { "a document type",            block (xmlForm, dtd.length(), dtd), true },
        { "deep nesting",               block (xmlForm, 300000, juce::String::repeatedString ("<a>", 100000)), true },
        { "length past the end",        block (xmlForm, 1 << 30, dtd), true },
        { "length 0: JUCE reads none",  block (xmlForm, 0, dtd), false },
        { "another form (a VST2 bank)", block (0x4b6e6343, dtd.length(), dtd), false },
        { "eight bytes only",           block (xmlForm, 5, {}), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PlainXmlParser::checkXmlInBinary (c.state.getData(), c.state.getSize()).isNotEmpty(), c.refused) << c.what;
}
